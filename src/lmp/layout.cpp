// The table of header layouts and the names of the header values.
#include "lmp/layout.h"

#include <algorithm>

namespace {

// The rules of the DOS versions 1.4 to 1.9 and of 1.91, in the order they
// are tested.
constexpr value_rule dos_rules[] = {
    {rule_kind::version},
    {rule_kind::range, field::skill, 0, 4, 0, "skill level"},
    {rule_kind::range, field::episode, 1, 4, 0, "episode"},
    {rule_kind::map_of_episode, field::map, 1, 9, 32, "map"},
    {rule_kind::range, field::mode, 0, 2, 0, "play mode"},
    {rule_kind::range, field::viewer, 0, 3, 0, "recording player"},
    {rule_kind::presence},
    {rule_kind::any_player},
    {rule_kind::viewer_present},
};

// The oldest demos know three episodes and nine maps each.
constexpr value_rule old_rules[] = {
    {rule_kind::range, field::skill, 0, 4, 0, "skill level"},
    {rule_kind::range, field::episode, 1, 3, 0, "episode"},
    {rule_kind::range, field::map, 1, 9, 0, "map"},
    {rule_kind::presence},
    {rule_kind::any_player},
};

// Heretic's engines record five episodes in the old layout, and flags in
// player 1's presence byte.
constexpr value_rule heretic_old_rules[] = {
    {rule_kind::range, field::skill, 0, 4, 0, "skill level"},
    {rule_kind::range, field::episode, 1, 5, 0, "episode"},
    {rule_kind::range, field::map, 1, 9, 0, "map"},
    {rule_kind::presence},
    {rule_kind::any_player},
};

// Boom and the engines after it: a signature, a count of options where the
// layout has one, nine episodes of 99 maps.
constexpr value_rule boom_rules[] = {
    {rule_kind::version},
    {rule_kind::signature},
    {rule_kind::option_count},
    {rule_kind::range, field::skill, 0, 4, 0, "skill level"},
    {rule_kind::range, field::episode, 1, 9, 0, "episode"},
    {rule_kind::map_of_episode, field::map, 1, 99, 99, "map"},
    {rule_kind::range, field::mode, 0, 2, 0, "play mode"},
    {rule_kind::range, field::viewer, 0, 3, 0, "recording player"},
    {rule_kind::presence},
    {rule_kind::any_player},
    {rule_kind::viewer_present},
};

constexpr int none = no_field;
// The literal is split because a hex escape takes in all the hex digits that follow, and B is one.
// The explicit length of 6 matters for the next signature, whose last byte is a NUL that would
// otherwise end the view early.
constexpr std::string_view boom_signature("\x1d" "Boom\xe6", 6);
constexpr std::string_view mbf_signature("\x1dMBF\xe6\0", 6);

// Ten offsets in field order. The presence bytes close the header here: 9 + 4 gives the 13 bytes
// of the rows that use it.
constexpr std::array<int, field_count> dos_at = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr std::array<int, field_count> boom_at = {0, 8, 9, 10, 11, 19, 20, 21, 12, 77};
// From the skill on, each field stands one byte earlier than in boom_at, in step with a header of
// 108 bytes instead of 109.
constexpr std::array<int, field_count> lxdoom_at = {0, 7, 8, 9, 10, 18, 19, 20, 11, 76};
// Before the options: the presence bytes stand after them.
constexpr std::array<int, field_count> mbf21_at = {0, 7, 8, 9, 10, 15, 16, 17, 11, 33};

// Rows that share a rule list differ in their version, signature and offsets, so a changed rule
// affects all of them.
constexpr rule_list dos = list_of(dos_rules);
constexpr rule_list boom = list_of(boom_rules);

// The bits of player 1's presence byte that Heretic's engines set for
// -respawn and -nomonsters, and for inputs with a two-byte turn.
constexpr int heretic_respawn = 0x20;
// Serves twice in the row below: as a permitted bit of the presence byte and as the sign that
// inputs are a byte longer.
constexpr int heretic_long_tics = 0x10;
constexpr int heretic_nomonsters = 0x02;
// In field order; 0 means that the field owns its whole byte. Respawn, nomonsters and the first
// presence flag share byte 3 in that row, so the first two need masks.
constexpr std::array<int, field_count> heretic_bits = {0, 0, 0, 0, 0, heretic_respawn, 0, heretic_nomonsters, 0, 0};

// Offsets, in field order: version, skill, episode, map, mode, respawn,
// fast, nomonsters, viewer, players. The rows are tried in order.
constexpr header_layout table[] = {
    // Versions 1.0 to 1.2: byte 0 is a skill.
    {"old", {0, 4, 0, 4, {}, read_for::doom}, {7}, {none, 0, 1, 2, none, none, none, none, none, 3}, 4,
     version_naming::none, nullptr, false, false, {}, list_of(old_rules)},
    // The same in Heretic's demos: -respawn, long tics and -nomonsters
    // are bits of player 1's presence byte.
    {"heretic old", {0, 4, 0, 4, {}, read_for::heretic}, {7}, {none, 0, 1, 2, none, 3, none, 3, none, 3}, 4,
     version_naming::none, nullptr, false, false, {}, list_of(heretic_old_rules), 0, heretic_bits, game::heretic,
     heretic_respawn | heretic_long_tics | heretic_nomonsters, {3, heretic_long_tics}},
    {"1.91", {111, 111, 111, 111}, {13}, dos_at, 5, version_naming::fixed, "1.91", false, true, {}, dos},
    {"boom 2.00", {200, 200, 200, 200, boom_signature}, {301}, {0, 8, 9, 10, 11, 19, 20, 21, 12, 269}, 4,
     version_naming::fixed, "Boom 2.00", false, true, {8, 7, 7}, boom},
    {"boom 2.01", {201, 201, 201, 201, boom_signature}, {109}, boom_at, 4, version_naming::fixed, "Boom 2.01", false,
     true, {8, 7, 7}, boom},
    {"boom 2.02", {202, 202, 202, 202, boom_signature}, {109}, boom_at, 4, version_naming::fixed, "Boom 2.02", false,
     true, {9, 7, 7}, boom},
    // 203 is either: the signature decides.
    {"mbf", {203, 203, 203, 203, mbf_signature}, {109}, boom_at, 4, version_naming::fixed, "MBF", false, true, {11},
     boom},
    {"lxdoom", {203, 203, 203, 203, boom_signature}, {108}, lxdoom_at, 4, version_naming::fixed, "LxDoom", false,
     true, {10}, boom},
    {"prboom 2.1", {210, 210, 210, 210, mbf_signature}, {109}, boom_at, 4, version_naming::fixed, "PrBoom 2.1", false,
     true, {13}, boom},
    {"prboom 2.2", {211, 211, 211, 211, mbf_signature}, {109}, boom_at, 4, version_naming::fixed, "PrBoom 2.2", false,
     true, {14}, boom},
    {"prboom 2.3", {212, 212, 212, 212, mbf_signature}, {109}, boom_at, 4, version_naming::fixed, "PrBoom 2.3", false,
     true, {15}, boom},
    {"prboom 2.4", {213, 213, 213, 213, mbf_signature}, {109}, boom_at, 4, version_naming::fixed, "PrBoom 2.4", false,
     true, {16}, boom},
    {"prboom 2.5", {214, 214, 214, 214, mbf_signature}, {109}, boom_at, 5, version_naming::fixed, "PrBoom 2.5", false,
     true, {17}, boom},
    // Byte 32 counts the options that stand from byte 33 on.
    {"mbf21", {221, 221, 221, 221, mbf_signature}, {65, 32, 33, 25, 25}, mbf21_at, 5, version_naming::fixed, "MBF21",
     false, true, {21}, boom},
    // Versions 1.4 to 1.9, and every byte 0 no other row takes.
    {"1.x", {5, 255, 104, 109}, {13}, dos_at, 4, version_naming::digit, nullptr, true, true, {}, dos},
};

// These two positions are fixed by the order of the table: the old layout must stay first and the
// "1.x" row last. recognise also falls back on the last row.
constexpr std::size_t old_row = 0;
constexpr std::size_t new_row = sizeof table / sizeof table[0] - 1;

// Indexed by the skill as stored, 0 to 4.
const char* const skill_names[5] = {
    "I'm too young to die", "Hey, not too rough", "Hurt me plenty", "Ultra-Violence", "NIGHTMARE",
};

const char* const mode_names[3] = {"Cooperative", "Original DeathMatch", "DeathMatch 2.0"};

// In the order of the presence bytes, so index 0 belongs to the first of them.
const char* const player_names[4] = {"Green", "Indigo", "Brown", "Red"};

// Episodes count from 1; entry 0 names the game with 32 maps, which has no episodes.
const char* const episode_names[5] = {
    "Hell on Earth", "Knee-Deep in the Dead", "The Shores of Hell", "Inferno", "Thy Flesh Consumed",
};

// Nine maps to an episode, one episode after the other: the first map of episode 2 stands at index
// 9.
const char* const lev_names[36] = {
    "Hangar", "Nuclear Plant", "Toxin Refinery", "Command Control", "Phobos Lab",
    "Central Processing", "Computer Station", "Phobos Anomaly", "Military Base",
    "Deimos Anomaly", "Containment Area", "Refinery", "Deimos Lab", "Command Center",
    "Halls of the Damned", "Spawning Vats", "Tower of Babel", "Fortress of Mystery",
    "Hell Keep", "Slough of Despair", "Pandemonium", "House of Pain", "Unholy Cathedral",
    "Mt. Erebus", "Limbo", "Dis", "Warrens",
    "Ep4Lv1", "Ep4Lv2", "Ep4Lv3", "Ep4Lv4", "Ep4Lv5", "Ep4Lv6", "Ep4Lv7", "Ep4Lv8", "Ep4Lv9",
};

// Map 1 stands at index 0.
const char* const lev2_names[32] = {
    "Entryway", "Underhalls", "The Gantlet", "The Focus", "The Waste Tunnels", "The Crusher",
    "Dead Simple", "Tricks and Trap", "The Pit", "Refueling Base", "'O' of Destruction",
    "The Factory", "Downtown", "The Inmost Dens", "Industrial Zone", "Suburbs", "Tenements",
    "The Courtyard", "The Citadel", "Gotcha!", "Nirvana", "The Catacombs", "Barrels O' Fun",
    "The Chasm", "Bloodfalls", "The Abandoned Mines", "Monster Condo", "The Spirit World",
    "The Living End", "Icon of Sin", "Wolfenstein", "Grosse",
};

// The 4 must agree with lev_names, which holds 4 times 9 maps.
constexpr value_names doom_tables = {skill_names, mode_names, player_names, episode_names, 4, lev_names, lev2_names};

const char* const heretic_skill_names[5] = {
    "Thou needeth a wet-nurse", "Yellowbellies-r-us", "Bringest them oneth", "Thou art a smite-meister",
    "Black plague possesses thee",
};

// Heretic has no 32-map game.
const char* const heretic_episode_names[6] = {
    nullptr, "City of the Damned", "Hell's Maw", "The Dome of D'Sparil", "The Ossuary", "The Stagnant Demesne",
};

// Five episodes of nine maps, in the same arrangement as lev_names.
const char* const heretic_lev_names[45] = {
    "The Docks", "The Dungeons", "The Gatehouse", "The Guard Tower", "The Citadel",
    "The Cathedral", "The Crypts", "Hell's Maw", "The Graveyard",
    "The Crater", "The Lava Pits", "The River of Fire", "The Ice Grotto", "The Catacombs",
    "The Labyrinth", "The Great Hall", "The Portals of Chaos", "The Glacier",
    "The Storehouse", "The Cesspool", "The Confluence", "The Azure Fortress", "The Ophidian Lair",
    "The Halls of Fear", "The Chasm", "D'Sparil's Keep", "The Aquifer",
    "Catafalque", "Blockhouse", "Ambulatory", "Sepulcher", "Great Stair",
    "Halls of the Apostate", "Ramparts of Perdition", "Shattered Bridge", "Mausoleum",
    "Ochre Cliffs", "Rapids", "Quay", "Courtyard", "Hydratyr",
    "Colonnade", "Foetid Manse", "Field of Judgement", "Skein of D'Sparil",
};

// Play modes and players are shared with Doom. The null at the end stands for the absent list of
// 32 maps, so it must be tested before use.
constexpr value_names heretic_tables = {heretic_skill_names, mode_names, player_names, heretic_episode_names, 5,
                                        heretic_lev_names, nullptr};

}  // namespace

// The view points into a constant table that lasts as long as the program, so copies of it stay
// valid.
layout_table layouts()
{
    return {table, sizeof table / sizeof table[0]};
}

const header_layout& old_layout()
{
    return table[old_row];
}

// The row as it stands in the table, not resolved against any bytes.
const header_layout& new_layout()
{
    return table[new_row];
}

// An upper bound for the first read, made before the layout is known. A counted row is taken with
// 255 options, the most its byte can say, though the rules allow fewer: "mbf21" gives 65 + 255 =
// 320, more than the 301 of "boom 2.00", and the extension comes on top.
int largest_header(layout_table rows)
{
    int largest = 0;
    for (const header_layout& row : rows) {
        const int counted = row.length.count_at >= 0 ? 255 : 0;
        largest = std::max(largest, largest_extension + row.length.size + counted);
    }
    return largest;
}

namespace {

// Does no bounds check; callers compare the offset with the size first.
int byte_at(std::string_view bytes, int at)
{
    return static_cast<unsigned char>(bytes[static_cast<std::size_t>(at)]);
}

// The start is limited because substr throws past the end. Too few bytes give a shorter piece,
// which doesn't match. An empty signature would match anything, so recognise tests for that before
// it calls this.
bool signature_matches(const header_layout& row, std::string_view bytes)
{
    return bytes.substr(std::min<std::size_t>(signature_at, bytes.size()), row.by.signature.size()) ==
           row.by.signature;
}

// The row with its count of options taken from bytes, and its inputs a
// byte longer when its bit for that is set.
header_layout resolved(const header_layout& row, std::string_view bytes)
{
    // Works on a copy, as the table's rows are constant and shared.
    header_layout layout = row;
    const header_bit& longer = row.longer_inputs;
    // A presence byte of 0x11 has the bit 0x10 set, so the 4 bytes become 5; input_bytes then adds
    // Heretic's 2 to make 7.
    if (longer.at != no_field && static_cast<std::size_t>(longer.at) < bytes.size() &&
        (byte_at(bytes, longer.at) & longer.mask) != 0)
        layout.input_bytes += 1;
    const size_rule& rule = row.length;
    if (rule.count_at < 0)
        return layout;
    // When the file ends before the count, the default stands in, so the message about its length
    // can still name a size: 65 + 25 = 90 for "mbf21".
    const int count = static_cast<std::size_t>(rule.count_at) < bytes.size() ? byte_at(bytes, rule.count_at)
                                                                               : rule.count_default;
    layout.length.size += count;
    // Only what stands after the options moves. With 21 of them in "mbf21", the presence bytes go
    // from 33 to 54 and the size from 65 to 86, while the skill stays at 7.
    for (int& at : layout.at) {
        if (at != no_field && at >= rule.options_at)
            at += count;
    }
    return layout;
}

// For a row that isn't for both, the two comparisons must agree: a Doom row asked about Heretic
// gives true against false and is passed over.
bool reads(read_for games, game g)
{
    return games == read_for::both || (games == read_for::doom) == (g == game::doom);
}

}  // namespace

// A matching signature wins at once, and the first row that fits byte 0 is only kept in reserve.
// With byte 0 at 203, "mbf" goes into reserve, but Boom's signature still leads on to "lxdoom".
// With neither signature "mbf" is returned, and its signature rule then rejects the header.
header_layout recognise(std::string_view bytes, game g, layout_table rows)
{
    // No byte has the value -1, so an empty file fits no row of the standard table and takes the
    // last one.
    const int first = bytes.empty() ? -1 : byte_at(bytes, 0);
    const header_layout* by_first = nullptr;
    for (const header_layout& row : rows) {
        if (first < row.by.first_low || first > row.by.first_high || !reads(row.by.games, g))
            continue;
        if (!row.by.signature.empty() && signature_matches(row, bytes))
            return resolved(row, bytes);
        // Keeps the earliest fit, which is why the catch-all "1.x" row must come after the
        // specific ones.
        if (by_first == nullptr)
            by_first = &row;
    }
    // Needs a table with at least one row.
    return resolved(by_first != nullptr ? *by_first : rows.rows[rows.count - 1], bytes);
}

namespace {

// Split for the same reason as Boom's: D is a hex digit too.
constexpr std::string_view dsda_signature("\x1d" "DSDA\xe6", 6);
constexpr int dsda_first = 255;
constexpr int dsda_version_at = 7;
// Marker offset and count take four bytes each, 8 to 11 and 12 to 15, which makes 16 bytes the
// least size of an extension.
constexpr int dsda_marker_at = 8;
constexpr int dsda_count_at = 12;

// Most significant byte first: 0, 0, 1, 2 gives 256 + 2 = 258. The sum is 64 bits wide, so four
// bytes of 255 give 4294967295 and not a negative number.
std::int64_t big_endian_at(std::string_view bytes, int at)
{
    std::int64_t n = 0;
    for (int i = 0; i < 4; i++)
        n = n << 8 | byte_at(bytes, at + i);
    return n;
}

// Fills from the last byte back, taking the low eight bits each time: 258 becomes 0, 0, 1, 2. Bits
// above the 32nd are dropped, and the four bytes must already exist.
void put_big_endian(std::string& bytes, int at, std::int64_t n)
{
    for (int i = 3; i >= 0; i--, n >>= 8)
        bytes[static_cast<std::size_t>(at + i)] = static_cast<char>(n & 0xff);
}

}  // namespace

std::optional<dsda_extension> read_extension(std::string_view bytes)
{
    // The size test comes first, because the two reads after it need bytes 0 and 7.
    if (bytes.size() <= static_cast<std::size_t>(dsda_version_at) || byte_at(bytes, 0) != dsda_first ||
        bytes.substr(signature_at, dsda_signature.size()) != dsda_signature)
        return std::nullopt;
    const int version = byte_at(bytes, dsda_version_at);
    // With another version the bytes count as having no extension; the loader then takes 255 for
    // an ordinary version byte.
    if (version < 1 || version > 3)
        return std::nullopt;
    // Version 2 adds a byte of flags, version 3 a UDMF version. A file that
    // ends before the counts is too short for any header after them.
    dsda_extension e{version, 15 + version, 0, 0};
    // Below 16 bytes both numbers stay 0, and load_dsda finds the file too short before it uses
    // them.
    if (bytes.size() >= static_cast<std::size_t>(dsda_count_at + 4)) {
        e.marker_at = big_endian_at(bytes, dsda_marker_at);
        e.count = big_endian_at(bytes, dsda_count_at);
    }
    return e;
}

// Overwrites bytes 8 to 15 in place and leaves the rest alone; bytes must hold at least 16.
void rewrite_extension(std::string& bytes, std::int64_t marker_at, std::int64_t count)
{
    put_big_endian(bytes, dsda_marker_at, marker_at);
    put_big_endian(bytes, dsda_count_at, count);
}

// Shifts the layout so that its offsets count from the start of the file. Behind a version 2
// extension of 17 bytes, a "boom 2.02" header has its presence bytes at 94 instead of 77 and ends
// at 126 instead of 109. It expects a layout already resolved, since the count of options is not
// added again.
header_layout after_extension(const header_layout& layout, const dsda_extension& e)
{
    header_layout moved = layout;
    // A negative offset marks an absent field and must stay negative; shifted, it would point into
    // the extension.
    const auto move = [&](int& at) {
        if (at >= 0)
            at += e.size;
    };
    for (int& at : moved.at)
        move(at);
    moved.length.size += e.size;
    move(moved.length.count_at);
    moved.length.options_at += e.size;
    move(moved.complevel.compat_at);
    move(moved.longer_inputs.at);
    moved.version_editable = false;
    moved.extension = e.version;
    return moved;
}

int complevel_of(const header_layout& layout, std::string_view header)
{
    const complevel_rule& rule = layout.complevel;
    // Boom 2.02 shows the choice: level 9, or 7 when byte 7 of its header is not zero. A header
    // too short to hold that byte gets the plain level.
    if (rule.compat_at >= 0 && static_cast<std::size_t>(rule.compat_at) < header.size() &&
        byte_at(header, rule.compat_at) != 0)
        return rule.compat_level;
    return rule.level;
}

// The table holds Doom's size, and Heretic's inputs are 2 bytes longer: 4 becomes 6. The layout
// must be resolved first, or the extra byte of long inputs is missed.
int input_bytes(const header_layout& layout, game g)
{
    return layout.input_bytes + (g == game::heretic ? 2 : 0);
}

namespace {

// The bits of a field's byte, and the lowest of them: the value's unit.
int bits_of(const header_layout& layout, field f)
{
    // No mask means the whole byte, so the callers need no separate case for plain fields.
    const int bits = layout.bits[static_cast<std::size_t>(f)];
    return bits != 0 ? bits : 0xff;
}

int unit_of(int bits)
{
    // In two's complement this leaves the lowest set bit: 0x20 gives 0x20, and 0xff gives 1.
    return bits & -bits;
}

}  // namespace

// Dividing by the unit brings the masked bits down to a plain value. A presence byte of 0x23 in
// the old Heretic layout gives (0x23 & 0x20) / 0x20 = 1 for respawn, and a field with its own byte
// is divided by 1.
int field_value(const header_layout& layout, std::string_view header, field f)
{
    const int at = layout.offset(f);
    if (at == no_field || static_cast<std::size_t>(at) >= header.size())
        return -1;
    const int bits = bits_of(layout, f);
    return (byte_at(header, at) & bits) / unit_of(bits);
}

// The reverse of field_value: returns the offset written, or -1 when nothing was.
int set_field(const header_layout& layout, std::string& header, field f, int value)
{
    const int at = layout.offset(f);
    if (at == no_field || static_cast<std::size_t>(at) >= header.size())
        return -1;
    const int bits = bits_of(layout, f);
    // Keeps the neighbours that share the byte. Clearing respawn in 0x23 leaves 0x03, so the
    // player stays present and nomonsters stays set. A value too large for its bits is cut by the
    // mask.
    const int kept = byte_at(header, at) & ~bits;
    header[static_cast<std::size_t>(at)] = static_cast<char>(kept | (value * unit_of(bits) & bits));
    return at;
}

// Gives the byte whole, with any shared flags in it; -1 when the layout or the header doesn't
// reach that far.
int presence_byte(const header_layout& layout, std::string_view header, int p)
{
    const int first = layout.offset(field::players);
    if (first == no_field || static_cast<std::size_t>(first + p) >= header.size())
        return -1;
    return static_cast<unsigned char>(header[static_cast<std::size_t>(first + p)]);
}

bool player_present(const header_layout& layout, std::string_view header, int p)
{
    const int value = presence_byte(layout, header, p);
    // Where player 1's byte also carries flags, any value above 0 counts as present, so 0x20 alone
    // does. Elsewhere only 1 counts, and the -1 of a missing byte means absent in both cases.
    return p == 0 && layout.shared_presence != 0 ? value > 0 : value == 1;
}

bool presence_valid(const header_layout& layout, int p, int value)
{
    // For the old Heretic layout player 1 may have the bits 0x01 and 0x32, together 0x33: 0x21
    // passes and 0x04 fails. The other players may have only 0 or 1.
    const int allowed = 1 | (p == 0 ? layout.shared_presence : 0);
    return value >= 0 && (value & ~allowed) == 0;
}

// Replaces the whole byte, unlike set_field, so value must include any shared flags that are to
// survive. Does nothing when the byte doesn't exist.
void set_presence(const header_layout& layout, std::string& header, int p, int value)
{
    const int first = layout.offset(field::players);
    if (first != no_field && static_cast<std::size_t>(first + p) < header.size())
        header[static_cast<std::size_t>(first + p)] = static_cast<char>(value);
}

std::string version_text(const header_layout& layout, int version_byte)
{
    switch (layout.naming) {
    case version_naming::none:
        return std::string();
    case version_naming::digit:
        // Byte 109 reads as 1.9 and 104 as 1.4. By this sum 111 would come out as 1.11, which is
        // why the row for 1.91 carries a fixed text.
        return "1." + std::to_string(version_byte - 100);
    case version_naming::fixed:
        // A row with fixed naming must have a text, as a std::string can't be made from a null
        // pointer.
        return layout.version_text;
    }
    return std::string();
}

const value_names& names_of(game g)
{
    // Any game but Heretic gets Doom's names.
    return g == game::heretic ? heretic_tables : doom_tables;
}

const char* player_name(int p)
{
    // p must be 0 to 3; it is not checked here.
    return player_names[p];
}
