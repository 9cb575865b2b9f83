// The header layouts of LMP demos, as data: one row says how a layout is
// recognised, how long it is, where each named field stands, how long a
// player's input is in a tic record, and the rules its values keep. Code
// outside this table names no offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr unsigned char end_marker = 128;
constexpr int max_players = 4;

// Which game's demos these are: Heretic's inputs are two bytes longer, and
// in the old layout its engines keep their own rules and names.
enum class game { doom, heretic };

// The games whose demos a row of the table reads.
enum class read_for { both, doom, heretic };

// The named fields of a header. players is the first of the four presence
// bytes, Green to Red.
enum class field { version, skill, episode, map, mode, respawn, fast, nomonsters, viewer, players };
constexpr std::size_t field_count = 10;
constexpr int no_field = -1;

// One test of the header's values; the first that fails gives the verdict.
enum class rule_kind {
    version,         // byte 0 one that the layout accepts
    signature,       // bytes 1 to 6 the layout's signature
    option_count,    // the count of option bytes within what the layout knows
    range,           // the field within low..high
    map_of_episode,  // the map within low..high, or low..high_first in episode 1
    presence,        // each presence byte 0 or 1; player 1's may hold the layout's shared bits too
    any_player,      // at least one player present
    viewer_present,  // the recording player is present
};

struct value_rule {
    rule_kind kind;
    field what = field::version;
    int low = 0;
    int high = 0;
    int high_first = 0;
    const char* name = "";  // what the message calls the field
};

// A layout's rules, in the order they are tested.
struct rule_list {
    const value_rule* first;
    std::size_t count;
    const value_rule* begin() const { return first; }
    const value_rule* end() const { return first + count; }
};
template <std::size_t N>
constexpr rule_list list_of(const value_rule (&rules)[N])
{
    return {rules, N};
}

// How the report names a layout's version.
enum class version_naming {
    none,   // no version byte
    digit,  // "1." and the version byte less 100
    fixed,  // the row's text
};

// How a layout is told from the others: byte 0 within first_low to
// first_high, and bytes 1 to 6 its signature when it has one, in the demos
// of the games it reads for. The version rule accepts byte 0 from
// accept_low to accept_high.
struct recognition {
    int first_low;
    int first_high;
    int accept_low;
    int accept_high;
    std::string_view signature = {};
    read_for games = read_for::both;
};
constexpr int signature_at = 1;

// How long a header is: size bytes, and where count_at names a count of
// option bytes that starts at options_at, that many more; every field from
// options_at on stands after them. A file too short to hold the count
// takes count_default; counts above count_max are refused.
struct size_rule {
    int size;
    int count_at = -1;
    int options_at = 0;
    int count_default = 0;
    int count_max = 0;
};

// The -complevel that plays the demo: level, or compat_level when the byte
// at compat_at is not 0; 0 for a layout of none.
struct complevel_rule {
    int level = 0;
    int compat_at = -1;
    int compat_level = 0;
};

// One bit of a header byte; no_field where the layout has none.
struct header_bit {
    int at = no_field;
    int mask = 0;
};

struct header_layout {
    const char* id;          // for the reader of the table and the tests
    recognition by;
    size_rule length;
    std::array<int, field_count> at;  // offset of each field, no_field where it has none
    int input_bytes;         // one player's input in a tic record (DOOM)
    version_naming naming;
    const char* version_text;  // for version_naming::fixed
    bool version_editable;   // -ver may write another version byte
    bool doom2_episode;      // episode 1 may be DOOM II's 32 maps as well as DOOM's first episode
    complevel_rule complevel;
    rule_list rules;
    int extension = 0;       // the version of a DSDA extension before the header, 0 for none
    // The bits of its byte that a field is, where it is not the whole
    // byte: a flag that shares the byte with others. 0 for the whole byte.
    std::array<int, field_count> bits = {};
    game names = game::doom;  // whose names its values have
    // Flag bits that share player 1's presence byte: with any, every
    // non-zero value of that byte means player 1 takes part.
    int shared_presence = 0;
    header_bit longer_inputs = {};  // set, every input is a byte longer

    // The header bytes: the row's size, or, for a layout with a count of
    // options, the size that the resolved layout holds.
    int size() const { return length.size; }
    bool has(field f) const { return at[static_cast<std::size_t>(f)] != no_field; }
    int offset(field f) const { return at[static_cast<std::size_t>(f)]; }
    // A layout without a version byte is the old one, which -convert turns
    // into the new.
    bool is_old() const { return !has(field::version); }
    // Input bytes grow by one in the long-tic layouts.
    bool long_tics() const { return input_bytes > 4; }
};

// A run of layout rows: the program's own table, or one a test makes.
struct layout_table {
    const header_layout* rows;
    std::size_t count;
    const header_layout* begin() const { return rows; }
    const header_layout* end() const { return rows + count; }
};

// The table of every layout the program reads, and the two rows that
// -convert turns one into the other.
layout_table layouts();
const header_layout& old_layout();
const header_layout& new_layout();

// The fewest bytes any header has: a file shorter than this is refused
// before its layout is looked at, unless byte 0 says the old layout.
constexpr int least_header_size = 13;
// The most bytes a header of the table takes.
int largest_header(layout_table table);

// The layout of a header that begins with bytes, among the rows that read
// the demos of game g: the first row with a signature whose byte 0 and
// signature match, else the first whose byte 0 matches, whose checks then
// refuse a signature it has. The last row of a table takes every byte 0
// left, and its checks refuse the ones it does not know. The row comes
// resolved for these bytes: its size and offsets moved by its count of
// options (the count bytes hold, or its default where they end first),
// its inputs a byte longer when its bit for that is set.
header_layout recognise(std::string_view bytes, game g = game::doom, layout_table table = layouts());

// The extension that dsda-doom writes before a demo header: byte 0 255, a
// signature, its version 1 to 3, then the offset of the end marker and the
// count of tic records, each 4 bytes big-endian, then a byte of flags in
// versions 2 and 3 and a UDMF version in 3. Tic records of varying length
// follow the demo header after it.
struct dsda_extension {
    int version;
    int size;                // 16, 17 or 18: where the demo header starts
    std::int64_t marker_at;
    std::int64_t count;
};
constexpr int largest_extension = 18;

// The extension that bytes begin with, if they do.
std::optional<dsda_extension> read_extension(std::string_view bytes);
// Rewrite the end marker's offset and the count of an extension at the
// start of bytes.
void rewrite_extension(std::string& bytes, std::int64_t marker_at, std::int64_t count);

// A layout standing after an extension of size bytes: every offset counts
// from the start of the file, -ver may not change it.
header_layout after_extension(const header_layout& layout, const dsda_extension& e);

// The -complevel of a header of the layout; 0 for none.
int complevel_of(const header_layout& layout, std::string_view header);

// A player's input in a tic record of the layout.
int input_bytes(const header_layout& layout, game g);

// The value of a field in a header of the layout; -1 where it has none.
int field_value(const header_layout& layout, std::string_view header, field f);
// Set a field of a header of the layout; its offset, or -1 where it has none.
int set_field(const header_layout& layout, std::string& header, field f, int value);

// The presence byte of player p, 0 to 3, and whether it says the player
// takes part; set_presence writes it. presence_valid: whether the byte is
// one that the layout allows: 0 or 1, and for player 1 with the layout's
// shared bits too.
int presence_byte(const header_layout& layout, std::string_view header, int p);
bool player_present(const header_layout& layout, std::string_view header, int p);
bool presence_valid(const header_layout& layout, int p, int value);
void set_presence(const header_layout& layout, std::string& header, int p, int value);

// The version text of a header, empty for a layout without a version.
std::string version_text(const header_layout& layout, int version_byte);

// The names of the header values, indexed from 0.
struct value_names {
    const char* const* skill;    // 5
    const char* const* mode;     // 3
    const char* const* player;   // 4
    const char* const* episode;  // episodes + 1: 0 the 32-map game (DOOM II), 1 on the episodes
    int episodes;                // 4 for DOOM, 5 for Heretic
    const char* const* lev;      // 9 maps of each episode
    const char* const* lev2;     // 32: maps 1 to 32 of the 32-map game; nullptr for Heretic
};
constexpr int maps_per_episode = 9;
// The names of a game's values: DOOM's, or Heretic's.
const value_names& names_of(game g);

// The colour of player p, 0 to 3.
const char* player_name(int p);

// Inclusive range test.
constexpr bool within(int value, int low, int high)
{
    return value >= low && value <= high;
}
