// The table of header layouts: a row is all the program needs to know of
// a layout. A made-up row, added to a table of a test's own, is read,
// checked and reported with no other code.
#include <string>

#include <gtest/gtest.h>

#include "lmp/check.h"
#include "lmp/demo.h"
#include "lmp/layout.h"
#include "report/report.h"
#include "scratch.h"

namespace {

// A 16-byte layout of a made-up engine: byte 0 is 50 to 59, the fields in
// another order, two-byte gaps, inputs longer than DOOM's 4 bytes.
constexpr value_rule made_up_rules[] = {
    {rule_kind::range, field::version, 50, 59, 0, "LMP version number"},
    {rule_kind::presence},
    {rule_kind::range, field::skill, 0, 2, 0, "skill level"},
    {rule_kind::range, field::episode, 1, 2, 0, "episode"},
    {rule_kind::map_of_episode, field::map, 1, 5, 30, "map"},
    {rule_kind::range, field::viewer, 0, 3, 0, "recording player"},
    {rule_kind::any_player},
    {rule_kind::viewer_present},
};

// Its input: DOOM's with a two-byte turn, then a byte of its own.
constexpr input_record made_up_input = {
    {{{input_name::forward, 1, true}, {input_name::side, 1, true}, {input_name::turn, 2, true},
      {input_name::buttons, 1, false}, {input_name::other, 1, false}}},
    5};

constexpr header_layout made_up = {"made up",     {50, 59, 50, 59},
                                   {16},          {0, 15, 14, 13, 12, no_field, 10, no_field, 3, 5},
                                   made_up_input, {version_naming::fixed, "Made Up 1", 0, false, false},
                                   true,          {},
                                   list_of(made_up_rules)};

// The table: the program's old layout, the made-up one, and the new layout
// last, which takes every first byte that is left.
const header_layout rows[] = {old_layout(), made_up, new_layout()};
const layout_table table = {rows, 3};

// A valid made-up header: version 52, players Green and Red, viewer Red,
// skill 1, E1M20, play mode 1, fast on.
std::string made_up_header()
{
    std::string h(16, '\0');
    h[0] = 52;
    h[3] = 3;                   // viewer
    h[5] = 1, h[8] = 1;         // Green and Red present
    h[10] = 9;                  // fast
    h[12] = 1, h[13] = 20, h[14] = 1, h[15] = 1;  // mode, map, episode, skill
    return h;
}

class made_up_layout : public unit::scratch_test {
protected:
    outcome<demo> load(const std::string& bytes)
    {
        write_file("M.LMP", bytes);
        const host_file file = host_open_read(path("M.LMP"));
        file_status status;
        EXPECT_TRUE(file.is_open() && file.status(status));
        return load_demo(file, status, "M.LMP", game::doom, load_scope::whole, table);
    }
};

}  // namespace

TEST_F(made_up_layout, is_recognised_checked_and_reported_from_its_row)
{
    // Two players of 6 bytes, 3 tics, the end marker.
    const outcome<demo> d = load(made_up_header() + std::string(36, 1) + "\x80");
    ASSERT_TRUE(d) << d.error().message;
    EXPECT_EQ(d->layout.id, std::string("made up"));
    EXPECT_EQ(d->field(field::map), 20);
    EXPECT_EQ(d->field(field::respawn), -1);
    EXPECT_EQ(d->tics.count(), 3);
    // A large one, read as its header and its tail, the same.
    const outcome<demo> large = load(made_up_header() + std::string(120000, 1) + "\x80");
    ASSERT_TRUE(large) << large.error().message;
    EXPECT_EQ(large->tics.count(), 10000);
    EXPECT_EQ(display(*d, "m.lmp"),
              "LMP file      : m.lmp\n"
              "LMP Version   : Made Up 1\n"
              "Skill Level   : 2, Hey, not too rough\n"
              "Episode       : 1, Hell on Earth\n"
              "Map           : 20, Gotcha!\n"
              "Play Mode     : Original DeathMatch\n"
              "-respawn      :\n"
              "-fast         : Yes\n"
              "-nomonsters   :\n"
              "Recorded by   : Red\n"
              "Active Player : Green, Red\n"
              "Game Tics     : 3\n"
              "Duration      : 00:00:01\n"
              "-longtics     : Yes\n");
}

TEST_F(made_up_layout, its_rules_run_in_its_order_at_its_offsets)
{
    struct row {
        int offset, value;
        const char* message;
    };
    const row rows_of_changes[] = {
        {0, 60, nullptr},  // not this layout: the new layout refuses it
        {6, 2, "Invalid Indigo player indicator, offset 6 - \"2\"\n"},
        {15, 3, "Invalid skill level, offset 15 - \"3\"\n"},
        {14, 3, "Invalid episode, offset 14 - \"3\"\n"},
        {13, 31, "Invalid map for episode 1, offset 13 - \"31\"\n"},
        {3, 1, "Recording player not active, offset 3 - \"1\"\n"},
    };
    for (const row& r : rows_of_changes) {
        std::string h = made_up_header();
        h[static_cast<std::size_t>(r.offset)] = static_cast<char>(r.value);
        SCOPED_TRACE(r.offset);
        const outcome<demo> d = load(h + "\x80");
        ASSERT_FALSE(d);
        EXPECT_EQ(d.error().message, r.message ? r.message : "Invalid LMP version number, offset 0 - \"60\"\n");
    }
    // The presence rule comes before the skill: both wrong, the first wins.
    std::string both = made_up_header();
    both[7] = 5, both[15] = 9;
    EXPECT_EQ(load(both + "\x80").error().message, "Invalid Brown player indicator, offset 7 - \"5\"\n");
    // Too short for its 16 bytes.
    EXPECT_EQ(load(made_up_header().substr(0, 14)).error().message, "File must have at least 16 bytes - \"M.LMP\"\n");
}

namespace {

const std::string boom_sig("\x1d" "Boom\xe6", 6);
const std::string mbf_sig("\x1dMBF\xe6\0", 6);

// A valid header of a layout from the table: byte 0, the signature, then
// zeros, with skill 3, episode 1, map 1 and Green present at the given
// offsets; MBF21's option count at byte 32.
std::string header_of(int first, const std::string& signature, int size, int skill_at, int players_at,
                      int option_count = -1)
{
    std::string h(static_cast<std::size_t>(size), '\0');
    h[0] = static_cast<char>(first);
    h.replace(1, signature.size(), signature);
    if (option_count >= 0)
        h[32] = static_cast<char>(option_count);
    h[static_cast<std::size_t>(skill_at)] = 3;
    h[static_cast<std::size_t>(skill_at) + 1] = 1;
    h[static_cast<std::size_t>(skill_at) + 2] = 1;
    h[static_cast<std::size_t>(players_at)] = 1;
    return h;
}

}  // namespace

TEST(layouts, each_row_is_recognised_by_its_first_bytes_with_its_size_offsets_and_inputs)
{
    struct row {
        std::string header;
        const char* id;
        int size, viewer_at, players_at, respawn_at, input;
        const char* version;
        int complevel;
    };
    const row rows[] = {
        {header_of(2, "", 7, 0, 3), "old", 7, no_field, 3, no_field, 4, "", 0},
        {header_of(104, "", 13, 1, 9), "1.x", 13, 8, 9, 5, 4, "1.4", 0},
        {header_of(109, "", 13, 1, 9), "1.x", 13, 8, 9, 5, 4, "1.9", 0},
        {header_of(111, "", 13, 1, 9), "1.91", 13, 8, 9, 5, 5, "1.91", 0},
        {header_of(200, boom_sig, 301, 8, 269), "boom 2.00", 301, 12, 269, 19, 4, "Boom 2.00", 8},
        {header_of(201, boom_sig, 109, 8, 77), "boom 2.01", 109, 12, 77, 19, 4, "Boom 2.01", 8},
        {header_of(202, boom_sig, 109, 8, 77), "boom 2.02", 109, 12, 77, 19, 4, "Boom 2.02", 9},
        {header_of(203, mbf_sig, 109, 8, 77), "mbf", 109, 12, 77, 19, 4, "MBF", 11},
        {header_of(203, boom_sig, 108, 7, 76), "lxdoom", 108, 11, 76, 18, 4, "LxDoom", 10},
        {header_of(210, mbf_sig, 109, 8, 77), "prboom 2.1", 109, 12, 77, 19, 4, "PrBoom 2.1", 13},
        {header_of(211, mbf_sig, 109, 8, 77), "prboom 2.2", 109, 12, 77, 19, 4, "PrBoom 2.2", 14},
        {header_of(212, mbf_sig, 109, 8, 77), "prboom 2.3", 109, 12, 77, 19, 4, "PrBoom 2.3", 15},
        {header_of(213, mbf_sig, 109, 8, 77), "prboom 2.4", 109, 12, 77, 19, 4, "PrBoom 2.4", 16},
        {header_of(214, mbf_sig, 109, 8, 77), "prboom 2.5", 109, 12, 77, 19, 5, "PrBoom 2.5", 17},
        {header_of(221, mbf_sig, 90, 7, 58, 25), "mbf21", 90, 11, 58, 15, 5, "MBF21", 21},
        {header_of(221, mbf_sig, 88, 7, 56, 23), "mbf21", 88, 11, 56, 15, 5, "MBF21", 21},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        const header_layout layout = recognise(r.header);
        EXPECT_EQ(layout.id, std::string(r.id));
        EXPECT_EQ(layout.size(), r.size);
        EXPECT_EQ(layout.offset(field::viewer), r.viewer_at);
        EXPECT_EQ(layout.offset(field::players), r.players_at);
        EXPECT_EQ(layout.offset(field::respawn), r.respawn_at);
        EXPECT_EQ(layout.input.bytes(), r.input);
        EXPECT_EQ(recognise(r.header, game::heretic).input.bytes(), r.input + 2);
        EXPECT_EQ(version_text(layout, static_cast<unsigned char>(r.header[0])), r.version);
        EXPECT_EQ(complevel_of(layout, r.header), r.complevel);
        EXPECT_EQ(check_header(r.header, layout), std::nullopt);
    }
}

TEST(layouts, sizes_signatures_and_compatibility_by_their_rules)
{
    // MBF21 counts the options at byte 32; too short to hold it, 25.
    EXPECT_EQ(recognise(header_of(221, mbf_sig, 89, 7, 57, 24)).size(), 89);
    EXPECT_EQ(recognise(std::string("\xdd\x1dMBF\xe6\0", 7) + std::string(20, '\0')).size(), 90);
    // The signature decides 203; a first byte with no signature it knows
    // takes its first row, whose check refuses it.
    const std::string no_sig = header_of(203, "\x1dXXXX\xe6", 109, 8, 77);
    EXPECT_EQ(recognise(no_sig).id, std::string("mbf"));
    EXPECT_EQ(check_header(no_sig, recognise(no_sig)), "Invalid LMP signature! Offset 1 to 6.\n");
    // Boom's compatibility flag at byte 7 plays it at -complevel 7.
    for (const int first : {200, 201, 202}) {
        std::string h = header_of(first, boom_sig, first == 200 ? 301 : 109, 8, first == 200 ? 269 : 77);
        h[7] = 1;
        EXPECT_EQ(complevel_of(recognise(h), h), 7) << first;
    }
    // Bytes no row knows: the 1.x row, which refuses them.
    for (const int first : {5, 103, 110, 204, 209, 215, 220, 222, 254, 255}) {
        const std::string h = header_of(first, mbf_sig, 13, 1, 9);
        EXPECT_EQ(recognise(h).id, std::string("1.x")) << first;
        EXPECT_EQ(check_header(h, recognise(h)),
                  "Invalid LMP version number, offset 0 - \"" + std::to_string(first) + "\"\n");
    }
}

// The rules of the Boom layouts run in their order: every field made bad
// from the last rule to the first, the first bad one gives the message.
TEST(layouts, checks_run_in_their_order)
{
    std::string h = header_of(221, mbf_sig, 90, 7, 58, 25);
    h[11] = 1;  // recording player Indigo, absent
    const char* const messages[] = {
        "Recording player not active, offset 11 - \"1\"\n",
    };
    EXPECT_EQ(check_header(h, recognise(h)), messages[0]);
    struct step {
        int at, value;
        const char* message;
    };
    const step steps[] = {
        {58, 0, "No active player found! Offset 58, 59, 60, 61.\n"},
        {60, 2, "Invalid Brown player indicator, offset 60 - \"2\"\n"},
        {11, 4, "Invalid recording player, offset 11 - \"4\"\n"},
        {10, 3, "Invalid play mode, offset 10 - \"3\"\n"},
        {9, 100, "Invalid map for episode 1, offset 9 - \"100\"\n"},
        {8, 10, "Invalid episode, offset 8 - \"10\"\n"},
        {7, 5, "Invalid skill level, offset 7 - \"5\"\n"},
        {32, 26, "Invalid MBF21 option count, offset 32 - \"26\"\n"},
        {3, 'X', "Invalid LMP signature! Offset 1 to 6.\n"},
    };
    for (const step& s : steps) {
        h[static_cast<std::size_t>(s.at)] = static_cast<char>(s.value);
        // The option count moves the presence bytes: check at the layout
        // the first bytes give, as the loader does.
        EXPECT_EQ(check_header(h, recognise(h)), s.message) << s.at;
    }
}

// The old layout is another row in Heretic's demos: its own episodes, and
// -respawn, long tics and -nomonsters as bits of player 1's presence
// byte, which any value but 0 makes present. Every other layout is read
// the same for both games.
TEST(layouts, the_old_layout_of_heretics_demos_is_a_row_of_its_own)
{
    struct row {
        std::string header;
        const char* id;
        int input, respawn, fast, nomonsters;
        bool green;
    };
    const row rows[] = {
        {std::string("\2\1\1\1\0\0\0", 7), "heretic old", 6, 0, -1, 0, true},
        {std::string("\2\5\1\x33\0\0\0", 7), "heretic old", 7, 1, -1, 1, true},
        {std::string("\2\4\1\x20\1\0\0", 7), "heretic old", 6, 1, -1, 0, true},
        {std::string("\2\1\1\x10\0\0\0", 7), "heretic old", 7, 0, -1, 0, true},
        {std::string("\2\1\1\0\1\0\0", 7), "heretic old", 6, 0, -1, 0, false},
        {header_of(109, "", 13, 1, 9), "1.x", 6, 0, 0, 0, true},
        {header_of(221, mbf_sig, 90, 7, 58, 25), "mbf21", 7, 0, 0, 0, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        const header_layout layout = recognise(r.header, game::heretic);
        EXPECT_EQ(layout.id, std::string(r.id));
        EXPECT_EQ(layout.input.bytes(), r.input);
        EXPECT_EQ(layout.long_tics(), r.input == 7);
        EXPECT_EQ(field_value(layout, r.header, field::respawn), r.respawn);
        EXPECT_EQ(field_value(layout, r.header, field::fast), r.fast);
        EXPECT_EQ(field_value(layout, r.header, field::nomonsters), r.nomonsters);
        EXPECT_EQ(player_present(layout, r.header, 0), r.green);
        EXPECT_EQ(check_header(r.header, layout), std::nullopt);
    }
    // DOOM's demos keep the old row, which refuses the flag bits.
    const std::string flagged("\2\1\1\x21\0\0\0", 7);
    EXPECT_EQ(recognise(flagged).id, std::string("old"));
    EXPECT_EQ(check_header(flagged, recognise(flagged)), "Invalid Green player indicator, offset 3 - \"33\"\n");
    // A flag is written into its own bits, the rest of the byte kept.
    std::string header = flagged;
    const header_layout heretic = recognise(header, game::heretic);
    EXPECT_EQ(set_field(heretic, header, field::nomonsters, 1), 3);
    EXPECT_EQ(header[3], '\x23');
    set_field(heretic, header, field::respawn, 0);
    EXPECT_EQ(header[3], '\x03');
}
