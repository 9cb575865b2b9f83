// Heretic's demos of the 7-byte header under -heretic: Heretic's names,
// episodes 1 to 5, and the flag bits that Heretic's engines keep in player
// 1's presence byte (0x20 -respawn, 0x10 long tics, 0x02 -nomonsters).
// Without -heretic the same bytes are read as before.
#include "harness.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// Stores the values unchecked, so that tests can also build headers the program must refuse. By
// default Green plays alone.
header7 old_header(int skill, int episode, int map, std::array<int, 4> players = {1, 0, 0, 0})
{
    header7 h;
    h.skill = skill;
    h.episode = episode;
    h.map = map;
    h.players = players;
    return h;
}

// The header's bytes as numbers, for a failure message.
std::string numbers_of(const header7& h)
{
    std::string text;
    // Going through unsigned char prints 0x89 as 137 and not as a negative number where char is
    // signed.
    for (const char c : bytes_of(h))
        text += std::to_string(static_cast<unsigned char>(c)) + " ";
    return text;
}

// The whole output for a refused demo: the reason, which brings its own line end, then the verdict
// that names the file.
std::string rejected(const std::string& message, const std::string& name)
{
    return message + "Not a valid LMP file - \"" + name + "\"\n";
}

// Fixture for tests that list a single demo, h.lmp; tests that need other files or exit codes call
// tavorin directly.
class heretic : public temp_dir_test {
protected:
    // The report of bytes listed with -heretic, line by line.
    std::vector<std::string> report_of(const std::string& bytes, std::vector<std::string> args = {"-heretic"})
    {
        write_file(path("h.lmp"), bytes);
        // The file name goes last, after whatever options were passed; an empty list runs the
        // program without -heretic.
        args.push_back("h.lmp");
        const run_result r = tavorin(args);
        // Exit code 0 is expected for refused demos too, so a caller learns of a refusal only from
        // the returned lines. EXPECT is used because ASSERT cannot appear in a function that
        // returns a value.
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(r.err, "");
        return lines_of(r.out);
    }
};

TEST_F(heretic, a_whole_report)
{
    // 1050 tics at 35 a second last 30 seconds. The header's skill counts from 0, so 2 is shown as
    // 3. The 7-byte header has no version, play mode, -fast or recording player, so those lines
    // stay blank after the colon.
    EXPECT_EQ(report_of(demo(old_header(2, 1, 1), 1050, 6)),
              (std::vector<std::string>{
                  "LMP file      : h.lmp",
                  "LMP Version   :",
                  "Skill Level   : 3, Bringest them oneth",
                  "Episode       : 1, City of the Damned",
                  "Map           : 1, The Docks",
                  "Play Mode     :",
                  "-respawn      : No",
                  "-fast         :",
                  "-nomonsters   : No",
                  "Recorded by   :",
                  "Active Player : Green",
                  "Game Tics     : 1050",
                  "Duration      : 00:00:30",
              }));
}

// Skills, episodes and the first and last map of each episode: one name
// each, from Heretic's tables, E4 and E5 included.
TEST_F(heretic, skill_episode_and_map_names)
{
    // The numbers are header values; the strings are what must follow the label on each report
    // line.
    struct row {
        int skill, episode, map;
        const char *skill_line, *episode_line, *map_line;
    };
    const row rows[] = {
        {0, 1, 1, "1, Thou needeth a wet-nurse", "1, City of the Damned", "1, The Docks"},
        {1, 1, 8, "2, Yellowbellies-r-us", "1, City of the Damned", "8, Hell's Maw"},
        {1, 1, 9, "2, Yellowbellies-r-us", "1, City of the Damned", "9, The Graveyard"},
        {2, 2, 1, "3, Bringest them oneth", "2, Hell's Maw", "1, The Crater"},
        {3, 2, 9, "4, Thou art a smite-meister", "2, Hell's Maw", "9, The Glacier"},
        {4, 3, 1, "5, Black plague possesses thee", "3, The Dome of D'Sparil", "1, The Storehouse"},
        {4, 3, 9, "5, Black plague possesses thee", "3, The Dome of D'Sparil", "9, The Aquifer"},
        {2, 4, 1, "3, Bringest them oneth", "4, The Ossuary", "1, Catafalque"},
        {2, 4, 6, "3, Bringest them oneth", "4, The Ossuary", "6, Halls of the Apostate"},
        {2, 4, 9, "3, Bringest them oneth", "4, The Ossuary", "9, Mausoleum"},
        {2, 5, 1, "3, Bringest them oneth", "5, The Stagnant Demesne", "1, Ochre Cliffs"},
        {2, 5, 9, "3, Bringest them oneth", "5, The Stagnant Demesne", "9, Skein of D'Sparil"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE("E" + std::to_string(c.episode) + "M" + std::to_string(c.map));
        const std::vector<std::string> lines = report_of(demo(old_header(c.skill, c.episode, c.map), 2, 6));
        // ASSERT and not EXPECT: with fewer lines, the indexing below would run past the end of
        // the vector.
        ASSERT_EQ(lines.size(), 13u);
        EXPECT_EQ(lines[2], std::string("Skill Level   : ") + c.skill_line);
        EXPECT_EQ(lines[3], std::string("Episode       : ") + c.episode_line);
        EXPECT_EQ(lines[4], std::string("Map           : ") + c.map_line);
    }
}

// Player 1's byte: any combination of 0x01, 0x02, 0x10 and 0x20, and any
// value but 0 means player 1 took part. With 0x10 every input is 7 bytes.
TEST_F(heretic, flag_bits_of_player_one)
{
    // One presence byte for each player as stored, then what the report must say about it.
    // long_tics also decides the input size and the number of report lines.
    struct row {
        std::array<int, 4> players;
        const char *respawn, *nomonsters;
        bool long_tics;
        const char* active;
    };
    // 0x33 is all four bits together: 0x20 + 0x10 + 0x02 + 0x01. The rows with 0x20, 0x10 and 0x02
    // lack the 0x01 bit and still count Green as playing; only the 0x00 row leaves Green out.
    const row rows[] = {
        {{0x01, 0, 0, 0}, "No", "No", false, "Green"},
        {{0x21, 0, 0, 0}, "Yes", "No", false, "Green"},
        {{0x03, 0, 0, 0}, "No", "Yes", false, "Green"},
        {{0x11, 0, 0, 0}, "No", "No", true, "Green"},
        {{0x33, 0, 0, 1}, "Yes", "Yes", true, "Green, Red"},
        {{0x20, 1, 0, 0}, "Yes", "No", false, "Green, Indigo"},
        {{0x10, 0, 0, 0}, "No", "No", true, "Green"},
        {{0x02, 0, 1, 0}, "No", "Yes", false, "Green, Brown"},
        {{0x00, 1, 0, 0}, "No", "No", false, "Indigo"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.players[0]);
        const header7 h = old_header(2, 1, 1, c.players);
        // Counted here because demo() takes only bytes equal to 1 as players and would generate no
        // inputs for a byte such as 0x21.
        int players = 0;
        for (int p : c.players)
            players += p != 0 ? 1 : 0;
        const int input = c.long_tics ? 7 : 6;
        // For 0x33 with Red, two players with 7-byte inputs make 14 bytes a tic and 980 bytes for
        // 70 tics. A wrong input size or player count would show up as another number of tics.
        const std::vector<std::string> lines =
            report_of(bytes_of(h) + tics(70, input * players) + end_marker);
        // Long tics add a fourteenth line at the end; the other lines keep their places.
        ASSERT_EQ(lines.size(), c.long_tics ? 14u : 13u);
        EXPECT_EQ(lines[6], std::string("-respawn      : ") + c.respawn);
        EXPECT_EQ(lines[7], "-fast         :");
        EXPECT_EQ(lines[8], std::string("-nomonsters   : ") + c.nomonsters);
        EXPECT_EQ(lines[10], std::string("Active Player : ") + c.active);
        EXPECT_EQ(lines[11], "Game Tics     : 70");
        // 70 tics at 35 a second are 2 seconds.
        EXPECT_EQ(lines[12], "Duration      : 00:00:02");
        if (c.long_tics) {
            EXPECT_EQ(lines[13], "-longtics     : Yes");
        }
    }
}

// What -heretic accepts in the 7-byte header and what it refuses, beside
// the verdict of the same header without it.
TEST_F(heretic, checks_with_and_without_heretic)
{
    struct row {
        header7 h;
        const char* with;     // the message under -heretic; nullptr: accepted
        const char* without;  // the same without -heretic
    };
    // Messages used by several rows. Values are printed in decimal, so the byte 0x21 appears as
    // 33.
    const char* const e4 = "Invalid episode, offset 1 - \"4\"\n";
    const char* const flags = "Invalid Green player indicator, offset 3 - \"33\"\n";
    // Where two fields are wrong, the row also fixes which one is named: without -heretic, episode
    // 4 is reported before the 0x21 player byte, and episode 5 before map 10. The bytes 0x04, 0x41
    // and 0x89 each hold a bit outside the four accepted ones and are refused both ways.
    const row rows[] = {
        {old_header(2, 3, 9), nullptr, nullptr},
        {old_header(2, 4, 1), nullptr, e4},
        {old_header(2, 5, 9), nullptr, "Invalid episode, offset 1 - \"5\"\n"},
        {old_header(2, 4, 1, {0x21, 0, 0, 0}), nullptr, e4},
        {old_header(2, 1, 1, {0x21, 0, 0, 0}), nullptr, flags},
        {old_header(2, 0, 1), "Invalid episode, offset 1 - \"0\"\n", "Invalid episode, offset 1 - \"0\"\n"},
        {old_header(2, 6, 1), "Invalid episode, offset 1 - \"6\"\n", "Invalid episode, offset 1 - \"6\"\n"},
        {old_header(2, 5, 10), "Invalid map, offset 2 - \"10\"\n", "Invalid episode, offset 1 - \"5\"\n"},
        {old_header(2, 4, 0), "Invalid map, offset 2 - \"0\"\n", e4},
        {old_header(2, 1, 1, {0x04, 0, 0, 0}), "Invalid Green player indicator, offset 3 - \"4\"\n",
         "Invalid Green player indicator, offset 3 - \"4\"\n"},
        {old_header(2, 1, 1, {0x41, 0, 0, 0}), "Invalid Green player indicator, offset 3 - \"65\"\n",
         "Invalid Green player indicator, offset 3 - \"65\"\n"},
        {old_header(2, 1, 1, {0x89, 0, 0, 0}), "Invalid Green player indicator, offset 3 - \"137\"\n",
         "Invalid Green player indicator, offset 3 - \"137\"\n"},
        // The flag bits are player 1's alone.
        {old_header(2, 1, 1, {1, 0x21, 0, 0}), "Invalid Indigo player indicator, offset 4 - \"33\"\n",
         "Invalid Indigo player indicator, offset 4 - \"33\"\n"},
        {old_header(2, 1, 1, {0, 0, 0, 0}), "No active player found! Offset 3, 4, 5, 6.\n",
         "No active player found! Offset 3, 4, 5, 6.\n"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(numbers_of(c.h));
        // The 36 input bytes divide evenly into 4-byte and 6-byte inputs for one player, 9 and 6
        // of them, so one file serves both runs.
        const std::string bytes = bytes_of(c.h) + tics(3, 12) + end_marker;
        for (const bool with : {true, false}) {
            const char* message = with ? c.with : c.without;
            SCOPED_TRACE(with ? "-heretic" : "DOOM");
            const std::vector<std::string> lines = report_of(bytes, with ? std::vector<std::string>{"-heretic"}
                                                                         : std::vector<std::string>{});
            if (message == nullptr) {
                // No accepted row sets the long-tics bit, so an accepted demo has the plain 13
                // lines.
                EXPECT_EQ(lines.size(), 13u);
            } else {
                // The lines are joined again to compare the output as a whole, so that an extra
                // line fails the test as well.
                std::string out;
                for (const std::string& line : lines)
                    out += line + "\n";
                EXPECT_EQ(out, rejected(message, "h.lmp"));
            }
        }
    }
}

// The jobs take 7-byte inputs from a long-tic demo; -convert refuses what
// the 13-byte header cannot hold, and keeps the flags it can.
TEST_F(heretic, jobs_on_heretics_old_demos)
{
    const header7 long_tics = old_header(2, 1, 1, {0x11, 0, 0, 0});
    // 7 header bytes, 10 inputs of 7 bytes and the end marker: 78 bytes.
    const std::string in = bytes_of(long_tics) + tics(10, 7) + end_marker;
    write_file(path("in.lmp"), in);
    run_result r = tavorin({"-heretic", "-chop", "2", "in", "out"});
    ASSERT_EQ(r.code, 0) << ran(r);
    // Chopping 2 of the 10 tics leaves the header and 8 inputs, 7 + 56 = 63 bytes, before a new
    // end marker.
    EXPECT_TRUE(same_bytes(read_file(path("out.lmp")), in.substr(0, 7 + 8 * 7) + end_marker));
    r = tavorin({"-heretic", "-wait", "1", "in", "out"});
    ASSERT_EQ(r.code, 0) << ran(r);
    // The old end marker is dropped, one all-zero input of 7 bytes follows the original ones, and
    // the marker closes the file again: 85 bytes.
    EXPECT_TRUE(same_bytes(read_file(path("out.lmp")), in.substr(0, in.size() - 1) + zeros(7) + end_marker));

    const std::string refused = "LMP cannot be converted to the newer format - \"in.lmp\"\n";
    // Each demo has one reason to be refused: the first its long tics, the second episode 5.
    for (const header7& h : {long_tics, old_header(2, 5, 1)}) {
        write_file(path("in.lmp"), bytes_of(h) + tics(2, 7) + end_marker);
        // Clears any earlier result, so that the check below speaks for this run alone. In the
        // first round there is nothing to remove, and the failure is ignored.
        std::remove(path("new.lmp").c_str());
        r = tavorin({"-heretic", "-convert", "in", "new"});
        EXPECT_EQ(r.out, refused);
        EXPECT_EQ(r.code, 3);
        EXPECT_FALSE(file_exists(path("new.lmp")));
    }
    // -respawn and -nomonsters become the new header's flags; player 1
    // present, with 6-byte inputs.
    const std::string body = tics(4, 12);
    // 0x23 is present, -nomonsters and -respawn. Two players with 6-byte inputs make the 12 bytes
    // of a tic in body, which must come through unchanged.
    write_file(path("in.lmp"), bytes_of(old_header(3, 2, 5, {0x23, 1, 0, 0})) + body + end_marker);
    r = tavorin({"-heretic", "-convert", "in", "new", "1.9"});
    ASSERT_EQ(r.code, 0) << ran(r);
    // Fields not set here keep header13's defaults, the version among them, so those must agree
    // with the 1.9 asked for.
    header13 want;
    want.skill = 3;
    want.episode = 2;
    want.map = 5;
    want.respawn = 1;
    want.nomonsters = 1;
    // Green's byte loses its flag bits and becomes a plain 1.
    want.players = {1, 1, 0, 0};
    EXPECT_TRUE(same_bytes(read_file(path("new.lmp")), bytes_of(want) + body + end_marker));
}

}  // namespace
