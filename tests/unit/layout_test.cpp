// The table of header layouts: a row is all the program needs to know of
// a layout. A made-up row, added to a table of a test's own, is read,
// checked and reported with no other code.
#include <string>

#include <gtest/gtest.h>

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

constexpr header_layout made_up = {
    "made up", {50, 59, 50, 59}, {16}, {0, 15, 14, 13, 12, no_field, 10, no_field, 3, 5}, 6, version_naming::fixed,
    "Made Up 1", false, true, {}, list_of(made_up_rules)};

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
