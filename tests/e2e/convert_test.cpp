// End-to-end tests of -convert: an old demo with the 7-byte header becomes
// a demo with the 13-byte header of version 1.4 to 1.9, tics unchanged,
// with the old demo's modification time; the old demo is never changed.
#include "harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// Each In is stamped with this long-past time, and a converted Out is checked against the same
// value. A converter that let Out keep its time of writing would therefore fail, even with the
// right bytes.
const mtime old_time = kept_time({1000000000, 987654321});

// The header conversion to version 1.digit gives an old header.
std::string new_header(const header7& h, int digit)
{
    // The version byte is 100 plus the digit, so digit 9 gives 109, the 0x6D that the first test
    // below spells out by hand.
    return bytes_of(converted(h, 100 + digit));
}

// The whole output of a conversion that succeeds. Names must be given with their extension, since
// the program prints "old.lmp" even when the argument was "old". The failed-write test uses the
// converting() part alone, because the closing part must not appear there.
std::string done_line(const std::string& in, const std::string& out, int digit)
{
    return converting(in, out, digit) + convert_done;
}

class convert : public temp_dir_test {
protected:
    // An old demo In with the old time.
    void put_in(const std::string& bytes, const std::string& name = "old.lmp")
    {
        put(name, bytes, old_time);
    }

    // Checks the old time along with the bytes, so that an In rewritten with identical content
    // does not go unnoticed.
    void expect_in_unchanged(const std::string& bytes, const std::string& name = "old.lmp")
    {
        SCOPED_TRACE("In unchanged");
        expect_file(name, bytes, old_time);
    }

    // The time expected is that of In. Tests that want an earlier Out left alone must first stamp
    // it with old_time themselves, and then this same check shows that it was not replaced.
    void expect_out(const std::string& bytes, const std::string& name = "new.lmp")
    {
        SCOPED_TRACE("Out");
        expect_file(name, bytes, old_time);
    }

    // One command line and its full output. The exit code is not part of a row because all rows of
    // one call share it.
    struct refusal {
        std::vector<std::string> args;
        std::string out;
    };
    // Call this once per test: it creates a folder and a hard link in the temporary folder, and a
    // second call would fail on names that already exist.
    void expect_refusals(const std::vector<refusal>& cases, int code);
};

TEST_F(convert, a_thousand_tic_demo_gains_six_bytes)
{
    header7 h;
    h.skill = 3;
    h.episode = 2;
    h.map = 7;
    const std::string body = tics(1000, 4, 5);
    const std::string in = bytes_of(h) + body + end_marker;
    // 7 header bytes, 1000 tics of 4 bytes and the end marker: 7 + 4000 + 1 = 4008.
    ASSERT_EQ(in.size(), 4008u);
    put_in(in);

    run_result r = tavorin({"-convert", "old", "new"});
    EXPECT_EQ(r.out, done_line("old.lmp", "new.lmp", 9));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    // Written out byte by byte instead of through new_header, so a mistake in that helper cannot
    // hide here. After version, skill, episode and map come four zero bytes, the recording player
    // at offset 8 and the four player flags. The length 13 is needed because the literal holds
    // zero bytes; without it the string would end after the fourth byte.
    const std::string expected = std::string("\x6D\x03\x02\x07\0\0\0\0\0\x01\0\0\0", 13) + body + end_marker;
    ASSERT_EQ(expected.size(), 4014u);
    expect_out(expected);
    expect_in_unchanged(in);
}

TEST_F(convert, the_new_header_takes_the_old_values_and_the_first_present_player)
{
    struct header_case {
        int skill, episode, map;
        std::array<int, 4> players;
    };
    const std::vector<header_case> cases = {
        {0, 1, 1, {1, 0, 0, 0}},
        {4, 3, 9, {1, 1, 1, 1}},
        {1, 2, 5, {1, 0, 1, 0}},
        // Player 0 absent: the recording player is the first one present.
        {3, 1, 8, {0, 1, 0, 1}},
        {2, 3, 2, {0, 0, 0, 1}},
        {0, 2, 1, {0, 0, 1, 1}},
    };
    for (const header_case& c : cases) {
        header7 h;
        h.skill = c.skill;
        h.episode = c.episode;
        h.map = c.map;
        h.players = c.players;
        const std::string in = demo(h, 40);
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(in.begin(), in.begin() + 7)));
        put_in(in);
        run_result r = tavorin({"-convert", "old", "new"});
        EXPECT_EQ(r.out, done_line("old.lmp", "new.lmp", 9));
        EXPECT_EQ(r.code, 0);
        // substr(7) is all of In after its old header, end marker included, which has to follow
        // the new header unchanged.
        expect_out(new_header(h, 9) + in.substr(7));
        expect_in_unchanged(in);
    }
}

// The converted demo is one the program itself accepts, also when player 0
// took no part, and reports it with play mode 0.
TEST_F(convert, the_converted_demo_loads_and_reports)
{
    // Players 1 and 3 only. Had the conversion written 0 as the recording player, the listing
    // would reject the demo, since that player is not active.
    header7 two;
    two.players[0] = 0;
    two.players[1] = 1;
    two.players[3] = 1;
    put_in(demo(two, 70, 4));
    ASSERT_EQ(tavorin({"-convert", "old", "new"}).code, 0);
    run_result r = tavorin({"new.lmp"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("LMP Version   : 1.9\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Play Mode     : Cooperative\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Recorded by   : Indigo\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Active Player : Indigo, Red\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Game Tics     : 70\n"), std::string::npos) << r.out;
    // The exit code does not prove acceptance, because listing a rejected demo ends with code 0
    // too. Only the missing rejection line does.
    EXPECT_EQ(r.out.find("Not a valid"), std::string::npos) << r.out;

    // The counterpart with one player: the mode is reported as Single here and as Cooperative
    // above, depending on how many players are active.
    header7 one;
    put_in(demo(one, 35), "one.lmp");
    ASSERT_EQ(tavorin({"-convert", "one", "one9"}).code, 0);
    r = tavorin({"one9.lmp"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Play Mode     : Single\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Recorded by   : Green\n"), std::string::npos) << r.out;
}

TEST_F(convert, the_target_version_comes_from_the_argument_or_an_earlier_ver)
{
    header7 h;
    const std::string in = demo(h, 25);
    struct version_case {
        std::vector<std::string> args;
        int digit;
    };
    // Without any version the target is 1.9. A version after Out wins over an earlier -ver, and of
    // two -ver the later one counts. Further decimals are cut off, not rounded: 1.45 gives (1.45 -
    // 1) x 10 = 4.5, so digit 4, and 1.99 gives digit 9.
    const std::vector<version_case> cases = {
        {{"-convert", "old", "new"}, 9},
        {{"-convert", "old", "new", "1.4"}, 4},
        {{"-convert", "old", "new", "1.45"}, 4},
        {{"-convert", "old", "new", "1.6"}, 6},
        {{"-convert", "old", "new", "1.9"}, 9},
        {{"-convert", "old", "new", "1.99"}, 9},
        {{"-ver", "1.6", "-convert", "old", "new"}, 6},
        {{"-ver", "1.6", "-convert", "old", "new", "1.8"}, 8},
        {{"-ver", "1.5", "-ver", "1.7", "-convert", "old", "new"}, 7},
    };
    for (const version_case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        put_in(in);
        // Several rows share a digit, so an Out left by the previous row could pass for the result
        // of this one.
        std::remove(path("new.lmp").c_str());
        run_result r = tavorin(c.args);
        EXPECT_EQ(r.out, done_line("old.lmp", "new.lmp", c.digit));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 0);
        expect_out(new_header(h, c.digit) + in.substr(7));
        expect_in_unchanged(in);
    }
}

TEST_F(convert, a_target_version_outside_4_to_9_is_refused_before_any_file_is_opened)
{
    header7 h;
    const std::string in = demo(h, 25);
    const std::string precious = "an existing file of Out's name";
    // Changed on purpose: a word that is no number ("abc", "-heretic", an
    // empty one) gets "Invalid number" now, with the same exit code.
    for (const std::string v : {"1.3", "1.39", "2", "2.0", "0", "abc", "-heretic", ""}) {
        SCOPED_TRACE("version \"" + v + "\"");
        // A word that is a number but out of range gets the target message: 1.39 gives digit 3,
        // and 2 gives 10. Even "-heretic" is read as the version here, because the word after Out
        // is taken by position.
        const std::string message =
            (v == "abc" || v == "-heretic" || v.empty() ? "Invalid number - \"" : "Invalid target version - \"") + v +
            "\"\n";
        put_in(in);
        write_file(path("new.lmp"), precious);
        // Gives the existing Out the time that expect_out compares with, so a rewrite would show.
        set_mtime(path("new.lmp"), old_time);
        run_result r = tavorin({"-convert", "old", "new", v});
        EXPECT_EQ(r.out, message);
        EXPECT_EQ(r.code, 1);
        expect_out(precious);
        expect_in_unchanged(in);

        // Refused as well when In does not exist: nothing was opened.
        r = tavorin({"-convert", "none", "other", v});
        // If In were opened before the version was checked, this would be "Cannot open In.LMP"
        // with code 3.
        EXPECT_EQ(r.out, message);
        EXPECT_EQ(r.code, 1);
        EXPECT_FALSE(file_exists(path("other.lmp")));
    }
    // An invalid target after a valid -ver is still refused.
    run_result r = tavorin({"-ver", "1.6", "-convert", "old", "new", "1.3"});
    // The earlier -ver is no fallback for a bad version argument.
    EXPECT_EQ(r.out, "Invalid target version - \"1.3\"\n");
    EXPECT_EQ(r.code, 1);
}

TEST_F(convert, a_rejected_in_leaves_an_existing_out_alone_and_creates_none)
{
    header7 bad_episode;
    bad_episode.episode = 4;
    header7 bad_flag;
    bad_flag.players[2] = 2;
    header7 nobody;
    nobody.players[0] = 0;
    header13 valid_new;
    header13 bad_new;
    bad_new.skill = 7;
    header13 not_recording;
    not_recording.viewer = 2;
    struct reject_case {
        std::string in;
        std::string out;
        int code;
    };
    // The first byte decides which length is demanded: 0x02 is a skill level and calls for 7
    // bytes, 0x6D is a version and calls for 13, as does an empty file. A newer demo has its
    // header checked before it is refused for its format, so a sound one ends with code 3 and a
    // faulty one with its own message and code 2.
    const std::vector<reject_case> cases = {
        {"", "File must have at least 13 bytes - \"old.lmp\"\n", 2},
        {std::string("\x02\x01\x01\x01", 4), "File must have at least 7 bytes - \"old.lmp\"\n", 2},
        {std::string("\x6D\x02\x01\x01\0\0", 6), "File must have at least 13 bytes - \"old.lmp\"\n", 2},
        {demo(bad_episode, 10), "Invalid episode, offset 1 - \"4\"\n", 2},
        {demo(bad_flag, 10), "Invalid Brown player indicator, offset 5 - \"2\"\n", 2},
        {demo(nobody, 0), "No active player found! Offset 3, 4, 5, 6.\n", 2},
        {demo(valid_new, 10), "LMP is already the newer format - \"old.lmp\"\n", 3},
        {demo(bad_new, 10), "Invalid skill level, offset 1 - \"7\"\n", 2},
        {demo(not_recording, 10), "Recording player not active, offset 8 - \"2\"\n", 2},
    };
    const std::string precious = "an existing file of Out's name";
    for (const reject_case& c : cases) {
        SCOPED_TRACE(c.out);
        put_in(c.in);
        // The second half of the previous row left a new.lmp behind, which would defeat the check
        // that none is created.
        std::remove(path("new.lmp").c_str());
        run_result r = tavorin({"-convert", "old", "new"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.code, c.code);
        EXPECT_FALSE(file_exists(path("new.lmp")));
        expect_in_unchanged(c.in);

        write_file(path("new.lmp"), precious);
        set_mtime(path("new.lmp"), old_time);
        r = tavorin({"-convert", "old", "new", "1.7"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.code, c.code);
        expect_out(precious);
        expect_in_unchanged(c.in);
    }
}

// Refusals that come before Out is written: In and Out stay as they were.
void convert::expect_refusals(const std::vector<refusal>& cases, int code)
{
    header7 h;
    const std::string in = demo(h, 10);
    put_in(in);
    // A folder standing where Out should go, for the row that cannot create its file. The hard
    // link below gives In a second name for the same-file refusal.
    ASSERT_EQ(mkdir(path("folder.lmp").c_str(), 0755), 0);
    ASSERT_EQ(link(path("old.lmp").c_str(), path("alias.lmp").c_str()), 0);
    for (const refusal& c : cases) {
        SCOPED_TRACE(joined(c.args));
        run_result r = tavorin(c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.code, code);
        EXPECT_FALSE(file_exists(path("new.lmp")));
        expect_in_unchanged(in);
    }
}

TEST_F(convert, files_that_cannot_be_opened_or_created_end_with_code_3)
{
    // The folder "nodir" is never made, and "folder" becomes folder.lmp, the directory created by
    // expect_refusals.
    expect_refusals({
        {{"-convert", "missing", "new"}, "Cannot open In.LMP - \"missing.lmp\"\n"},
        {{"-convert", "old", "nodir/new"}, "Cannot create Out.LMP - \"nodir/new.lmp\"\n"},
        {{"-convert", "old", "folder"}, "Cannot create Out.LMP - \"folder.lmp\"\n"},
    }, 3);
}

TEST_F(convert, command_line_refusals_touch_no_file)
{
    // With several surplus words the first one is named: 1.5 is taken as the version, "junk" is
    // refused, and the -help after it no longer prints the usage text.
    expect_refusals({
        {{"-convert", "old"}, "In.LMP and Out.LMP required for -convert.\n"},
        {{"-convert", "old", "old.lmp"}, "In.LMP and Out.LMP must be different files.\n"},
        {{"-convert", "old", "alias"}, "In.LMP and Out.LMP must be different files.\n"},   // a hard link
        // Changed on purpose: words after the job's own, a file word before
        // it and a -viewer it does not use are refused, no longer ignored.
        {{"/convert", "old.lmp", "new.lmp", "1.5", "junk", "-help"}, "Unexpected argument - \"junk\"\n"},
        {{"demo", "-convert", "old", "new", "1.4"}, "Unexpected argument - \"demo\"\n"},
        {{"-viewer", "2", "-convert", "old", "new"}, "-viewer cannot be used with -convert.\n"},
    }, 1);
}

TEST_F(convert, an_existing_out_is_replaced_whole)
{
    header7 h;
    const std::string in = demo(h, 10);
    put_in(in);
    // Far longer than the converted demo, so writing over it without cutting it off would leave x
    // bytes at the end.
    write_file(path("new.lmp"), std::string(10000, 'x'));

    run_result r = tavorin({"-convert", "old", "new", "1.7"});
    EXPECT_EQ(r.out, done_line("old.lmp", "new.lmp", 7));
    EXPECT_EQ(r.code, 0);
    expect_out(new_header(h, 7) + in.substr(7));
}

// Only In's own end marker is dropped from the copy: tic bytes of 128 stay,
// and a partial last tic keeps its data bytes. With -heretic the tics are 6
// bytes a player; the copy is still whole.
TEST_F(convert, the_tics_are_copied_byte_for_byte)
{
    header7 one;
    header7 two;
    two.players[2] = 1;
    header7 green_indigo;
    green_indigo.players[1] = 1;
    // The defaults of args and digit serve the plain rows; the -heretic row sets both.
    struct tic_case {
        std::string what;
        header7 h;
        std::string body;   // everything after the old header and before the end marker
        std::vector<std::string> args = {"-convert", "old", "new"};
        int digit = 9;
    };
    // A copy that stopped at the first 128 would lose most of the first two rows. In the -heretic
    // row, two players at 6 bytes make 12 bytes a tic, and the five loose bytes after 50 tics are
    // less than one more.
    const std::vector<tic_case> cases = {
        {"every tic ends in 128", one, tics(20, 4, 3, true)},
        {"two players, every tic ends in 128", two, tics(20, 8, 4, true)},
        {"a partial last tic", one, tics(100, 4, 6) + "\x11"},
        {"a partial last tic of three bytes", two, tics(9, 8, 7) + "\x21\x22\x23"},
        {"no tics at all", one, ""},
        {"one tic", two, tics(1, 8, 2)},
        {"-heretic: 12 bytes a tic for two players", green_indigo, tics(50, 12, 8) + "\x01\x02\x03\x04\x05",
         {"-heretic", "-convert", "old", "new", "1.6"}, 6},
    };
    for (const tic_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = bytes_of(c.h) + c.body + end_marker;
        put_in(in);
        run_result r = tavorin(c.args);
        EXPECT_EQ(r.out, done_line("old.lmp", "new.lmp", c.digit));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 0);
        expect_out(new_header(c.h, c.digit) + c.body + end_marker);
        expect_in_unchanged(in);
    }
}

// A write that fails (here past a file-size limit) is reported on a line of
// its own, leaves no incomplete Out and an earlier Out as it was, and never
// ends in [done].
TEST_F(convert, a_failed_write_leaves_out_as_it_was_and_ends_with_code_3)
{
    header7 h;
    // 1000 tics make an Out of some 4000 bytes, well past the limit of 1000 bytes given to the run
    // below.
    const std::string in = demo(h, 1000);
    for (bool out_existed : {false, true}) {
        SCOPED_TRACE(out_existed ? "Out existed" : "no Out before");
        put_in(in);
        const std::string older = "an older file of Out's name";
        if (out_existed)
            write_file(path("new.lmp"), older);
        run_result r = tavorin({"-convert", "old", "new"}, 1000);
        expect_size_limit_report(r.err);
        EXPECT_EQ(r.code, 3);
        const std::string start = converting("old.lmp", "new.lmp", 9);
        // Has to stop the test on failure: with output shorter than start, the substr below would
        // throw.
        ASSERT_EQ(r.out.substr(0, start.size()), start) << r.out;
        const std::string dots = r.out.substr(start.size());
        ASSERT_FALSE(dots.empty()) << r.out;
        EXPECT_EQ(dots.back(), '\n') << "the progress line is ended before the report";
        EXPECT_LE(dots.size(), 4u) << r.out;
        // The line end must be the first character that is not a dot and also the last one. With
        // the size check this allows at most three dots, and it leaves no room for [done].
        EXPECT_EQ(dots.find_first_not_of('.'), dots.size() - 1) << r.out;
        if (out_existed)
            EXPECT_EQ(read_file(path("new.lmp")), older);
        else
            EXPECT_FALSE(file_exists(path("new.lmp")));
        expect_in_unchanged(in);
    }
}

}  // namespace
