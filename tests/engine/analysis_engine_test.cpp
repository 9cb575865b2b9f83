// -analysis against dsda-doom's own: demos that dsda-doom records while
// the tests run, with each start option that decides a value (skills 1 to
// 5, -nomonsters, -respawn, -fast, -solo-net, -coop_spawns, -dsdademo,
// 13-byte demos of both Freedoom IWADs at their complevels, turbo moves
// taken over from a playback), and copies edited afterwards. dsda-doom
// plays each with -analysis; its analysis.txt and its "Compatibility:"
// line must say what the program says. Skipped without the engine or the
// game data, failed then under TAVORIN_ENGINE_REQUIRED.
#include "lib/fixture.h"
#include "lib/footer_bytes.h"
#include "lib/json.h"
#include "engine_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engines::engine_run;
using testlib::file_exists;
using testlib::json_value;
using testlib::read_file;

// The -complevel of dsda-doom's name for it; -1 for a name not listed.
int level_of(const std::string& compatibility)
{
    static const std::map<std::string, int> levels = {
        {"Doom v1.2", 0},  {"Doom v1.666", 1}, {"Doom/Doom2 v1.9", 2}, {"Ultimate Doom/Doom95", 3},
        {"Final Doom", 4}, {"boom v2.02", 9},  {"MBF21", 21},
    };
    const auto found = levels.find(compatibility);
    return found == levels.end() ? -1 : found->second;
}

// analysis.txt: a key, a blank, the value, a line each.
std::map<std::string, std::string> keys_of(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos)
            keys[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return keys;
}

// A recording, and what dsda-doom was found to say of it: its category
// and compatibility (every recording is signed, turbo only when moving).
struct recording {
    const char* name;
    const char* iwad;
    std::vector<std::string> options;  // after -record
    const char* category;
    const char* compatibility;
    bool moving = false;  // taken over (-recordfromto) from a demo of turbo moves, under -turbo
};

void PrintTo(const recording& r, std::ostream* os)
{
    *os << r.name;
}

class analysis_engine : public testlib::temp_dir_test {
protected:
    std::string dsda;

    void SetUp() override
    {
        temp_dir_test::SetUp();
        if (HasFatalFailure())
            return;
        dsda = engines::find_engine();
        std::string missing;
        if (dsda.empty())
            missing = "dsda-doom not installed";
        for (const char* wad : {"freedoom1.wad", "freedoom2.wad"}) {
            if (missing.empty() && !file_exists(engines::wad_folder() + "/" + wad))
                missing = std::string("freedoom not installed (no ") + wad + ")";
        }
        if (!missing.empty()) {
            if (engines::engine_required())
                FAIL() << missing;
            GTEST_SKIP() << missing;
        }
        ASSERT_EQ(mkdir(path("home").c_str(), 0755), 0) << std::strerror(errno);
    }

    std::string wad(const std::string& name) const { return engines::wad_folder() + "/" + name; }

    // Record a few seconds of MAP01 (E1M1), standing still unless the
    // recording takes over the playback of a demo that runs forward at
    // 100, beyond what a key gives, into rec.lmp.
    void record(const recording& r)
    {
        const bool doom1 = std::string(r.iwad) == "freedoom1.wad";
        std::vector<std::string> words = {dsda, "-iwad", wad(r.iwad), "-skill", "4", "-nosound", "-nomusic",
                                          "-nodraw", "-warp", "1"};
        if (doom1)
            words.push_back("1");
        words.insert(words.end(), r.options.begin(), r.options.end());
        if (r.moving) {
            std::string fast = testlib::bytes({109, 3, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0});
            for (int t = 0; t < 100; t++)
                fast += t < 70 ? testlib::bytes({100, 0, 0, 0}) : testlib::zeros(4);
            testlib::write_file(path("home/moving.lmp"), fast + testlib::end_marker);
            words.insert(words.end(), {"-turbo", "200", "-recordfromto", "moving.lmp", "rec"});
        } else {
            words.insert(words.end(), {"-record", "rec"});
        }
        const engine_run run = engines::run_engine(words, path("home"), r.moving ? 5 : 3);
        ASSERT_TRUE(file_exists(path("home/rec.lmp"))) << run.output;
        testlib::write_file(path("rec.lmp"), read_file(path("home/rec.lmp")));
    }

    // dsda-doom plays name with -analysis, with the IWAD given or, when
    // none is, with the one its footer names; its keys, and its
    // compatibility under "compatibility".
    std::map<std::string, std::string> engine_analysis(const std::string& name, const std::string& iwad)
    {
        std::remove(path("home/analysis.txt").c_str());
        std::vector<std::string> words = {dsda};
        if (!iwad.empty())
            words.insert(words.end(), {"-iwad", wad(iwad)});
        words.insert(words.end(), {"-timedemo", path(name), "-nosound", "-nomusic", "-nodraw", "-analysis"});
        const engine_run run = engines::run_engine(words, path("home"));
        EXPECT_EQ(run.code, 0) << run.output;
        std::map<std::string, std::string> keys = keys_of(read_file(path("home/analysis.txt")));
        EXPECT_FALSE(keys.empty()) << "no analysis.txt\n" << run.output;
        keys["compatibility"] = run.compatibility;
        return keys;
    }

    // The program's JSON object of name with -analysis.
    json_value program_analysis(const std::string& name)
    {
        const testlib::run_result r = tavorin({"--json", "-analysis", name});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        return testlib::parse_json(r.out);
    }

    // What the program says of name against what dsda-doom says when it
    // plays it; the engine's keys, for more checks.
    std::map<std::string, std::string> expect_agreement(const std::string& name, const std::string& iwad = "")
    {
        const json_value o = program_analysis(name);
        std::map<std::string, std::string> e = engine_analysis(name, iwad);
        SCOPED_TRACE(name + ": " + o.text + "\n" + read_file(path("home/analysis.txt")));
        const json_value& a = o["analysis"];
        const auto flag = [&e](const char* key) { return e[key] == "1"; };
        EXPECT_EQ(o["skill"].text, e["skill"]);
        EXPECT_EQ(o["nomonsters"].boolean, flag("nomonsters"));
        EXPECT_EQ(o["respawn"].boolean, flag("respawn"));
        EXPECT_EQ(o["fast"].boolean, flag("fast"));
        EXPECT_EQ(a["turbo"].boolean, flag("turbo"));
        const bool other = !a["category"].is_null() && a["category"].string == "Other";
        EXPECT_EQ(other, e["category"] == "Other") << "dsda-doom: " << e["category"];
        const std::string command_line = o["footer"].is_null() ? "" : o["footer"]["command_line"].string;
        for (const char* key : {"solo_net", "coop_spawns"}) {
            std::string option = std::string("-") + key;
            if (option == "-solo_net")
                option = "-solo-net";
            EXPECT_EQ(flag(key), command_line.find(option) != std::string::npos) << key;
            if (flag(key)) {
                EXPECT_TRUE(other) << key;
            }
        }
        const std::map<std::string, std::string> signatures = {{"1", "Valid"}, {"-1", "Invalid"}, {"0", ""}};
        EXPECT_EQ(a["signature"].is_null() ? "" : a["signature"].string, signatures.at(e["signature"]));
        const json_value& level = a["complevel"].is_null() ? o["complevel"] : a["complevel"];
        EXPECT_EQ(level.is_null() ? -1 : std::stoi(level.text), level_of(e["compatibility"]))
            << "dsda-doom plays it as " << e["compatibility"];
        return e;
    }
};

class recorded_analysis : public analysis_engine, public ::testing::WithParamInterface<recording> {};

TEST_P(recorded_analysis, agrees_with_the_engine)
{
    const recording& r = GetParam();
    ASSERT_NO_FATAL_FAILURE(record(r));
    std::map<std::string, std::string> e = expect_agreement("rec.lmp");
    EXPECT_EQ(e["category"], r.category);
    EXPECT_EQ(e["compatibility"], r.compatibility);
    EXPECT_EQ(e["signature"], "1");
    EXPECT_EQ(e["turbo"], r.moving ? "1" : "0");
}

const char* const v19 = "Doom/Doom2 v1.9";
const char* const ultimate = "Ultimate Doom/Doom95";

const std::vector<recording> recordings = {
    {"skill_1", "freedoom2.wad", {"-complevel", "2", "-skill", "1"}, "Other", v19},
    {"skill_2", "freedoom2.wad", {"-complevel", "2", "-skill", "2"}, "Other", v19},
    {"skill_3", "freedoom2.wad", {"-complevel", "2", "-skill", "3"}, "Other", v19},
    {"skill_4", "freedoom2.wad", {"-complevel", "2"}, "Stroller", v19},
    {"skill_5", "freedoom2.wad", {"-complevel", "2", "-skill", "5"}, "NM Speed", v19},
    {"skill_5_nomonsters", "freedoom2.wad", {"-complevel", "2", "-skill", "5", "-nomonsters"}, "Other", v19},
    {"skill_5_respawn_fast", "freedoom2.wad", {"-complevel", "2", "-skill", "5", "-respawn", "-fast"}, "NM Speed",
     v19},
    {"nomonsters", "freedoom2.wad", {"-complevel", "2", "-nomonsters"}, "NoMo", v19},
    {"respawn", "freedoom2.wad", {"-complevel", "2", "-respawn"}, "Other", v19},
    {"fast", "freedoom2.wad", {"-complevel", "2", "-fast"}, "Other", v19},
    {"nomonsters_fast", "freedoom2.wad", {"-complevel", "2", "-nomonsters", "-fast"}, "Other", v19},
    {"solo_net", "freedoom2.wad", {"-complevel", "2", "-solo-net"}, "Other", v19},
    {"coop_spawns", "freedoom2.wad", {"-complevel", "2", "-coop_spawns"}, "Other", v19},
    {"dsdademo", "freedoom2.wad", {"-complevel", "2", "-dsdademo"}, "Other", v19},
    {"dsdademo_boom", "freedoom2.wad", {"-complevel", "9", "-dsdademo"}, "Other", "boom v2.02"},
    {"mbf21", "freedoom2.wad", {"-complevel", "21"}, "Stroller", "MBF21"},
    {"doom1_complevel_0", "freedoom1.wad", {"-complevel", "0"}, "Stroller", "Doom v1.2"},
    {"doom1_complevel_1", "freedoom1.wad", {"-complevel", "1"}, "Stroller", "Doom v1.666"},
    {"doom1_complevel_2", "freedoom1.wad", {"-complevel", "2"}, "Stroller", v19},
    {"doom1_complevel_3", "freedoom1.wad", {"-complevel", "3"}, "Stroller", ultimate},
    {"doom2_complevel_3", "freedoom2.wad", {"-complevel", "3"}, "Stroller", ultimate},
    {"turbo", "freedoom2.wad", {"-complevel", "2"}, "Other", v19, true},
};

INSTANTIATE_TEST_SUITE_P(dsda, recorded_analysis, ::testing::ValuesIn(recordings),
                         [](const ::testing::TestParamInfo<recording>& info) { return std::string(info.param.name); });

// The footer's CMDLINE lump made to say command_line.
std::string with_command_line(const std::string& demo, const std::string& command_line)
{
    const std::size_t footer = demo.rfind("PWAD");
    return demo.substr(0, footer) + testlib::pwad({{"FEATURES", "Tachyeres pteneres\n"}, {"CMDLINE", command_line}});
}

// Copies of one recording made by the program's jobs and by hand: every
// edit after recording makes the signature Invalid, as the engine finds;
// the footer's -iwad decides a 1.9 demo's level when there is no
// -complevel; without a footer the IWAD that plays it decides, which the
// file does not name.
TEST_F(analysis_engine, edited_copies)
{
    ASSERT_NO_FATAL_FAILURE(record({"doom1", "freedoom1.wad", {"-complevel", "3", "-skill", "5"}, "", ""}));
    const std::string rec = read_file(path("rec.lmp"));
    for (const std::vector<std::string>& job :
         {std::vector<std::string>{"-wait", "35"}, {"-chop", "10"}, {"-cut", "5", "10"}}) {
        std::vector<std::string> args = job;
        args.insert(args.end(), {"rec.lmp", "job.lmp"});
        ASSERT_EQ(tavorin(args).code, 0);
        EXPECT_EQ(expect_agreement("job.lmp")["signature"], "-1") << job[0];
    }
    std::string moved = rec;
    moved[13 + 4 * 20] = 51;  // tic 20 forward at 51
    testlib::write_file(path("moved.lmp"), moved);
    std::map<std::string, std::string> e = expect_agreement("moved.lmp");
    EXPECT_EQ(e["turbo"], "1");
    EXPECT_EQ(e["category"], "Other");
    moved[13 + 4 * 20] = 50;
    testlib::write_file(path("moved.lmp"), moved);
    EXPECT_EQ(expect_agreement("moved.lmp")["turbo"], "0");

    // The footer's -iwad, without -complevel: The Ultimate DOOM's level
    // for freedoom1.wad, in any letter case or folder, 1.9's for
    // freedoom2.wad.
    testlib::write_file(path("doom1.lmp"), with_command_line(rec, "-iwad \"freedoom1.wad\""));
    EXPECT_EQ(expect_agreement("doom1.lmp")["compatibility"], "Ultimate Doom/Doom95");
    testlib::write_file(path("path.lmp"), with_command_line(rec, "-iwad \"" + wad("freedoom1.wad") + "\""));
    EXPECT_EQ(expect_agreement("path.lmp")["compatibility"], "Ultimate Doom/Doom95");
    testlib::write_file(path("doom2.lmp"), with_command_line(rec, "-iwad freedoom2.wad"));
    EXPECT_EQ(expect_agreement("doom2.lmp")["compatibility"], "Doom/Doom2 v1.9");

    // No footer: the file names no IWAD, so the program says 1.9's level,
    // which freedoom2.wad plays; freedoom1.wad plays it as The Ultimate
    // DOOM, which only the IWAD tells.
    const std::string bare = rec.substr(0, rec.rfind("PWAD"));
    testlib::write_file(path("bare.lmp"), bare);
    EXPECT_EQ(expect_agreement("bare.lmp", "freedoom2.wad")["signature"], "0");
    EXPECT_EQ(program_analysis("bare.lmp")["analysis"]["complevel"].text, "2");
    EXPECT_EQ(engine_analysis("bare.lmp", "freedoom1.wad")["compatibility"], "Ultimate Doom/Doom95");
    // The version decides the rest: 1.4 to 1.6 play at 1.
    std::string old = bare;
    old[0] = 106;
    testlib::write_file(path("old.lmp"), old);
    EXPECT_EQ(expect_agreement("old.lmp", "freedoom1.wad")["compatibility"], "Doom v1.666");
}

}  // namespace
