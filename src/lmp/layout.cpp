// The table of layouts.
#include "lmp/layout.h"

#include <algorithm>

#include "lmp/dsda_extension.h"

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
constexpr version_rule no_version = {version_naming::none, nullptr, 0, false, true};
constexpr version_rule named(const char* text)
{
    return {version_naming::fixed, text, 0, false, false};
}
// The digit after "1.", and 100 more in the byte.
constexpr version_rule dos_version = {version_naming::digit, nullptr, 100, true, false};

constexpr header_layout table[] = {
    // Versions 1.0 to 1.2: byte 0 is a skill.
    {"old", {0, 4, 0, 4, {}, read_for::doom}, {7}, {none, 0, 1, 2, none, none, none, none, none, 3}, doom_input,
     no_version, false, {}, list_of(old_rules)},
    // The same in Heretic's demos: -respawn, long tics and -nomonsters
    // are bits of player 1's presence byte.
    {"heretic old", {0, 4, 0, 4, {}, read_for::heretic}, {7}, {none, 0, 1, 2, none, 3, none, 3, none, 3}, doom_input,
     no_version, false, {}, list_of(heretic_old_rules), 0, heretic_bits, game::heretic,
     heretic_respawn | heretic_long_tics | heretic_nomonsters, {3, heretic_long_tics}},
    {"1.91", {111, 111, 111, 111}, {13}, dos_at, doom_long_input, named("1.91"), true, {}, dos},
    {"boom 2.00", {200, 200, 200, 200, boom_signature}, {301}, {0, 8, 9, 10, 11, 19, 20, 21, 12, 269}, doom_input,
     named("Boom 2.00"), true, {8, 7, 7}, boom},
    {"boom 2.01", {201, 201, 201, 201, boom_signature}, {109}, boom_at, doom_input, named("Boom 2.01"), true, {8, 7, 7},
     boom},
    {"boom 2.02", {202, 202, 202, 202, boom_signature}, {109}, boom_at, doom_input, named("Boom 2.02"), true, {9, 7, 7},
     boom},
    // 203 is either: the signature decides.
    {"mbf", {203, 203, 203, 203, mbf_signature}, {109}, boom_at, doom_input, named("MBF"), true, {11}, boom},
    {"lxdoom", {203, 203, 203, 203, boom_signature}, {108}, lxdoom_at, doom_input, named("LxDoom"), true, {10}, boom},
    {"prboom 2.1", {210, 210, 210, 210, mbf_signature}, {109}, boom_at, doom_input, named("PrBoom 2.1"), true, {13},
     boom},
    {"prboom 2.2", {211, 211, 211, 211, mbf_signature}, {109}, boom_at, doom_input, named("PrBoom 2.2"), true, {14},
     boom},
    {"prboom 2.3", {212, 212, 212, 212, mbf_signature}, {109}, boom_at, doom_input, named("PrBoom 2.3"), true, {15},
     boom},
    {"prboom 2.4", {213, 213, 213, 213, mbf_signature}, {109}, boom_at, doom_input, named("PrBoom 2.4"), true, {16},
     boom},
    {"prboom 2.5", {214, 214, 214, 214, mbf_signature}, {109}, boom_at, doom_long_input, named("PrBoom 2.5"), true,
     {17}, boom},
    // Byte 32 counts the options that stand from byte 33 on.
    {"mbf21", {221, 221, 221, 221, mbf_signature}, {65, 32, 33, 25, 25}, mbf21_at, doom_long_input, named("MBF21"),
     true, {21}, boom},
    // Versions 1.4 to 1.9, and every byte 0 no other row takes.
    {"1.x", {5, 255, 104, 109}, {13}, dos_at, doom_input, dos_version, true, {}, dos},
};

// What a game adds to every row's input, after the row's own fields.
struct game_input {
    game of;
    input_field added[2];
    int count;
};
constexpr game_input game_inputs[] = {
    {game::heretic, {{input_name::look_fly, 1, false}, {input_name::artifact, 1, false}}, 2},
};

// These two positions are fixed by the order of the table: the old layout must stay first and the
// "1.x" row last. recognise also falls back on the last row.
constexpr std::size_t old_row = 0;
constexpr std::size_t new_row = sizeof table / sizeof table[0] - 1;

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

// A turn of two bytes.
input_record with_long_turn(input_record input)
{
    for (int i = 0; i < input.count; i++) {
        if (input.fields[static_cast<std::size_t>(i)].name == input_name::turn)
            input.fields[static_cast<std::size_t>(i)].width = 2;
    }
    return input;
}

// The row's input with the game's fields added.
input_record for_game(input_record input, game g)
{
    for (const game_input& added : game_inputs) {
        if (added.of != g)
            continue;
        for (int i = 0; i < added.count && input.count < max_input_fields; i++)
            input.fields[static_cast<std::size_t>(input.count++)] = added.added[i];
    }
    return input;
}

// The row with its count of options taken from bytes, its turn two bytes
// when its bit for that is set, and the game's fields added to its input.
header_layout resolved(const header_layout& row, std::string_view bytes, game g)
{
    header_layout layout = row;
    layout.of = g;
    const header_bit& longer = row.longer_inputs;
    if (longer.at != no_field && static_cast<std::size_t>(longer.at) < bytes.size() &&
        (byte_at(bytes, longer.at) & longer.mask) != 0)
        layout.input = with_long_turn(layout.input);
    layout.input = for_game(layout.input, g);
    const size_rule& rule = row.length;
    if (rule.count_at < 0)
        return layout;
    const int count = static_cast<std::size_t>(rule.count_at) < bytes.size() ? byte_at(bytes, rule.count_at)
                                                                               : rule.count_default;
    layout.length.size += count;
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

header_layout recognise(std::string_view bytes, game g, layout_table rows)
{
    const int first = bytes.empty() ? -1 : byte_at(bytes, 0);
    const header_layout* by_first = nullptr;
    for (const header_layout& row : rows) {
        if (first < row.by.first_low || first > row.by.first_high || !reads(row.by.games, g))
            continue;
        if (!row.by.signature.empty() && signature_matches(row, bytes))
            return resolved(row, bytes, g);
        if (by_first == nullptr)
            by_first = &row;
    }
    return resolved(by_first != nullptr ? *by_first : rows.rows[rows.count - 1], bytes, g);
}

header_layout converted_layout(const header_layout& from)
{
    header_layout to = new_layout();
    to.of = from.of;
    to.input = for_game(to.input, from.of);
    return to;
}
