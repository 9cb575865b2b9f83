// Round trips through a real game engine. The demos stored in the Freedoom
// IWADs, and every demo the program makes of them, are played by dsda-doom;
// the engine must play exactly as many tics as the program says and accept
// the versions the program writes. Demos recorded by dsda-doom and woof,
// with the footers they write, go through every job the same way. Without
// an engine or the game data the tests are skipped, or fail when
// TAVORIN_ENGINE_REQUIRED is set (for CI, where all must be there).

#include "lib/fixture.h"
#include "engine_run.h"
#include "wad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testlib::file_exists;
using testlib::get_mtime;
using testlib::joined;
using testlib::read_file;
using testlib::same_bytes;
using engines::engine_run;
using engines::find_engine;
using engines::find_program;
using engines::game_tics;
using engines::run_engine;
using engines::wad_folder;

// The same demo in the old layout: skill, episode, map and the four present
// flags (bytes 1 to 3 and 9 to 12 of the 13-byte header), then its tics.
std::string old_layout(const std::string& demo)
{
    return demo.substr(1, 3) + demo.substr(9, 4) + demo.substr(13);
}

struct demo_case {
    const char* wad;
    const char* lump;
};

void PrintTo(const demo_case& c, std::ostream* os)
{
    *os << c.lump << " of " << c.wad;
}

class engine_test : public testlib::temp_dir_test, public ::testing::WithParamInterface<demo_case> {
protected:
    // The source time of every demo written here; the nanoseconds show
    // whether the program keeps the time in full.
    const testlib::mtime stamp{1234567890, 123456789};
    std::string engine;
    std::string iwad;
    std::string original;  // the bytes of the demo lump

    void SetUp() override
    {
        temp_dir_test::SetUp();
        if (HasFatalFailure())
            return;
        std::string missing;
        engine = find_engine();
        iwad = wad_folder() + "/" + GetParam().wad;
        if (engine.empty())
            missing = "dsda-doom not installed";
        else if (!file_exists(iwad))
            missing = "freedoom not installed (no " + iwad + ")";
        if (!missing.empty()) {
            if (std::getenv("TAVORIN_ENGINE_REQUIRED") != nullptr)
                FAIL() << missing;
            GTEST_SKIP() << missing;
        }
        ASSERT_TRUE(wad::read_lump(iwad, GetParam().lump, original))
            << iwad << " holds no lump " << GetParam().lump;
        ASSERT_GE(original.size(), 14u) << GetParam().lump << " is too short for a demo";
        ASSERT_EQ(mkdir(path("home").c_str(), 0755), 0) << std::strerror(errno);
    }

    engine_run play(const std::string& name)
    {
        return engines::play(engine, iwad, path(name), path("home"));
    }

    // The engine's run of the lump itself, which every other check builds on.
    engine_run play_original()
    {
        put("original.lmp", original, stamp);
        engine_run run = play("original.lmp");
        EXPECT_EQ(run.code, 0) << run.output;
        EXPECT_GT(run.tics, 0) << run.output;
        EXPECT_FALSE(run.compatibility.empty()) << run.output;
        return run;
    }

    // The program's tic count for a demo of the test folder.
    double reported_tics(const std::string& name)
    {
        testlib::run_result r = tavorin({name});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        return game_tics(r.out);
    }
};

TEST_P(engine_test, report_counts_the_tics_the_engine_plays)
{
    engine_run run = play_original();
    ASSERT_GT(run.tics, 0);
    EXPECT_EQ(reported_tics("original.lmp"), run.tics);
}

// Each job writes a demo that the engine plays for exactly the expected
// number of tics, with the source's time, and leaves its source as it was.
TEST_P(engine_test, cut_chop_and_wait_give_demos_of_the_expected_length)
{
    engine_run run = play_original();
    ASSERT_GT(run.tics, 30);
    const int n = run.tics;
    const std::string last = std::to_string(n);
    struct job {
        std::vector<std::string> args;
        int tics;
    };
    const std::vector<job> jobs = {
        {{"-cut", "10", "20"}, n - 11},
        {{"-cut", "1", "1"}, n - 1},
        {{"-cut", last, last}, n - 1},
        {{"-cut", "1", last}, 0},
        // the whole tics inside the range go: 11 to 20
        {{"-cut", "10.5", "20.5"}, n - 10},
        {{"-chop", "10"}, n - 10},
        {{"-chop", "10.5"}, n - 10},
        {{"-chop", "0.5"}, n},
        {{"-chop", last}, 0},
        {{"-wait", "1"}, n + 1},
        {{"-wait", "35"}, n + 35},
        {{"-wait", "1.5"}, n + 2},
    };
    for (std::size_t i = 0; i < jobs.size(); i++) {
        std::vector<std::string> args = jobs[i].args;
        std::string out = "out" + std::to_string(i) + ".lmp";
        args.push_back("original.lmp");
        args.push_back(out);
        SCOPED_TRACE(joined(args));
        testlib::run_result r = tavorin(args);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        engine_run played = play(out);
        EXPECT_EQ(played.code, 0) << played.output;
        EXPECT_EQ(played.tics, jobs[i].tics) << played.output;
        EXPECT_EQ(played.compatibility, run.compatibility);
        EXPECT_EQ(reported_tics(out), jobs[i].tics);
        EXPECT_EQ(get_mtime(path(out)), stamp);
    }
    EXPECT_TRUE(same_bytes(read_file(path("original.lmp")), original));
    EXPECT_EQ(get_mtime(path("original.lmp")), stamp);
}

// A demo whose last tic lacks bytes: -wait completes it as its first idle
// tic, -chop drops it with the tics removed, and both give whole demos.
TEST_P(engine_test, partial_last_tic_is_completed_by_wait_and_dropped_by_chop)
{
    engine_run run = play_original();
    ASSERT_GT(run.tics, 30);
    ASSERT_EQ(original.substr(9, 4), std::string("\1\0\0\0", 4)) << "the test expects one player";
    const int n = run.tics;
    std::string partial = original.substr(0, original.size() - 1) + '\0' + '\x80';
    put("partial.lmp", partial, stamp);
    testlib::run_result report = tavorin({"partial.lmp"});
    EXPECT_NE(report.out.find(" <- file missing 3 byte(s).\n"), std::string::npos) << report.out;
    EXPECT_EQ(game_tics(report.out), n + 0.25);

    struct job {
        std::vector<std::string> args;
        int tics;
    };
    const std::vector<job> jobs = {
        {{"-wait", "35", "partial.lmp", "waited.lmp"}, n + 35},
        {{"-chop", "1", "partial.lmp", "chopped.lmp"}, n},
    };
    for (const job& j : jobs) {
        SCOPED_TRACE(j.args[0] + " " + j.args[1]);
        testlib::run_result r = tavorin(j.args);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const std::string& out = j.args[3];
        EXPECT_EQ(read_file(path(out)).size(), 13u + 4u * j.tics + 1u);
        engine_run played = play(out);
        EXPECT_EQ(played.code, 0) << played.output;
        EXPECT_EQ(played.tics, j.tics) << played.output;
        EXPECT_EQ(get_mtime(path(out)), stamp);
    }
    EXPECT_TRUE(same_bytes(read_file(path("partial.lmp")), partial));
}

// -ver writes the version byte alone; the engine then plays the demo with
// the rules of that version (it names 1.4 to 1.6 all "Doom v1.666") for the
// same number of tics, and -ver 1.9 gives back the original bytes.
TEST_P(engine_test, version_change_in_place_plays_as_that_version)
{
    engine_run before = play_original();
    ASSERT_EQ(original[0], '\x6d') << "the test expects a demo of version 1.9";
    std::string old16 = original;
    old16[0] = '\x6a';

    testlib::run_result r = tavorin({"-ver", "1.6", "original.lmp"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(same_bytes(read_file(path("original.lmp")), old16));
    EXPECT_EQ(get_mtime(path("original.lmp")), stamp);
    testlib::run_result report = tavorin({"original.lmp"});
    EXPECT_NE(report.out.find("LMP Version   : 1.6\n"), std::string::npos) << report.out;
    engine_run after = play("original.lmp");
    EXPECT_EQ(after.code, 0) << after.output;
    EXPECT_EQ(after.compatibility, "Doom v1.666") << after.output;
    EXPECT_EQ(after.tics, before.tics) << after.output;

    r = tavorin({"-ver", "1.9", "original.lmp"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(same_bytes(read_file(path("original.lmp")), original));
    EXPECT_EQ(get_mtime(path("original.lmp")), stamp);
    engine_run back = play("original.lmp");
    EXPECT_EQ(back.compatibility, before.compatibility) << back.output;
    EXPECT_EQ(back.tics, before.tics) << back.output;
}

// The old layout has no room for episode 4 or maps above 9: the copy of
// such a demo is refused by the validation, and nothing is written. Any
// other copy converts back to the original byte for byte, since the lumps
// hold version 1.9, mode 0, no start flags and player 0's view.
TEST_P(engine_test, old_layout_copy_converts_back_to_the_original)
{
    engine_run before = play_original();
    for (int i = 4; i <= 8; i++)
        if (original[i] != 0)
            GTEST_SKIP() << "byte " << i << " is " << (original[i] & 0xFF)
                         << ", which the old layout cannot carry";
    ASSERT_EQ(original[0], '\x6d') << "the test expects a demo of version 1.9";
    put("old.lmp", old_layout(original), stamp);
    testlib::run_result r = tavorin({"-convert", "old.lmp", "new.lmp"});

    int episode = original[2], map = original[3];
    if (episode > 3) {
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "Invalid episode, offset 1 - \"" + std::to_string(episode) + "\"\n");
        EXPECT_FALSE(file_exists(path("new.lmp")));
    } else if (map > 9) {
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "Invalid map, offset 2 - \"" + std::to_string(map) + "\"\n");
        EXPECT_FALSE(file_exists(path("new.lmp")));
    } else {
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(reported_tics("old.lmp"), before.tics);
        EXPECT_TRUE(same_bytes(read_file(path("new.lmp")), original));
        EXPECT_EQ(get_mtime(path("new.lmp")), stamp);
        engine_run after = play("new.lmp");
        EXPECT_EQ(after.code, 0) << after.output;
        EXPECT_EQ(after.tics, before.tics) << after.output;
        EXPECT_EQ(after.compatibility, before.compatibility) << after.output;
    }
    EXPECT_TRUE(same_bytes(read_file(path("old.lmp")), old_layout(original)));
    EXPECT_EQ(get_mtime(path("old.lmp")), stamp);
}

const demo_case demos[] = {
    {"freedoom1.wad", "DEMO1"}, {"freedoom1.wad", "DEMO2"}, {"freedoom1.wad", "DEMO3"},
    {"freedoom1.wad", "DEMO4"}, {"freedoom2.wad", "DEMO1"}, {"freedoom2.wad", "DEMO2"},
    {"freedoom2.wad", "DEMO3"}, {"freedoom2.wad", "DEMO4"},
};

INSTANTIATE_TEST_SUITE_P(freedoom, engine_test, ::testing::ValuesIn(demos),
                         [](const ::testing::TestParamInfo<demo_case>& info) {
                             std::string wad = info.param.wad;
                             return wad.substr(0, wad.find('.')) + "_" + info.param.lump;
                         });


// Demos recorded by the engines themselves, which end in a footer after
// the end marker: a PWAD from dsda-doom, lines of text from woof. The
// program lists them with the tic count the engine plays and the footer's
// lines, and every job keeps the footer, which the engines then still read.

struct recorder {
    const char* name;       // the engine's program
    const char* variable;   // the variable that may name it instead
    const char* complevel;  // the compatibility level to record with
    bool pwad;              // the footer it writes: a PWAD, or text
};

void PrintTo(const recorder& r, std::ostream* os)
{
    *os << r.name;
}

// The report lines of a footer, made with the WAD reader of these tests
// (a PWAD's PORTNAME, CMDLINE and the first line of FEATURES) or from the
// text's lines; every text recorded here is plain and one line a lump.
std::string footer_lines(const std::string& footer, bool pwad, const std::string& scratch)
{
    auto trimmed = [](std::string t) {
        t = t.substr(0, t.find('\0'));
        while (!t.empty() && (t.back() == ' ' || t.back() == '\n' || t.back() == '\r'))
            t.pop_back();
        return t;
    };
    std::string lines = "Footer        : " + std::to_string(footer.size()) + " bytes\n";
    if (pwad) {
        testlib::write_file(scratch, footer);
        std::string port, cmdline, features;
        if (wad::read_lump(scratch, "PORTNAME", port) && !trimmed(port).empty())
            lines += "Source port   : " + trimmed(port) + "\n";
        if (wad::read_lump(scratch, "CMDLINE", cmdline) && !trimmed(cmdline).empty())
            lines += "Command line  : " + trimmed(cmdline) + "\n";
        if (wad::read_lump(scratch, "FEATURES", features))
            lines += "Features      : " + features.substr(0, features.find('\n')) + "\n";
        return lines;
    }
    std::stringstream text(footer);
    std::string line, rest;
    std::getline(text, line);
    lines += "Source port   : " + trimmed(line) + "\n";
    while (std::getline(text, line))
        if (!trimmed(line).empty())
            rest += (rest.empty() ? "" : " ") + trimmed(line);
    return lines + "Command line  : " + rest + "\n";
}

class recorded_test : public testlib::temp_dir_test, public ::testing::WithParamInterface<recorder> {
protected:
    const testlib::mtime stamp{1234567890, 123456789};
    std::string dsda;      // plays every demo
    std::string recorder;  // the engine that recorded it
    std::string iwad;
    std::string recorded;  // the demo's bytes
    int tics = -1;         // as many as dsda-doom plays of it
    std::string footer;    // the bytes after its end marker

    void SetUp() override
    {
        temp_dir_test::SetUp();
        if (HasFatalFailure())
            return;
        dsda = find_engine();
        recorder = find_program(GetParam().variable, GetParam().name);
        iwad = wad_folder() + "/freedoom2.wad";
        std::string missing;
        if (dsda.empty())
            missing = "dsda-doom not installed";
        else if (recorder.empty())
            missing = std::string(GetParam().name) + " not installed";
        else if (!file_exists(iwad))
            missing = "freedoom not installed (no " + iwad + ")";
        if (!missing.empty()) {
            if (std::getenv("TAVORIN_ENGINE_REQUIRED") != nullptr)
                FAIL() << missing;
            GTEST_SKIP() << missing;
        }
        ASSERT_EQ(mkdir(path("home").c_str(), 0755), 0) << std::strerror(errno);
        ASSERT_NO_FATAL_FAILURE(record());
    }

    // Record MAP01 for four seconds, the player standing still; the
    // recording is made once for all tests of an engine.
    void record()
    {
        static std::map<std::string, std::string> made;
        std::string& bytes = made[GetParam().name];
        if (bytes.empty()) {
            std::vector<std::string> words = {recorder, "-iwad", iwad, "-record", "rec", "-skill", "4",
                                              "-warp", "1", "-nosound", "-nomusic", "-complevel",
                                              GetParam().complevel};
            if (GetParam().pwad)
                words.push_back("-nodraw");
            engine_run run = run_engine(words, path("home"), 4);
            ASSERT_TRUE(file_exists(path("home/rec.lmp"))) << run.output;
            bytes = read_file(path("home/rec.lmp"));
        }
        recorded = bytes;
        ASSERT_GT(recorded.size(), 14u);
        ASSERT_EQ(recorded.substr(9, 4), std::string("\1\0\0\0", 4)) << "one player expected";
        put("rec.lmp", recorded, stamp);
        engine_run run = play("rec.lmp", true);
        ASSERT_GT(run.tics, 30) << run.output;
        tics = run.tics;
        const std::size_t end = 13 + 4 * static_cast<std::size_t>(tics);
        ASSERT_LT(end + 1, recorded.size()) << "no footer after the end marker";
        ASSERT_EQ(recorded[end], '\x80');
        footer = recorded.substr(end + 1);
        if (GetParam().pwad)
            ASSERT_EQ(footer.substr(0, 4), "PWAD");
        else
            ASSERT_EQ(footer.back(), '\n');
    }

    // dsda-doom's run of a demo, with the IWAD or with none given.
    engine_run play(const std::string& name, bool with_iwad)
    {
        return engines::play(dsda, with_iwad ? iwad : "", path(name), path("home"));
    }

    // The demo plays for exactly count tics, reading its footer: dsda-doom
    // plays it, without -iwad too for its own footer, and the recording
    // engine plays it.
    void expect_plays(const std::string& name, int count)
    {
        std::vector<std::pair<std::string, engine_run>> runs = {{"dsda-doom -iwad", play(name, true)}};
        if (GetParam().pwad)
            runs.push_back({"dsda-doom without -iwad", play(name, false)});
        else
            runs.push_back({GetParam().name, engines::play(recorder, iwad, path(name), path("home"))});
        for (const auto& r : runs) {
            SCOPED_TRACE(r.first);
            if (GetParam().pwad || r.first != GetParam().name) {
                EXPECT_EQ(r.second.code, 0) << r.second.output;  // woof ends a timedemo with 255
            }
            EXPECT_EQ(r.second.tics, count) << r.second.output;
            EXPECT_EQ(r.second.output.find("footer is corrupted"), std::string::npos) << r.second.output;
        }
    }

    // The program's listing: count tics and the footer's lines.
    void expect_listed(const std::string& name, int count)
    {
        testlib::run_result r = tavorin({name});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(game_tics(r.out), count) << r.out;
        const std::string lines = footer_lines(footer, GetParam().pwad, path("footer.wad"));
        EXPECT_NE(r.out.find("Duration      : "), std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(r.out.find('\n', r.out.find("Duration      : ")) + 1), lines) << r.out;
    }
};

TEST_P(recorded_test, report_counts_the_tics_played_and_shows_the_footer)
{
    expect_listed("rec.lmp", tics);
    const std::string lines = footer_lines(footer, GetParam().pwad, path("footer.wad"));
    EXPECT_NE(lines.find("Command line  : -iwad \"freedoom2.wad\" -complevel " + std::string(GetParam().complevel)),
              std::string::npos)
        << lines;
    if (!GetParam().pwad) {
        engine_run own = engines::play(recorder, iwad, path("rec.lmp"), path("home"));
        EXPECT_EQ(own.tics, tics) << own.output;
    }
}

// Each job writes its demo, then the footer unchanged; the engines play the
// result for the expected tics and still read the footer.
TEST_P(recorded_test, every_job_keeps_the_footer)
{
    const int n = tics;
    const std::string last = std::to_string(n);
    struct job {
        std::vector<std::string> args;
        int tics;
    };
    const std::vector<job> jobs = {
        {{"-cut", "10", "20"}, n - 11}, {{"-cut", "1", last}, 0}, {{"-chop", "10"}, n - 10},
        {{"-chop", last}, 0},           {{"-wait", "35"}, n + 35}, {{"-wait", "1.5"}, n + 2},
    };
    for (std::size_t i = 0; i < jobs.size(); i++) {
        std::vector<std::string> args = jobs[i].args;
        const std::string out = "out" + std::to_string(i) + ".lmp";
        SCOPED_TRACE(args[0] + " " + args[1] + (args.size() > 2 ? " " + args[2] : ""));
        args.insert(args.end(), {"rec.lmp", out});
        testlib::run_result r = tavorin(args);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const std::string bytes = read_file(path(out));
        const std::size_t end = 13 + 4 * static_cast<std::size_t>(jobs[i].tics);
        ASSERT_EQ(bytes.size(), end + 1 + footer.size());
        EXPECT_EQ(bytes.substr(end), "\x80" + footer);
        EXPECT_EQ(get_mtime(path(out)), stamp);
        expect_plays(out, jobs[i].tics);
        expect_listed(out, jobs[i].tics);
    }
    EXPECT_TRUE(same_bytes(read_file(path("rec.lmp")), recorded));

    // -ver and -viewer write their bytes alone and leave the footer.
    std::string want = recorded;
    want[0] = '\x6a';
    testlib::run_result r = tavorin({"-ver", "1.6", "-viewer", "1", "rec.lmp"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(same_bytes(read_file(path("rec.lmp")), want));
    expect_plays("rec.lmp", n);
    expect_listed("rec.lmp", n);
}

const recorder recorders[] = {
    {"dsda-doom", "DSDA_DOOM", "2", true},
    {"woof", "WOOF", "vanilla", false},
};

INSTANTIATE_TEST_SUITE_P(engines, recorded_test, ::testing::ValuesIn(recorders),
                         [](const ::testing::TestParamInfo<recorder>& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('-'));
                         });

}  // namespace
