// The listing: the information report of every matching demo, the loader's
// and the validation's messages, and the search for matching files.
#include "harness.h"
#include "lib/footer_bytes.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

// The report of a demo with the default header13 (version 1.9, skill byte
// 2, episode 1, map 1, single play, Green alone), with its last two lines.
std::string default_report(const std::string& name, const std::string& tics_line,
                           const std::string& duration)
{
    // Callers give the name in lower case, since the report shows it so. The tic and duration
    // texts are passed in as text, not worked out, so the tests state the results they expect.
    return "LMP file      : " + name + "\n"
           "LMP Version   : 1.9\n"
           "Skill Level   : 3, Hurt me plenty\n"
           "Episode       : 1, Hell on Earth / Knee-Deep in the Dead\n"
           "Map           : 1, Entryway / Hangar\n"
           "Play Mode     : Single\n"
           "-respawn      : No\n"
           "-fast         : No\n"
           "-nomonsters   : No\n"
           "Recorded by   : Green\n"
           "Active Player : Green\n"
           "Game Tics     : " + tics_line + "\n"
           "Duration      : " + duration + "\n";
}

std::string rejected(const std::string& messages, const std::string& name)
{
    // messages has to bring its own line end. It may differ from name in letter case, as the
    // message about a short file does.
    return messages + "Not a valid LMP file - \"" + name + "\"\n";
}

// The helpers share the temporary folder of the base class, where tavorin is run with names
// relative to it. Files with the same name are written over, which lets a table of rows reuse one
// name.
class listing : public temp_dir_test {
protected:
    // List one file and expect exactly this output and exit code 0.
    void expect_listing(const std::vector<std::string>& args, const std::string& out, const std::string& err = "")
    {
        // Standard output is compared whole, so extra or missing empty lines fail as well. The
        // exit code expected is 0 even when the demo is refused, because a file was found.
        run_result r = tavorin(args);
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(r.code, 0);
    }

    // A file of exactly size bytes that starts with head (sparse beyond it).
    void make_sized(const std::string& name, const std::string& head, long long size)
    {
        // truncate lengthens the file with zero bytes that take no room on disk where sparse files
        // are supported. Such a file has no end marker at its end, which the tests that use this
        // do not need.
        write_file(path(name), head);
        ASSERT_EQ(truncate(path(name).c_str(), static_cast<off_t>(size)), 0);
    }

    // A demo of 10 tics behind header is rejected with message.
    void expect_rejected(const std::string& header, const std::string& message)
    {
        SCOPED_TRACE(message);
        // The body and the end marker are in order, so the header is the one thing that can be
        // refused. The file has the same name each time and is replaced by the next row.
        write_file(path("bad.lmp"), header + tics(10, 4) + end_marker);
        expect_listing({"bad.lmp"}, rejected(message, "bad.lmp"));
    }

    void mkdir_here(const std::string& name)
    {
        // ASSERT leaves only this helper. A test whose folder could not be made is marked as
        // failed but carries on.
        ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0);
    }
};

TEST_F(listing, report_of_a_thirteen_byte_header)
{
    // The skill byte counts from 0 and the report from 1, so 3 is shown as 4. For the duration,
    // 2100 / 35.003 is 59.995, which is rounded up to 60 seconds.
    header13 h;
    h.skill = 3;
    write_file(path("demo1.lmp"), demo(h, 2100));
    expect_listing({"demo1.lmp"},
                   "LMP file      : demo1.lmp\n"
                   "LMP Version   : 1.9\n"
                   "Skill Level   : 4, Ultra-Violence\n"
                   "Episode       : 1, Hell on Earth / Knee-Deep in the Dead\n"
                   "Map           : 1, Entryway / Hangar\n"
                   "Play Mode     : Single\n"
                   "-respawn      : No\n"
                   "-fast         : No\n"
                   "-nomonsters   : No\n"
                   "Recorded by   : Green\n"
                   "Active Player : Green\n"
                   "Game Tics     : 2100\n"
                   "Duration      : 00:01:00\n");
}

TEST_F(listing, report_of_a_seven_byte_header)
{
    // Setting players[1] adds Indigo to the default Green, so a tic takes 8 bytes. The lines for
    // fields that this layout lacks are printed with no space after the colon, and 1500 tics round
    // up from 42.85 to 43 seconds.
    header7 h;
    h.skill = 2;
    h.episode = 1;
    h.map = 3;
    h.players[1] = 1;
    write_file(path("old.lmp"), demo(h, 1500));
    expect_listing({"old"},
                   "LMP file      : old.lmp\n"
                   "LMP Version   :\n"
                   "Skill Level   : 3, Hurt me plenty\n"
                   "Episode       : 1, Knee-Deep in the Dead\n"
                   "Map           : 3, Toxin Refinery\n"
                   "Play Mode     :\n"
                   "-respawn      :\n"
                   "-fast         :\n"
                   "-nomonsters   :\n"
                   "Recorded by   :\n"
                   "Active Player : Green, Indigo\n"
                   "Game Tics     : 1500\n"
                   "Duration      : 00:00:43\n");
}

// The demos of the examples folder, listed together with a pattern: those
// of the DOS versions, and today's as woof and dsda-doom record them.
TEST_F(listing, bundled_examples)
{
    // The examples are copied so that the pattern below finds these eight and nothing else. A demo
    // added to the examples folder has no effect until it is named here.
    for (const char* name : {"coop4.lmp", "demo1.lmp", "dsda.lmp", "invalid.lmp", "longtics.lmp", "mbf21.lmp",
                             "old.lmp", "partial.lmp"})
        write_file(path(name), read_file(std::string(TAVORIN_EXAMPLES_DIR) + "/" + name));
    // This is the part that demo1.lmp and partial.lmp have in common. The lines after it differ,
    // because the second file ends in the middle of a tic.
    const std::string solo_head =
        "LMP Version   : 1.9\n"
        "Skill Level   : 4, Ultra-Violence\n"
        "Episode       : 1, Hell on Earth / Knee-Deep in the Dead\n"
        "Map           : 1, Entryway / Hangar\n"
        "Play Mode     : Single\n"
        "-respawn      : No\n"
        "-fast         : No\n"
        "-nomonsters   : No\n"
        "Recorded by   : Green\n"
        "Active Player : Green\n";
    const std::string flags =
        "Play Mode     : Single\n"
        "-respawn      : No\n"
        "-fast         : No\n"
        "-nomonsters   : No\n"
        "Recorded by   : Green\n"
        "Active Player : Green\n";
    // The order is that of the file names, and the refused demo keeps its place among the reports.
    // In partial.lmp the half tic matters for the time: 2100 tics round up to 60 seconds, but
    // 2100.50 / 35.003 is just over 60 and gives 61.
    expect_listing({"*.lmp"},
                   "LMP file      : coop4.lmp\n"
                   "LMP Version   : 1.9\n"
                   "Skill Level   : 3, Hurt me plenty\n"
                   "Episode       : 3, Inferno\n"
                   "Map           : 4, House of Pain\n"
                   "Play Mode     : Cooperative\n"
                   "-respawn      : No\n"
                   "-fast         : No\n"
                   "-nomonsters   : No\n"
                   "Recorded by   : Brown\n"
                   "Active Player : Green, Indigo, Brown, Red\n"
                   "Game Tics     : 350\n"
                   "Duration      : 00:00:10\n"
                   "\n"
                   "LMP file      : demo1.lmp\n" + solo_head +
                   "Game Tics     : 2100\n"
                   "Duration      : 00:01:00\n"
                   "\n"
                   "LMP file      : dsda.lmp\n"
                   "LMP Version   : MBF21\n"
                   "Skill Level   : 4, Ultra-Violence\n"
                   "Episode       : 1, Hell on Earth / Knee-Deep in the Dead\n"
                   "Map           : 1, Entryway / Hangar\n" + flags +
                   "Game Tics     : 700\n"
                   "Duration      : 00:00:20\n"
                   "-complevel    : 21\n"
                   "-longtics     : Yes\n"
                   "DSDA format   : 2\n"
                   "Footer        : 177 bytes\n"
                   "Source port   : dsda-doom 0.25.6\n"
                   "Command line  : -iwad \"freedoom2.wad\"\n"
                   "Features      : Tachyeres pteneres\n"
                   "\n"
                   "Invalid episode, offset 2 - \"5\"\n"
                   "Not a valid LMP file - \"invalid.lmp\"\n"
                   "\n"
                   "LMP file      : longtics.lmp\n"
                   "LMP Version   : 1.91\n"
                   "Skill Level   : 3, Hurt me plenty\n"
                   "Episode       : 1, Hell on Earth / Knee-Deep in the Dead\n"
                   "Map           : 2, Underhalls / Nuclear Plant\n" + flags +
                   "Game Tics     : 1400\n"
                   "Duration      : 00:00:40\n"
                   "-longtics     : Yes\n"
                   "Footer        : 190 bytes\n"
                   "Source port   : dsda-doom 0.25.6\n"
                   "Command line  : -iwad \"freedoom2.wad\" -complevel 2\n"
                   "Features      : Tachyeres pteneres\n"
                   "\n"
                   "LMP file      : mbf21.lmp\n"
                   "LMP Version   : MBF21\n"
                   "Skill Level   : 4, Ultra-Violence\n"
                   "Episode       : 1, Hell on Earth / Knee-Deep in the Dead\n"
                   "Map           : 7, Dead Simple / Computer Station\n" + flags +
                   "Game Tics     : 1050\n"
                   "Duration      : 00:00:30\n"
                   "-complevel    : 21\n"
                   "-longtics     : Yes\n"
                   "Footer        : 34 bytes\n"
                   "Source port   : Woof 10.5.1\n"
                   "Command line  : -iwad \"freedoom2.wad\"\n"
                   "\n"
                   "LMP file      : old.lmp\n"
                   "LMP Version   :\n"
                   "Skill Level   : 3, Hurt me plenty\n"
                   "Episode       : 1, Knee-Deep in the Dead\n"
                   "Map           : 3, Toxin Refinery\n"
                   "Play Mode     :\n"
                   "-respawn      :\n"
                   "-fast         :\n"
                   "-nomonsters   :\n"
                   "Recorded by   :\n"
                   "Active Player : Green, Indigo\n"
                   "Game Tics     : 1500\n"
                   "Duration      : 00:00:43\n"
                   "\n"
                   "LMP file      : partial.lmp\n" + solo_head +
                   "Game Tics     : 2100.50 <- file missing 2 byte(s).\n"
                   "Duration      : 00:01:01\n");
}

TEST_F(listing, episode_and_map_lines)
{
    // lines holds the Episode and Map lines together, joined by a line end, as they follow each
    // other in the report.
    struct row { bool old_header; int episode, map; const char* lines; };
    // A 13-byte header does not say which game it is for. Episode 1 with a map up to 9 fits both,
    // so two names are shown; map 10 and up fit one game alone, and so do episodes 2 to 4.
    const row rows[] = {
        {false, 1, 10, "Episode       : 1, Hell on Earth\nMap           : 10, Refueling Base"},
        {false, 1, 32, "Episode       : 1, Hell on Earth\nMap           : 32, Grosse"},
        {false, 1, 9, "Episode       : 1, Hell on Earth / Knee-Deep in the Dead\n"
                      "Map           : 9, The Pit / Military Base"},
        {false, 1, 1, "Episode       : 1, Hell on Earth / Knee-Deep in the Dead\n"
                      "Map           : 1, Entryway / Hangar"},
        {false, 2, 1, "Episode       : 2, The Shores of Hell\nMap           : 1, Deimos Anomaly"},
        {false, 2, 9, "Episode       : 2, The Shores of Hell\nMap           : 9, Fortress of Mystery"},
        {false, 3, 4, "Episode       : 3, Inferno\nMap           : 4, House of Pain"},
        {false, 4, 9, "Episode       : 4, Thy Flesh Consumed\nMap           : 9, Ep4Lv9"},
        // The old layout always names the four-episode game.
        {true, 1, 1, "Episode       : 1, Knee-Deep in the Dead\nMap           : 1, Hangar"},
        {true, 2, 5, "Episode       : 2, The Shores of Hell\nMap           : 5, Command Center"},
        {true, 3, 9, "Episode       : 3, Inferno\nMap           : 9, Warrens"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(std::string(c.old_header ? "old " : "") + std::to_string(c.episode) + "/" +
                     std::to_string(c.map));
        // The generic lambda works for both header types, which have these two fields in common.
        // It changes its own copy, so each row starts from the defaults.
        auto with_episode_and_map = [&](auto h) {
            h.episode = c.episode;
            h.map = c.map;
            return demo(h, 1);
        };
        write_file(path("e.lmp"), c.old_header ? with_episode_and_map(header7{})
                                               : with_episode_and_map(header13{}));
        std::vector<std::string> lines = lines_of(tavorin({"e.lmp"}).out);
        // The lines are read by index below, and a refused demo would give two lines. The size is
        // checked before that.
        ASSERT_EQ(lines.size(), 13u);
        EXPECT_EQ(lines[3] + "\n" + lines[4], c.lines);
    }
}

TEST_F(listing, version_and_skill_lines)
{
    const char* skills[] = {"I'm too young to die", "Hey, not too rough", "Hurt me plenty",
                            "Ultra-Violence", "NIGHTMARE"};
    // The six versions and the five skills go through one loop. The last version, 109, would need
    // skill 5, so it uses skill 4 a second time.
    for (int v = 104; v <= 109; v++) {
        SCOPED_TRACE(v);
        header13 h;
        h.version = v;
        h.skill = v - 104 < 5 ? v - 104 : 4;
        write_file(path("v.lmp"), demo(h, 1));
        std::vector<std::string> lines = lines_of(tavorin({"v.lmp"}).out);
        ASSERT_EQ(lines.size(), 13u);
        // The version byte is 100 more than the minor number, so 104 is shown as 1.4 and 109 as
        // 1.9.
        EXPECT_EQ(lines[1], "LMP Version   : 1." + std::to_string(v - 100));
        EXPECT_EQ(lines[2], "Skill Level   : " + std::to_string(h.skill + 1) + ", " + skills[h.skill]);
    }
    for (int s = 0; s <= 4; s++) {
        SCOPED_TRACE("old " + std::to_string(s));
        // The old layout has no version byte, so its first byte is the skill itself. Values 0 to 4
        // there are what mark a file as an old demo.
        header7 h;
        h.skill = s;
        write_file(path("v.lmp"), demo(h, 1));
        std::vector<std::string> lines = lines_of(tavorin({"v.lmp"}).out);
        ASSERT_EQ(lines.size(), 13u);
        EXPECT_EQ(lines[2], "Skill Level   : " + std::to_string(s + 1) + ", " + skills[s]);
    }
}

TEST_F(listing, play_mode_players_and_flags)
{
    // mode, viewer and the flags are raw header bytes. The expected text covers the six lines
    // these decide, so a row reads like a piece of the report.
    struct row {
        int mode, viewer;
        std::array<int, 4> players;
        int respawn, fast, nomonsters;
        const char* lines;  // report lines 6 to 11
    };
    // "Single" and "Cooperative" share mode 0 and are told apart by the number of active players,
    // not by which one it is: Red alone is still Single. Flag bytes such as 7, 2, 255 and 128
    // check that anything but 0 is Yes.
    const row rows[] = {
        {0, 0, {1, 0, 0, 0}, 0, 0, 0,
         "Play Mode     : Single\n-respawn      : No\n-fast         : No\n-nomonsters   : No\n"
         "Recorded by   : Green\nActive Player : Green"},
        {0, 1, {1, 1, 0, 0}, 7, 0, 0,
         "Play Mode     : Cooperative\n-respawn      : Yes\n-fast         : No\n"
         "-nomonsters   : No\nRecorded by   : Indigo\nActive Player : Green, Indigo"},
        {1, 3, {0, 0, 0, 1}, 0, 2, 0,
         "Play Mode     : Original DeathMatch\n-respawn      : No\n-fast         : Yes\n"
         "-nomonsters   : No\nRecorded by   : Red\nActive Player : Red"},
        {2, 2, {1, 1, 1, 1}, 0, 0, 255,
         "Play Mode     : DeathMatch 2.0\n-respawn      : No\n-fast         : No\n"
         "-nomonsters   : Yes\nRecorded by   : Brown\nActive Player : Green, Indigo, Brown, Red"},
        {0, 2, {0, 1, 1, 0}, 1, 1, 1,
         "Play Mode     : Cooperative\n-respawn      : Yes\n-fast         : Yes\n"
         "-nomonsters   : Yes\nRecorded by   : Brown\nActive Player : Indigo, Brown"},
        {0, 3, {0, 0, 0, 1}, 128, 0, 0,
         "Play Mode     : Single\n-respawn      : Yes\n-fast         : No\n-nomonsters   : No\n"
         "Recorded by   : Red\nActive Player : Red"},
        {0, 0, {1, 0, 1, 1}, 0, 0, 0,
         "Play Mode     : Cooperative\n-respawn      : No\n-fast         : No\n-nomonsters   : No\n"
         "Recorded by   : Green\nActive Player : Green, Brown, Red"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.lines);
        header13 h;
        h.mode = c.mode;
        h.viewer = c.viewer;
        h.respawn = c.respawn;
        h.fast = c.fast;
        h.nomonsters = c.nomonsters;
        h.players = c.players;
        write_file(path("p.lmp"), demo(h, 3));
        run_result r = tavorin({"p.lmp"});
        std::vector<std::string> lines = lines_of(r.out);
        ASSERT_EQ(lines.size(), 13u) << r.out;
        std::string got;
        for (int i = 5; i <= 10; i++)
            got += lines[i] + (i < 10 ? "\n" : "");
        EXPECT_EQ(got, c.lines);
        // All rows have three tics, though the size of a tic changes with the number of players.
        // The count is right only if the active players were counted right.
        EXPECT_EQ(lines[11], "Game Tics     : 3");
    }
}

// The tic count is (file size - header - end marker) / tic bytes; a partial
// last tic shows two decimals (half to even of the binary value) and the
// bytes it lacks.
TEST_F(listing, game_tics_and_missing_bytes)
{
    struct row {
        bool old_header;
        int players;   // the first n players are present
        int body;      // bytes between header and end marker; -1: header only
        bool heretic;
        const char* tics_line;
        const char* duration;
    };
    // A tic of one player is 4 bytes, so 402 bytes are 100.50 tics and 2 are missing. With two
    // players 801 / 8 is 100.125 and 803 / 8 is 100.375, both exact ties, which give 100.12 and
    // 100.38. A bare header lacks even its end marker: the count is -1 / 4, or -0.25, and 4 + 1 =
    // 5 bytes are missing.
    const row rows[] = {
        {false, 1, 400, false, "100", "00:00:03"},
        {false, 1, 402, false, "100.50 <- file missing 2 byte(s).", "00:00:03"},
        {false, 1, 8402, false, "2100.50 <- file missing 2 byte(s).", "00:01:01"},
        {false, 2, 801, false, "100.12 <- file missing 7 byte(s).", "00:00:03"},
        {false, 2, 802, false, "100.25 <- file missing 6 byte(s).", "00:00:03"},
        {false, 2, 803, false, "100.38 <- file missing 5 byte(s).", "00:00:03"},
        {false, 3, 1, false, "0.08 <- file missing 11 byte(s).", "00:00:01"},
        {false, 4, 17, false, "1.06 <- file missing 15 byte(s).", "00:00:01"},
        {false, 1, 0, false, "0", "00:00:00"},
        {false, 1, -1, false, "-0.25 <- file missing 5 byte(s).", "00:00:01"},
        {false, 2, -1, false, "-0.12 <- file missing 9 byte(s).", "00:00:01"},
        {true, 1, -1, false, "-0.25 <- file missing 5 byte(s).", "00:00:01"},
        {true, 2, 12000, false, "1500", "00:00:43"},
        {true, 1, 5, false, "1.25 <- file missing 3 byte(s).", "00:00:01"},
        // Heretic: 6 bytes per player.
        {false, 1, 24, true, "4", "00:00:01"},
        {false, 1, 26, true, "4.33 <- file missing 4 byte(s).", "00:00:01"},
        {false, 4, 48, true, "2", "00:00:01"},
        {false, 4, -1, true, "-0.04 <- file missing 25 byte(s).", "00:00:01"},
        {true, 2, 1260, true, "105", "00:00:03"},
        {true, 1, 7, true, "1.17 <- file missing 5 byte(s).", "00:00:01"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(std::string(c.old_header ? "old " : "") + std::to_string(c.players) + " players, " +
                     std::to_string(c.body) + " bytes" + (c.heretic ? ", heretic" : ""));
        // The header of either layout with the first c.players present.
        auto header = [&](auto h) {
            // The comparison gives 1 for the first c.players slots and 0 for the rest, which
            // replaces the default of Green alone.
            for (std::size_t p = 0; p < 4; p++)
                h.players[p] = static_cast<int>(p) < c.players;
            return bytes_of(h);
        };
        std::string bytes = c.old_header ? header(header7{}) : header(header13{});
        // A body of -1 leaves out the end marker too, while a body of 0 writes the marker alone.
        // These are the rows with "-0.25" and "0".
        if (c.body >= 0)
            bytes += tics(1, c.body) + end_marker;
        write_file(path("t.lmp"), bytes);
        std::vector<std::string> args = {"t.lmp"};
        // The same bytes count differently with the option, since a player's input is then 6
        // bytes: 26 bytes are 4.33 tics with 4 missing, not 6.50.
        if (c.heretic)
            args.push_back("-heretic");
        std::vector<std::string> lines = lines_of(tavorin(args).out);
        ASSERT_EQ(lines.size(), 13u);
        EXPECT_EQ(lines[11], std::string("Game Tics     : ") + c.tics_line);
        EXPECT_EQ(lines[12], std::string("Duration      : ") + c.duration);
    }
}

// -heretic counts wherever it stands on the line.
TEST_F(listing, heretic_before_or_after_the_name)
{
    // The 60 tics of 6 bytes make a body of 360 bytes. With -heretic that is 60 tics again, and
    // without it 360 / 4 = 90, so the report shows whether the option was seen.
    write_file(path("h.lmp"), demo(header13{}, 60, 6));
    const std::string six = default_report("h.lmp", "60", "00:00:02");
    expect_listing({"-heretic", "h.lmp"}, six);
    expect_listing({"h.lmp", "/heretic"}, six);
    expect_listing({"h.lmp"}, default_report("h.lmp", "90", "00:00:03"));
}

// Durations: tics / 35.003 rounded up to whole seconds, hours growing past
// two digits. The loader counts tics from the file size alone, so the files
// hold a header and are sized with truncate.
TEST_F(listing, durations)
{
    struct row { long long tics; const char* duration; };
    // The pairs stand on both sides of a whole second. 35003 tics are exactly 1000 seconds,
    // 00:16:40, and one tic more gives 00:16:41. In the same way 126010 tics stay just under 3600
    // seconds and 126011 go over.
    const row rows[] = {
        {0, "00:00:00"}, {1, "00:00:01"}, {35, "00:00:01"}, {36, "00:00:02"},
        {35003, "00:16:40"}, {35004, "00:16:41"}, {126010, "01:00:00"}, {126011, "01:00:01"},
        {1146943, "09:06:07"}, {1146944, "09:06:08"}, {1260100, "10:00:00"},
        {15499320, "123:00:00"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.tics);
        // The 14 bytes are the 13 of the header and one end marker, and each tic of the single
        // player adds 4. For 36 tics the file is 158 bytes long.
        make_sized("d.lmp", bytes_of(header13{}), 14 + 4 * c.tics);
        expect_listing({"d.lmp"}, default_report("d.lmp", std::to_string(c.tics), c.duration));
    }
}

// A long duration text leaves nothing behind in the next report.
TEST_F(listing, each_report_has_its_own_duration)
{
    // The hours of the first demo have three digits and those of the second two. The pair is
    // listed in one run, because text left over from the longer one could show only there.
    make_sized("a.lmp", bytes_of(header13{}), 14 + 4 * 15499320LL);
    make_sized("b.lmp", bytes_of(header13{}), 14 + 4 * 36);
    expect_listing({"*.lmp"}, default_report("a.lmp", "15499320", "123:00:00") + "\n" +
                                  default_report("b.lmp", "36", "00:00:02"));
}

// Sizes past 2 GiB and 4 GiB (sparse files) count in 64 bits.
TEST_F(listing, huge_files)
{
    struct row { long long size; const char* tics_line; const char* duration; };
    // The last size is 2^32 + 15. Less 14 bytes that is 4294967297, which at 4 a tic is
    // 1073741824.25 with 3 bytes missing; cut to 32 bits the file would seem to be 15 bytes long.
    // The first size is past the range of a signed 32-bit number.
    const row rows[] = {
        {2400000014LL, "600000000", "4761:29:48"},
        {4400000014LL, "1100000000", "8729:24:38"},
        {(1LL << 32) + 15, "1073741824.25 <- file missing 3 byte(s).", "8521:01:49"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.size);
        make_sized("big.lmp", bytes_of(header13{}), c.size);
        expect_listing({"big.lmp"}, default_report("big.lmp", c.tics_line, c.duration));
    }
}

TEST_F(listing, validation_of_thirteen_byte_headers)
{
    struct row {
        int version, skill, episode, map, mode, viewer;
        std::array<int, 4> players;
        const char* message;
    };
    // Several rows have more than one fault and so fix the order of the checks: version, skill,
    // episode, map, mode, recording player, then the players from Green to Red. In the row with
    // version 104 and skill 255 everything after is wrong as well, and only the skill is reported.
    // Whether the recording player is active comes last, after the check that anybody is.
    const row rows[] = {
        {5, 2, 1, 1, 0, 0, {1, 0, 0, 0}, "Invalid LMP version number, offset 0 - \"5\"\n"},
        {103, 2, 1, 1, 0, 0, {1, 0, 0, 0}, "Invalid LMP version number, offset 0 - \"103\"\n"},
        {110, 9, 1, 1, 0, 0, {1, 0, 0, 0}, "Invalid LMP version number, offset 0 - \"110\"\n"},
        {255, 2, 1, 1, 0, 0, {1, 0, 0, 0}, "Invalid LMP version number, offset 0 - \"255\"\n"},
        {109, 5, 1, 1, 0, 0, {1, 0, 0, 0}, "Invalid skill level, offset 1 - \"5\"\n"},
        {104, 255, 0, 0, 9, 9, {9, 9, 9, 9}, "Invalid skill level, offset 1 - \"255\"\n"},
        {109, 2, 0, 0, 0, 0, {1, 0, 0, 0}, "Invalid episode, offset 2 - \"0\"\n"},
        {109, 2, 5, 99, 0, 0, {1, 0, 0, 0}, "Invalid episode, offset 2 - \"5\"\n"},
        {109, 2, 1, 33, 0, 0, {1, 0, 0, 0}, "Invalid map for episode 1, offset 3 - \"33\"\n"},
        {109, 2, 2, 10, 0, 0, {1, 0, 0, 0}, "Invalid map for episode 2, offset 3 - \"10\"\n"},
        {109, 2, 4, 0, 0, 0, {1, 0, 0, 0}, "Invalid map for episode 4, offset 3 - \"0\"\n"},
        {109, 2, 1, 0, 0, 0, {1, 0, 0, 0}, "Invalid map for episode 1, offset 3 - \"0\"\n"},
        {109, 2, 3, 200, 7, 7, {7, 7, 7, 7}, "Invalid map for episode 3, offset 3 - \"200\"\n"},
        {109, 2, 1, 1, 3, 0, {1, 0, 0, 0}, "Invalid play mode, offset 4 - \"3\"\n"},
        {109, 2, 1, 1, 0, 4, {2, 2, 2, 2}, "Invalid recording player, offset 8 - \"4\"\n"},
        {109, 2, 1, 1, 0, 0, {5, 0, 0, 0}, "Invalid Green player indicator, offset 9 - \"5\"\n"},
        {109, 2, 1, 1, 0, 0, {1, 2, 0, 0}, "Invalid Indigo player indicator, offset 10 - \"2\"\n"},
        {109, 2, 1, 1, 0, 0, {1, 2, 1, 3}, "Invalid Indigo player indicator, offset 10 - \"2\"\n"},
        {109, 2, 1, 1, 0, 0, {1, 0, 2, 0}, "Invalid Brown player indicator, offset 11 - \"2\"\n"},
        {109, 2, 1, 1, 0, 0, {1, 0, 0, 255}, "Invalid Red player indicator, offset 12 - \"255\"\n"},
        {109, 2, 1, 1, 0, 3, {0, 0, 0, 0}, "No active player found! Offset 9, 10, 11, 12.\n"},
        {109, 2, 1, 1, 0, 0, {0, 0, 0, 0}, "No active player found! Offset 9, 10, 11, 12.\n"},
        {109, 2, 1, 1, 0, 1, {1, 0, 0, 0}, "Recording player not active, offset 8 - \"1\"\n"},
        {109, 2, 1, 1, 0, 3, {1, 1, 1, 0}, "Recording player not active, offset 8 - \"3\"\n"},
        {109, 2, 1, 1, 0, 0, {0, 1, 1, 1}, "Recording player not active, offset 8 - \"0\"\n"},
    };
    for (const row& c : rows) {
        // A new header for each row brings back the defaults, so the three flag bytes, which the
        // rows do not hold, stay at their default.
        header13 h;
        h.version = c.version;
        h.skill = c.skill;
        h.episode = c.episode;
        h.map = c.map;
        h.mode = c.mode;
        h.viewer = c.viewer;
        h.players = c.players;
        expect_rejected(bytes_of(h), c.message);
    }
}

TEST_F(listing, validation_of_seven_byte_headers)
{
    struct row {
        int skill, episode, map;
        std::array<int, 4> players;
        const char* message;
    };
    // The offsets are smaller than in the longer header because there is no version, mode or
    // recording player. No row has a bad skill: a first byte above 4 is not read as an old demo at
    // all, and byte 5 is reported as a bad version. The row with episode 4 and map 10 shows that
    // the episode is checked first.
    const row rows[] = {
        {2, 4, 1, {1, 0, 0, 0}, "Invalid episode, offset 1 - \"4\"\n"},
        {2, 0, 1, {1, 0, 0, 0}, "Invalid episode, offset 1 - \"0\"\n"},
        {2, 4, 10, {1, 0, 0, 0}, "Invalid episode, offset 1 - \"4\"\n"},
        {0, 1, 10, {1, 0, 0, 0}, "Invalid map, offset 2 - \"10\"\n"},
        {4, 3, 0, {1, 0, 0, 0}, "Invalid map, offset 2 - \"0\"\n"},
        {2, 1, 1, {2, 0, 0, 0}, "Invalid Green player indicator, offset 3 - \"2\"\n"},
        {2, 1, 1, {0, 3, 0, 4}, "Invalid Indigo player indicator, offset 4 - \"3\"\n"},
        {2, 1, 1, {1, 1, 128, 0}, "Invalid Brown player indicator, offset 5 - \"128\"\n"},
        {2, 1, 1, {1, 0, 0, 9}, "Invalid Red player indicator, offset 6 - \"9\"\n"},
        {2, 1, 1, {0, 0, 0, 0}, "No active player found! Offset 3, 4, 5, 6.\n"},
    };
    for (const row& c : rows) {
        // There is no viewer to set, so an old demo with Red alone would pass, while the longer
        // header needs its recording player to be active.
        header7 h;
        h.skill = c.skill;
        h.episode = c.episode;
        h.map = c.map;
        h.players = c.players;
        expect_rejected(bytes_of(h), c.message);
    }
}

// Bytes that the validation does not look at, and the bounds it accepts.
TEST_F(listing, headers_at_the_edges_of_the_accepted_ranges)
{
    // Each field is at the end of its range: the lowest version, the highest skill, map and mode,
    // and the last player slot. The flag bytes are large values to show that they are not limited
    // to 0 and 1.
    header13 h;
    h.version = 104;
    h.skill = 4;
    h.episode = 1;
    h.map = 32;
    h.mode = 2;
    h.respawn = 2;
    h.fast = 255;
    h.nomonsters = 128;
    h.viewer = 3;
    // Green is present by default and must be cleared, or the tic would be 8 bytes long and the
    // last player line would name two players.
    h.players[0] = 0;
    h.players[3] = 1;
    write_file(path("edge.lmp"), demo(h, 35));
    expect_listing({"edge.lmp"},
                   "LMP file      : edge.lmp\n"
                   "LMP Version   : 1.4\n"
                   "Skill Level   : 5, NIGHTMARE\n"
                   "Episode       : 1, Hell on Earth\n"
                   "Map           : 32, Grosse\n"
                   "Play Mode     : DeathMatch 2.0\n"
                   "-respawn      : Yes\n"
                   "-fast         : Yes\n"
                   "-nomonsters   : Yes\n"
                   "Recorded by   : Red\n"
                   "Active Player : Red\n"
                   "Game Tics     : 35\n"
                   "Duration      : 00:00:01\n");
    // The old layout's highest skill, episode and map together. A player other than Green is
    // chosen here too, so nothing depends on the first slot being taken.
    header7 o;
    o.skill = 4;
    o.episode = 3;
    o.map = 9;
    o.players[0] = 0;
    o.players[2] = 1;
    write_file(path("edge.lmp"), demo(o, 35));
    std::vector<std::string> lines = lines_of(tavorin({"edge.lmp"}).out);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[10], "Active Player : Brown");
}

// The short-file message names the file as the directory holds it; the
// closing line uses the lower-cased name.
TEST_F(listing, files_too_short_for_their_header)
{
    struct row { std::string bytes; int needed; };
    // The first byte decides the size that is needed: 0 to 4 call for 7 bytes, anything else for
    // 13, and so does an empty file. The lengths are given to std::string because the bytes hold
    // zeros, at which a plain literal would end. Each text is below its limit, the longest by a
    // single byte.
    const row rows[] = {
        {"", 13},
        {std::string("\x03\x01\x01\x01\x00", 5), 7},
        {std::string("\x04\x01\x01\x01\x00\x00", 6), 7},
        {std::string(1, '\0'), 7},
        {std::string(1, '\x05'), 13},
        {bytes_of(header13{}).substr(0, 12), 13},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.bytes.size());
        write_file(path("Short.LMP"), c.bytes);
        // The two lines differ in letter case on purpose, so the name is written out twice here
        // and not passed through one helper.
        expect_listing({"Short.LMP"},
                       rejected("File must have at least " + std::to_string(c.needed) +
                                    " bytes - \"Short.LMP\"\n",
                                "short.lmp"));
    }
}

// Several matches: one empty line between reports and messages, none before
// the first or after the last.
TEST_F(listing, blank_lines_between_reports)
{
    // The four files are a good demo, one refused for its header, an empty one and an old one.
    // Every kind of output thus has another kind as its neighbour.
    header13 bad;
    bad.episode = 5;
    write_file(path("a.lmp"), demo(header13{}, 35));
    write_file(path("b.lmp"), demo(bad, 35));
    write_file(path("c.lmp"), "");
    header7 old;
    write_file(path("d.lmp"), demo(old, 70));
    // The empty lines are put between the parts by hand, and none follows the last. A refused demo
    // counts as one block, with no empty line between its two lines.
    expect_listing({"*.lmp"},
                   default_report("a.lmp", "35", "00:00:01") + "\n" +
                       rejected("Invalid episode, offset 2 - \"5\"\n", "b.lmp") + "\n" +
                       rejected("File must have at least 13 bytes - \"c.lmp\"\n", "c.lmp") + "\n" +
                       "LMP file      : d.lmp\n"
                       "LMP Version   :\n"
                       "Skill Level   : 3, Hurt me plenty\n"
                       "Episode       : 1, Knee-Deep in the Dead\n"
                       "Map           : 1, Hangar\n"
                       "Play Mode     :\n"
                       "-respawn      :\n"
                       "-fast         :\n"
                       "-nomonsters   :\n"
                       "Recorded by   :\n"
                       "Active Player : Green\n"
                       "Game Tics     : 70\n"
                       "Duration      : 00:00:02\n");
}

// Many demos are read side by side; the reports still come in the order of
// the names, each as it reads alone, one empty line between them.
TEST_F(listing, a_large_folder_lists_as_its_demos_do_one_by_one)
{
    header13 bad;
    bad.episode = 5;
    header7 old;
    header13 four;
    four.players = {1, 1, 1, 1};
    // The kinds differ in size and in whether they are accepted, so the work on each takes a
    // different time. An order that depended on which demo is finished first would show up in the
    // output.
    const std::string kinds[] = {demo(header13{}, 35), demo(bad, 35), "", demo(old, 70),
                                 demo(four, 1000), demo(header13{}, 20) + testlib::dsda_footer};
    std::vector<std::string> names;
    for (int i = 0; i < 250; i++) {
        // Counting from 1000 gives all names four digits, d1000 to d1249, so the byte order of the
        // names is the order in which they are made.
        names.push_back("d" + std::to_string(1000 + i) + ".lmp");
        // Neighbouring files are of different kinds, and up to two extra bytes of 1 follow the
        // content. The empty kind becomes a file of one byte in some cases, which is short in
        // another way.
        write_file(path(names.back()), kinds[(i * 7) % 6] + std::string(static_cast<std::size_t>(i % 3), '\x01'));
    }
    std::string expected;
    for (const std::string& name : names) {
        // The expected text comes from the program itself, one demo at a time. This test therefore
        // checks the joining and the order, and leaves the content of the reports to the others.
        run_result alone = tavorin({name});
        ASSERT_EQ(alone.code, 0) << name;
        expected += (expected.empty() ? "" : "\n") + alone.out;
    }
    expect_listing({"*.lmp"}, expected);
}

TEST_F(listing, every_match_rejected_still_ends_with_zero)
{
    write_file(path("x.lmp"), "");
    // Byte 0x6d is 109, the number of version 1.9, so the first byte passes. The second is read as
    // the skill, and 109 is refused there.
    write_file(path("y.lmp"), std::string(13, '\x6d'));
    expect_listing({"*"},
                   rejected("File must have at least 13 bytes - \"x.lmp\"\n", "x.lmp") + "\n" +
                       rejected("Invalid skill level, offset 1 - \"109\"\n", "y.lmp"));
}

TEST_F(listing, no_match_is_file_not_found)
{
    write_file(path("a.txt"), demo(header13{}, 1));
    // The folder has a name that the pattern would match. It is asked for with and without its
    // extension, and both must be reported as not found.
    mkdir_here("dir.lmp");
    struct row { std::string arg, shown; };
    // The name shown is the one searched for, with .lmp added when no extension was given. So "a"
    // does not find a.txt, and an empty argument turns into ".lmp". Missing folders get the same
    // message as missing files.
    const row rows[] = {
        {"nothing", "nothing.lmp"}, {"*.xyz", "*.xyz"}, {"a", "a.lmp"},
        {"dir.lmp", "dir.lmp"}, {"dir", "dir.lmp"}, {"nosuchdir/*.lmp", "nosuchdir/*.lmp"},
        {"", ".lmp"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.arg);
        run_result r = tavorin({c.arg});
        EXPECT_EQ(r.out, "File not found - \"" + c.shown + "\"\n");
        EXPECT_EQ(r.code, 1);
    }
}

// A match that cannot be opened. Root opens files without read permission,
// so as root a symbolic link to a write-only kernel attribute stands in for
// it (reading such a file is refused to everyone).
class unopenable : public listing {
protected:
    // Added on purpose: the system's reason follows on standard error.
    static std::string reason(const std::string& name) { return name + ": " + std::strerror(EACCES) + "\n"; }

    void make_unopenable(const std::string& name)
    {
        // The qualifier is needed, as the method's own name hides the function of the library. The
        // answer is empty on success and otherwise the reason to skip.
        const std::string cannot = testlib::make_unopenable(path(name), demo(header13{}, 1));
        if (!cannot.empty())
            GTEST_SKIP() << cannot;
        if (tavorin({name}).code == 1)
            GTEST_SKIP() << "running as root, and the search does not follow a symbolic link "
                            "to the unreadable stand-in";
    }
};

TEST_F(unopenable, reported_and_skipped)
{
    make_unopenable("B.LMP");
    // GTEST_SKIP and ASSERT leave only the helper they stand in. The test has to ask for both
    // results itself, or it would go on without its file.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The message on standard output has the name in lower case, while the reason on standard
    // error has it as the folder holds it. The run still ends with 0.
    expect_listing({"B.LMP"}, "Cannot open LMP file - \"b.lmp\"\n", reason("B.LMP"));
}

TEST_F(unopenable, first_match_has_no_empty_line_after_it)
{
    make_unopenable("a.lmp");
    if (IsSkipped() || HasFatalFailure())
        return;
    write_file(path("b.lmp"), demo(header13{}, 35));
    // The unopenable demo gets no empty line after it, unlike a refused one. A report that follows
    // as the first real block starts directly below the message.
    expect_listing({"*.lmp"},
                   "Cannot open LMP file - \"a.lmp\"\n" + default_report("b.lmp", "35", "00:00:01"), reason("a.lmp"));
}

TEST_F(unopenable, middle_match_follows_the_report_directly)
{
    make_unopenable("b.lmp");
    if (IsSkipped() || HasFatalFailure())
        return;
    write_file(path("a.lmp"), demo(header13{}, 35));
    write_file(path("c.lmp"), demo(header13{}, 36));
    // The message stands straight after the first report, with no empty line before it. The empty
    // line comes afterwards, in front of the next report.
    expect_listing({"*.lmp"}, default_report("a.lmp", "35", "00:00:01") +
                                  "Cannot open LMP file - \"b.lmp\"\n" + "\n" +
                                  default_report("c.lmp", "36", "00:00:02"),
                   reason("b.lmp"));
}

// Lists the "LMP file" names of a run, in order.
std::vector<std::string> listed_names(const run_result& r)
{
    std::vector<std::string> names;
    for (const std::string& line : lines_of(r.out))
        if (line.rfind("LMP file      : ", 0) == 0)
            names.push_back(line.substr(16));
    return names;
}

using names = std::vector<std::string>;

// '*' and '?' ignore letter case; matches come in the byte order of the
// names as the directory holds them, shown lower-cased.
TEST_F(listing, wildcards_ignore_case_and_sort_by_byte_order)
{
    // Two names begin with a capital and a small B, and others have capitals in their extension.
    // That separates the order of the bytes, capitals before "_" and "_" before small letters,
    // from an order that ignores case.
    for (const char* name : {"b.lmp", "B2.lmp", "a.lmp", "_.lmp", "Z.lmp", "Cc.Lmp", "ab.LMP",
                             "d.txt", "e.lmpx"})
        write_file(path(name), demo(header13{}, 1));
    struct row { std::string pattern; names expected; };
    // A pattern without a dot gets .lmp, so "*" finds what "*.lmp" does and "b*" leaves out other
    // extensions. "*.lmp*" already has a dot and also finds e.lmpx. In "?B*" the mark stands for
    // exactly one character, so only ab.lmp fits and not b.lmp.
    const row rows[] = {
        {"*.lmp", {"b2.lmp", "cc.lmp", "z.lmp", "_.lmp", "a.lmp", "ab.lmp", "b.lmp"}},
        {"*.LMP", {"b2.lmp", "cc.lmp", "z.lmp", "_.lmp", "a.lmp", "ab.lmp", "b.lmp"}},
        {"*", {"b2.lmp", "cc.lmp", "z.lmp", "_.lmp", "a.lmp", "ab.lmp", "b.lmp"}},
        {"?.lmp", {"z.lmp", "_.lmp", "a.lmp", "b.lmp"}},
        {"c?.lMp", {"cc.lmp"}},
        {"?B*", {"ab.lmp"}},
        {"*.l?p", {"b2.lmp", "cc.lmp", "z.lmp", "_.lmp", "a.lmp", "ab.lmp", "b.lmp"}},
        {"*.lmp*", {"b2.lmp", "cc.lmp", "z.lmp", "_.lmp", "a.lmp", "ab.lmp", "b.lmp", "e.lmpx"}},
        {"*.*", {"b2.lmp", "cc.lmp", "z.lmp", "_.lmp", "a.lmp", "ab.lmp", "b.lmp", "d.txt", "e.lmpx"}},
        {"b*", {"b2.lmp", "b.lmp"}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.pattern);
        run_result r = tavorin({c.pattern});
        // The names are shown in lower case but sorted as stored: B2.lmp appears as b2.lmp, yet
        // stands before a.lmp. The expected lists look unsorted for that reason.
        EXPECT_EQ(listed_names(r), c.expected);
        EXPECT_EQ(r.code, 0);
    }
}

// A final ".*" also matches a name without a dot.
TEST_F(listing, final_dot_star_matches_names_without_a_dot)
{
    for (const char* name : {"noext", "x.lmp", "y.txt", "Readme"})
        write_file(path(name), demo(header13{}, 1));
    struct row { std::string pattern; names expected; };
    // A bare "*" is the contrast to "*.*": it becomes "*.lmp", which needs the dot, so noext and
    // Readme are not found. With "noext.*" the dot and the star together may stand for nothing.
    const row rows[] = {
        {"*.*", {"readme", "noext", "x.lmp", "y.txt"}},
        {"noext.*", {"noext"}},
        {"n*.*", {"noext"}},
        {"x.*", {"x.lmp"}},
        {"README.*", {"readme"}},
        {"*", {"x.lmp"}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.pattern);
        run_result r = tavorin({c.pattern});
        EXPECT_EQ(listed_names(r), c.expected);
        EXPECT_EQ(r.code, c.expected.empty() ? 1 : 0);
    }
}

// Names beginning with '.' match only a pattern whose last part begins with
// '.'. Wine marks such files hidden, and on Windows a hidden file never
// matches: there none of them is found.
TEST_F(listing, hidden_files)
{
    write_file(path(".h.lmp"), demo(header13{}, 1));
    write_file(path("v.lmp"), demo(header13{}, 2));
    mkdir_here("sub");
    write_file(path("sub/.s.lmp"), demo(header13{}, 3));
    struct row { std::string pattern; names expected; };
    const row rows[] = {
        {"*.lmp", {"v.lmp"}},
        {"*", {"v.lmp"}},
        {"?h.lmp", {}},
        {"*h.lmp", {}},
        {".h*", {".h.lmp"}},
        {".*.lmp", {".h.lmp"}},
        {".h.lmp", {".h.lmp"}},
        {".H.LMP", {".h.lmp"}},
        {"sub/*", {}},
        {"sub/.*", {".s.lmp"}},
        {"./*.lmp", {"v.lmp"}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.pattern);
        names expected = c.expected;
        // The dot names are taken out of the expected list instead of skipping the test, so the
        // other rows are still checked. A row left empty this way must then end with code 1.
        if (on_windows())
            expected.erase(std::remove_if(expected.begin(), expected.end(),
                                          [](const std::string& n) { return n[0] == '.'; }),
                           expected.end());
        run_result r = tavorin({c.pattern});
        EXPECT_EQ(listed_names(r), expected);
        EXPECT_EQ(r.code, expected.empty() ? 1 : 0);
    }
}

// Only regular files match: folders never, and a FIFO is never even opened
// (a writer thread would find a reader on it and feed it a demo). Windows
// has no FIFOs: wine shows one as a file, which the host opens, asking for
// its attributes only, to leave it out.
TEST_F(listing, only_regular_files_match)
{
    write_file(path("a.lmp"), demo(header13{}, 35));
    mkdir_here("d.lmp");
    run_result folder = tavorin({"d.lmp"});
    EXPECT_EQ(folder.out, "File not found - \"d.lmp\"\n");
    EXPECT_EQ(folder.code, 1);

    ASSERT_EQ(mkfifo(path("f.lmp").c_str(), 0644), 0);
    // Both flags are shared with the writer thread and so are atomic. done tells it to stop, and
    // opened tells the test that somebody had the FIFO open for reading.
    std::atomic<bool> done{false}, opened{false};
    std::string fifo = path("f.lmp");
    // Opening a FIFO to read waits until a writer comes. The thread plays that writer, so that a
    // program that does open the FIFO is let go and fails the test instead of hanging it.
    std::thread writer([&] {
        // A reader that is gone again before the write (the Windows host
        // opens the FIFO and closes it) gives EPIPE here, not a SIGPIPE that
        // would end the test.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        while (!done) {
            // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody reads it. A
            // valid descriptor is therefore proof of a reader, and the loop can go on trying
            // without getting stuck.
            int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                // The reader is given a whole demo and then the end of the file, so it can finish
                // and print a report. The result of the write does not matter, since the open has
                // already been noted.
                std::string bytes = demo(header13{}, 1);
                ssize_t n = write(fd, bytes.data(), bytes.size());
                (void)n;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    run_result all = tavorin({"*.lmp"});
    run_result fifo_alone = tavorin({"f.lmp"});
    // The thread is stopped only after both runs, the one with the pattern and the one with the
    // plain name. It is joined before opened is read, and before any check could leave the
    // function with the thread still running.
    done = true;
    writer.join();
    if (!on_windows()) {
        EXPECT_FALSE(opened) << "the FIFO was opened";
    }
    EXPECT_EQ(all.out, default_report("a.lmp", "35", "00:00:01"));
    EXPECT_EQ(all.code, 0);
    EXPECT_EQ(fifo_alone.out, "File not found - \"f.lmp\"\n");
    EXPECT_EQ(fifo_alone.code, 1);
}

// A name without wildcards finds the file whatever its letter case; the
// directory part is kept and the found name is shown lower-cased.
TEST_F(listing, plain_names_and_directory_parts)
{
    write_file(path("Demo.LMP"), demo(header13{}, 1));
    mkdir_here("Sub");
    write_file(path("Sub/Inner.Lmp"), demo(header13{}, 2));
    write_file(path("Sub/other.txt"), demo(header13{}, 3));
    struct row { std::string arg; std::string shown; int tics; };
    const row rows[] = {
        {"demo.lmp", "demo.lmp", 1}, {"DEMO", "demo.lmp", 1}, {"dEmO.lMp", "demo.lmp", 1},
        {"Demo.LMP", "demo.lmp", 1}, {"Sub/inner", "inner.lmp", 2}, {"Sub/*", "inner.lmp", 2},
        {"Sub/*.txt", "other.txt", 3}, {"./Sub/../Sub/INNER.LMP", "inner.lmp", 2},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.arg);
        run_result r = tavorin({c.arg});
        EXPECT_EQ(r.out, default_report(c.shown, std::to_string(c.tics), "00:00:01"));
        EXPECT_EQ(r.code, 0);
    }
}

// On POSIX only '/' separates folders: '\' and ':' are parts of a name.
TEST_F(listing, backslash_and_colon_are_name_characters)
{
    if (on_windows())
        GTEST_SKIP() << "Windows separates folders with '\\' and ':'";
    // The backslash is doubled for the C++ literal, so the file's name has a single one. If the
    // program took it for a separator, it would look in a folder "a" and find nothing.
    write_file(path("a\\b.lmp"), demo(header13{}, 1));
    write_file(path("c:d.lmp"), demo(header13{}, 2));
    expect_listing({"a\\b.lmp"}, default_report("a\\b.lmp", "1", "00:00:01"));
    // The name without its extension shows that the colon is not taken for a drive either: .lmp is
    // added to the whole of "c:d". In the pattern below, the backslash stands for itself and does
    // not escape the star.
    expect_listing({"c:d"}, default_report("c:d.lmp", "2", "00:00:01"));
    expect_listing({"*\\*"}, default_report("a\\b.lmp", "1", "00:00:01"));
}

// A path of more than 300 characters works like a short one. The Windows
// build opens names of at most 259 characters and refuses longer ones.
TEST_F(listing, long_paths)
{
    std::string rel;
    for (int i = 0; i < 6; i++) {
        // Each of the six folders has 49 letters and a slash, so the path grows by 50 a turn to
        // 300. The names stay far below the usual limit of 255 for one name, and only the path as
        // a whole is long.
        rel += std::string(49, static_cast<char>('a' + i)) + "/";
        mkdir_here(rel);
    }
    write_file(path(rel + "demo.lmp"), demo(header13{}, 70));
    // The shortest of the arguments is 304 characters long, and this check keeps the test honest
    // if the loop is changed.
    ASSERT_GT((rel + "demo").size(), 300u);
    const std::string report = default_report("demo.lmp", "70", "00:00:02");
    // The full name, the name without extension, a pattern and a name in other letter case go
    // through different ways of searching. Each has to cope with the long folder part.
    for (const std::string& arg : {rel + "demo.lmp", rel + "demo", rel + "*", "./" + rel + "DEMO.LMP"}) {
        SCOPED_TRACE(arg);
        if (!on_windows()) {
            expect_listing({arg}, report);
            continue;
        }
        run_result r = tavorin({arg});
        // The refusal shows the argument as it was typed, with no .lmp added and no lower case,
        // and ends with code 1.
        EXPECT_EQ(r.out, "File name too long - \"" + arg + "\"\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 1);
    }
}

}  // namespace
