// The layouts of LMP demos, as data: one row says how a layout is
// recognised, how long its header is, where each named field stands, how
// many players it has and where their presence bytes stand, how its
// version byte is written, the fields of a player's input in a tic record,
// and the rules its values keep. Code outside the table names no offset,
// no input size and no version byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lmp/game_names.h"
#include "lmp/input_record.h"

constexpr unsigned char end_marker = 128;
// The players of DOOM's layouts, whom -viewer names 1 to 4.
constexpr int max_players = 4;
// The most players a row may have: what a demo's lists of players hold.
constexpr int most_players = 8;

// The games whose demos a row of the table reads.
enum class read_for { both, doom, heretic };

// The named fields of a header. players is the first presence byte, of
// player 1.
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
    digit,  // "1." and the digit that the version byte encodes
    fixed,  // the row's text
};

// A layout's version byte: how it is named, the digit it encodes (the
// byte is digit_base + the digit), whether -ver may write another, and
// whether -convert makes a demo of the new layout of this one.
struct version_rule {
    version_naming naming = version_naming::none;
    const char* text = nullptr;  // for version_naming::fixed
    int digit_base = 0;          // for version_naming::digit
    bool editable = false;
    bool converts = false;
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

// A layout's players: how many, and the presence bytes from the players
// field on, step bytes apart (another byte of each player may stand
// between them). names: the players' own names, count of them, where the
// game's do not fit; nullptr for the game's.
struct player_rule {
    int count = 4;
    int step = 1;
    const char* const* names = nullptr;
};

struct header_layout {
    const char* id;          // for the reader of the table and the tests
    recognition by;
    size_rule length;
    std::array<int, field_count> at;  // offset of each field, no_field where it has none
    input_record input;      // one player's input in a tic record of DOOM's demos; resolved, the demo's
    version_rule version;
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
    header_bit longer_inputs = {};  // set, the turn of every input takes two bytes
    player_rule players = {};
    game of = game::doom;    // the game it is resolved for

    // The header bytes: the row's size, or, for a layout with a count of
    // options, the size that the resolved layout holds.
    int size() const { return length.size; }
    bool has(field f) const { return at[static_cast<std::size_t>(f)] != no_field; }
    int offset(field f) const { return at[static_cast<std::size_t>(f)]; }
    // Long tics: a turn of two bytes.
    bool long_tics() const { return input.width_of(input_name::turn) == 2; }
};

// A run of layout rows: the program's own table, or one a test makes.
struct layout_table {
    const header_layout* rows;
    std::size_t count;
    const header_layout* begin() const { return rows; }
    const header_layout* end() const { return rows + count; }
};

// The table of every layout the program reads, and the two rows that
// -convert turns one into the other (old_layout() is the first that
// converts).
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
// resolved for these bytes and the game: its size and offsets moved by its
// count of options (the count bytes hold, or its default where they end
// first), its turn two bytes when its bit for long tics is set, and the
// game's fields added to its input.
header_layout recognise(std::string_view bytes, game g = game::doom, layout_table table = layouts());

// The layout that -convert makes of a demo of the layout: the new one,
// resolved for the same game.
header_layout converted_layout(const header_layout& from);

// Inclusive range test.
constexpr bool within(int value, int low, int high)
{
    return value >= low && value <= high;
}
