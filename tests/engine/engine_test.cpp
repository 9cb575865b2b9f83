// Round trips through a real game engine. The demos stored in the Freedoom
// IWADs, and every demo the program makes of them, are played by dsda-doom;
// the engine must play exactly as many tics as the program says and accept
// the versions the program writes. Without the engine or the game data the
// tests are skipped, or fail when TAVORIN_ENGINE_REQUIRED is set (for CI,
// where both must be there).

#include "lib/fixture.h"
#include "wad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using testlib::file_exists;
using testlib::get_mtime;
using testlib::joined;
using testlib::read_file;
using testlib::same_bytes;

// What one run of the engine showed.
struct engine_run {
    int code = -1;
    int tics = -1;              // from "Timed N gametics ...", -1 without that line
    std::string compatibility;  // the text after "Compatibility: "
    std::string output;         // standard output and error, for failure messages
};

// The engine named by $DSDA_DOOM, else dsda-doom in $PATH or /usr/games
// (where Debian puts it); empty when there is none.
std::string find_engine()
{
    const char* chosen = std::getenv("DSDA_DOOM");
    if (chosen != nullptr && *chosen != '\0')
        return access(chosen, X_OK) == 0 ? chosen : "";
    const char* path = std::getenv("PATH");
    std::string dirs = std::string(path != nullptr ? path : "") + ":/usr/games";
    std::stringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        std::string candidate = (dir.empty() ? "." : dir) + "/dsda-doom";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// $DOOMWADDIR, else the folder of Debian's freedoom package.
std::string wad_folder()
{
    const char* dir = std::getenv("DOOMWADDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/usr/share/games/doom";
}

std::string text_after(const std::string& output, const std::string& label)
{
    std::size_t at = output.find(label);
    if (at == std::string::npos)
        return "";
    at += label.size();
    std::string rest = output.substr(at, output.find('\n', at) - at);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' '))
        rest.pop_back();
    return rest;
}

// Play demo headless as a timedemo: no window, no sound, HOME in a folder
// of the test so that no user configuration takes part. A run that hangs
// is ended after two minutes.
engine_run play(const std::string& engine, const std::string& iwad, const std::string& demo,
                const std::string& home)
{
    std::vector<std::string> words = {engine, "-iwad", iwad, "-timedemo", demo,
                                      "-nosound", "-nomusic", "-nodraw"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) {
        std::string var = *e;
        if (var.rfind("HOME=", 0) != 0 && var.rfind("SDL_VIDEODRIVER=", 0) != 0 &&
            var.rfind("SDL_AUDIODRIVER=", 0) != 0)
            env.push_back(var);
    }
    env.push_back("HOME=" + home);
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> argv, envp;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    for (std::string& v : env)
        envp.push_back(&v[0]);
    envp.push_back(nullptr);

    std::string log = home + "/engine-output";
    int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    engine_run run;
    if (log_fd < 0) {
        run.output = "cannot create " + log + ": " + std::strerror(errno);
        return run;
    }
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDONLY);
        if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(log_fd, 1) < 0 || dup2(log_fd, 2) < 0 ||
            chdir(home.c_str()) != 0)
            _exit(126);
        alarm(120);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(log_fd);
    if (pid < 0) {
        run.output = std::string("fork: ") + std::strerror(errno);
        return run;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = read_file(log);
    std::string timed = text_after(run.output, "Timed ");
    if (!timed.empty())
        run.tics = std::atoi(timed.c_str());
    run.compatibility = text_after(run.output, "Compatibility: ");
    return run;
}

// The count of the report's "Game Tics" line; -1 without that line.
double game_tics(const std::string& report)
{
    std::string value = text_after(report, "Game Tics     : ");
    return value.empty() ? -1 : std::strtod(value.c_str(), nullptr);
}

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
        return ::play(engine, iwad, path(name), path("home"));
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

}  // namespace
