/*
 * Checks the verdict of check_header on 13-byte headers under the new and the old layout. Each
 * table row changes a few bytes of a header known to pass, and expect_rows compares the verdict
 * with the exact message, or with an empty optional when the header should pass. Rows with two bad
 * fields fix the order of the tests, since only the first failure is reported.
 */
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lmp/check.h"

namespace {

// A header with some bytes changed: {offset, value} pairs.
using changes = std::vector<std::pair<int, int>>;

// An empty set stands for the good header unchanged.
struct row {
    changes set;
    const char* message;  // nullptr when the header passes
};

// Valid headers: version 1.9, skill 3, E1M1, Green alone, flags off.
const std::vector<int> good13 = {109, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0};
// Seven bytes only; expect_rows fills the rest with zeros.
const std::vector<int> good7 = {2, 1, 1, 1, 0, 0, 0};

// Starts every row from a fresh copy of good, so changes do not carry over from one row to the
// next.
void expect_rows(const std::vector<int>& good, const header_layout& layout, const std::vector<row>& rows)
{
    for (const row& r : rows) {
        std::string header(good.begin(), good.end());
        // Pads the old header from 7 to 13 bytes, so both layouts are checked on a string of the
        // same length; the new header keeps its size.
        header.resize(13);
        std::string trace;
        for (const auto& [offset, value] : r.set) {
            // at() throws on an offset past 12, so a mistyped row fails instead of writing outside
            // the string. A value such as 255 turns negative where char is signed, yet the message
            // must still say 255.
            header.at(offset) = static_cast<char>(value);
            trace += " [" + std::to_string(offset) + "]=" + std::to_string(value);
        }
        SCOPED_TRACE(trace);
        const std::optional<std::string> verdict = check_header(header, layout);
        if (r.message)
            EXPECT_EQ(verdict, std::optional<std::string>(r.message));
        else
            EXPECT_EQ(verdict, std::nullopt);
    }
}

}  // namespace

// Range tests come before the tests across fields: {8, 4} with {9, 0} reports the recording
// player's range, not the lack of players. With {9, 0} and {8, 3} nobody is active, and that is
// reported before the inactive recording player. With {8, 1} and {11, 1} Green and Brown are
// present, but player 1 belongs to offset 10, which is 0.
TEST(check_header, tests_the_new_header_in_order_and_gives_the_first_failure)
{
    expect_rows(good13, new_layout(), {
        // passing: the bounds of every field, and flags of any value
        {{}, nullptr},
        {{{0, 104}, {1, 4}, {2, 4}, {3, 9}, {4, 2}}, nullptr},
        {{{1, 0}, {2, 3}, {3, 1}, {4, 1}}, nullptr},
        {{{5, 7}, {6, 2}, {7, 255}}, nullptr},
        {{{8, 3}, {9, 0}, {12, 1}}, nullptr},
        {{{9, 1}, {10, 1}, {11, 1}, {12, 1}, {8, 2}}, nullptr},
        // episode 1 holds maps up to 32, the others up to 9
        {{{3, 32}}, nullptr},
        {{{3, 10}}, nullptr},
        {{{3, 33}}, "Invalid map for episode 1, offset 3 - \"33\"\n"},
        {{{3, 0}}, "Invalid map for episode 1, offset 3 - \"0\"\n"},
        {{{2, 2}, {3, 10}}, "Invalid map for episode 2, offset 3 - \"10\"\n"},
        {{{2, 3}, {3, 32}}, "Invalid map for episode 3, offset 3 - \"32\"\n"},
        {{{2, 4}, {3, 0}}, "Invalid map for episode 4, offset 3 - \"0\"\n"},
        // each field out of range; a later bad field is not looked at
        {{{0, 5}}, "Invalid LMP version number, offset 0 - \"5\"\n"},
        {{{0, 103}}, "Invalid LMP version number, offset 0 - \"103\"\n"},
        {{{0, 110}, {1, 9}}, "Invalid LMP version number, offset 0 - \"110\"\n"},
        {{{0, 255}}, "Invalid LMP version number, offset 0 - \"255\"\n"},
        {{{1, 5}, {2, 0}}, "Invalid skill level, offset 1 - \"5\"\n"},
        {{{2, 0}, {3, 99}}, "Invalid episode, offset 2 - \"0\"\n"},
        {{{2, 5}}, "Invalid episode, offset 2 - \"5\"\n"},
        {{{4, 3}, {8, 9}}, "Invalid play mode, offset 4 - \"3\"\n"},
        {{{8, 4}, {9, 7}}, "Invalid recording player, offset 8 - \"4\"\n"},
        {{{8, 4}, {9, 0}}, "Invalid recording player, offset 8 - \"4\"\n"},
        {{{9, 2}}, "Invalid Green player indicator, offset 9 - \"2\"\n"},
        {{{10, 2}, {12, 3}}, "Invalid Indigo player indicator, offset 10 - \"2\"\n"},
        {{{11, 128}}, "Invalid Brown player indicator, offset 11 - \"128\"\n"},
        {{{12, 255}}, "Invalid Red player indicator, offset 12 - \"255\"\n"},
        {{{9, 0}, {8, 3}}, "No active player found! Offset 9, 10, 11, 12.\n"},
        {{{8, 1}, {11, 1}}, "Recording player not active, offset 8 - \"1\"\n"},
        {{{8, 3}, {9, 1}, {10, 1}, {11, 1}}, "Recording player not active, offset 8 - \"3\"\n"},
    });
}

// The fields sit at other offsets here: skill at 0, episode at 1 with a limit of 3, map at 2 with
// a limit of 9, players from 3 to 6. The map message names no episode.
TEST(check_header, tests_the_old_header_in_order)
{
    expect_rows(good7, old_layout(), {
        {{}, nullptr},
        {{{0, 4}, {1, 3}, {2, 9}}, nullptr},
        {{{0, 0}, {3, 0}, {6, 1}}, nullptr},
        {{{3, 1}, {4, 1}, {5, 1}, {6, 1}}, nullptr},
        {{{0, 5}, {1, 0}}, "Invalid skill level, offset 0 - \"5\"\n"},
        {{{1, 4}}, "Invalid episode, offset 1 - \"4\"\n"},
        {{{1, 0}}, "Invalid episode, offset 1 - \"0\"\n"},
        // the 32 maps of episode 1 are the new header's only
        {{{2, 10}}, "Invalid map, offset 2 - \"10\"\n"},
        {{{2, 32}}, "Invalid map, offset 2 - \"32\"\n"},
        {{{1, 2}, {2, 0}}, "Invalid map, offset 2 - \"0\"\n"},
        {{{3, 2}}, "Invalid Green player indicator, offset 3 - \"2\"\n"},
        {{{4, 9}, {6, 9}}, "Invalid Indigo player indicator, offset 4 - \"9\"\n"},
        {{{5, 2}, {6, 2}}, "Invalid Brown player indicator, offset 5 - \"2\"\n"},
        {{{6, 255}}, "Invalid Red player indicator, offset 6 - \"255\"\n"},
        {{{3, 0}}, "No active player found! Offset 3, 4, 5, 6.\n"},
    });
}

// The old header has no recording player: whoever is present passes.
TEST(check_header, the_old_header_has_no_recording_player_test)
{
    // The first seven bytes are the header. The 7s after it would be out of range as player
    // fields, so a test that read past offset 6 for them would show.
    const std::string red_only = {2, 1, 1, 0, 0, 0, 1, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(check_header(red_only, old_layout()), std::nullopt);
}
