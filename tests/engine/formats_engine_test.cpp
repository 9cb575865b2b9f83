// The demo formats of today's engines, recorded by dsda-doom and woof while
// the tests run: the Boom, MBF, PrBoom and MBF21 headers, 1.91 long tics,
// and dsda-doom's DSDA extension. The program must count the tics the
// engine plays, give the -complevel that dsda-doom names on playback, and
// every job must write a demo that dsda-doom (and woof, for its own
// recordings) plays for exactly the expected tics at the same
// compatibility. Without the engines or the game data the tests are
// skipped, or fail when TAVORIN_ENGINE_REQUIRED is set.

#include "lib/fixture.h"
#include "engine_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using engines::engine_run;
using testlib::file_exists;
using testlib::get_mtime;
using testlib::joined;
using testlib::read_file;
using testlib::same_bytes;

struct recording {
    const char* name;                  // of the test
    const char* engine;                // the recording engine's program
    const char* variable;              // the variable that may name it instead
    std::vector<std::string> options;  // after -record
    const char* version;               // the report's LMP Version
    int complevel;                     // the report's -complevel; -1: no such line
    bool longtics;
    bool dsda;                         // the DSDA extension first
};

void PrintTo(const recording& r, std::ostream* os)
{
    *os << r.engine << " " << joined(r.options);
}

// The -complevel of what dsda-doom prints as "Compatibility: ..." when it
// plays a demo; -1 for a name not listed.
int level_of(const std::string& compatibility)
{
    static const std::map<std::string, int> levels = {
        {"Doom v1.666", 1},          {"Doom/Doom2 v1.9", 2},       {"Ultimate Doom/Doom95", 3},
        {"\"boom compatibility\"", 7}, {"boom v2.01", 8},           {"boom v2.02", 9},
        {"lxdoom v1.3.2+", 10},      {"MBF", 11},                  {"PrBoom v2.1.0-2.1.1", 13},
        {"PrBoom v2.1.2-v2.2.6", 14}, {"PrBoom v2.3.x", 15},        {"PrBoom 2.4.0", 16},
        {"Current PrBoom", 17},      {"MBF21", 21},
    };
    auto found = levels.find(compatibility);
    return found == levels.end() ? -1 : found->second;
}

long long be32_at(const std::string& bytes, std::size_t at)
{
    long long v = 0;
    for (std::size_t i = 0; i < 4; i++)
        v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}

// Where the end marker of a recording of one player stands, found from
// the bytes as the engines wrote them: the stored offset of the DSDA
// extension, else the header's size and the records of tics inputs.
std::size_t end_of(const std::string& bytes, int tics, bool longtics)
{
    const auto version = static_cast<unsigned char>(bytes.at(0));
    if (version == 255)
        return static_cast<std::size_t>(be32_at(bytes, 8));
    std::size_t header = 109;
    if (version < 200)
        header = 13;
    else if (version == 200)
        header = 301;
    else if (version == 221)
        header = 65 + static_cast<unsigned char>(bytes.at(32));
    return header + static_cast<std::size_t>(tics) * (longtics ? 5 : 4);
}

class formats_engine : public testlib::temp_dir_test, public ::testing::WithParamInterface<recording> {
protected:
    const testlib::mtime stamp{1234567890, 123456789};
    std::string dsda;      // plays every demo
    std::string recorder;  // the engine that recorded it
    std::string iwad;
    std::string recorded;  // the demo's bytes
    engine_run played;     // dsda-doom's run of it
    std::string footer;    // the bytes after its end marker

    void SetUp() override
    {
        temp_dir_test::SetUp();
        if (HasFatalFailure())
            return;
        dsda = engines::find_engine();
        recorder = engines::find_program(GetParam().variable, GetParam().engine);
        iwad = engines::wad_folder() + "/freedoom2.wad";
        std::string missing;
        if (dsda.empty())
            missing = "dsda-doom not installed";
        else if (recorder.empty())
            missing = std::string(GetParam().engine) + " not installed";
        else if (!file_exists(iwad))
            missing = "freedoom not installed (no " + iwad + ")";
        if (!missing.empty()) {
            if (engines::engine_required())
                FAIL() << missing;
            GTEST_SKIP() << missing;
        }
        ASSERT_EQ(mkdir(path("home").c_str(), 0755), 0) << std::strerror(errno);
        ASSERT_NO_FATAL_FAILURE(record());
    }

    // Record MAP01 for four seconds, the player standing still (over 100
    // tics), and play the recording once.
    void record()
    {
        std::vector<std::string> words = {recorder, "-iwad", iwad, "-record", "rec", "-skill", "4",
                                          "-warp", "1", "-nosound", "-nomusic"};
        words.insert(words.end(), GetParam().options.begin(), GetParam().options.end());
        if (std::string(GetParam().engine) == "dsda-doom")
            words.push_back("-nodraw");
        engine_run run = engines::run_engine(words, path("home"), 4);
        ASSERT_TRUE(file_exists(path("home/rec.lmp"))) << run.output;
        recorded = read_file(path("home/rec.lmp"));
        ASSERT_GT(recorded.size(), 120u) << run.output;
        put("rec.lmp", recorded, stamp);
        played = play("rec.lmp");
        ASSERT_EQ(played.code, 0) << played.output;
        ASSERT_GT(played.tics, 30) << played.output;
        ASSERT_EQ(static_cast<unsigned char>(recorded[0]) == 255, GetParam().dsda);
        const std::size_t end = end_of(recorded, played.tics, GetParam().longtics);
        ASSERT_LT(end, recorded.size());
        ASSERT_EQ(recorded[end], '\x80') << "no end marker where the recording's tics end";
        footer = recorded.substr(end + 1);
    }

    engine_run play(const std::string& name)
    {
        return engines::play(dsda, iwad, path(name), path("home"));
    }

    // The program's report of a demo of the folder, exit code 0.
    std::string report(const std::string& name)
    {
        testlib::run_result r = tavorin({name});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        return r.out;
    }
};

TEST_P(formats_engine, report_counts_the_tics_and_names_the_compatibility_played)
{
    const recording& rec = GetParam();
    const std::string out = report("rec.lmp");
    EXPECT_EQ(engines::game_tics(out), played.tics) << out;
    EXPECT_EQ(engines::text_after(out, "LMP Version   : "), rec.version) << out;
    const std::string complevel = engines::text_after(out, "-complevel    : ");
    if (rec.complevel < 0) {
        // 1.91 is played with the rules of 1.9.
        EXPECT_EQ(complevel, "") << out;
        EXPECT_EQ(level_of(played.compatibility), 2) << played.compatibility;
    } else {
        EXPECT_EQ(complevel, std::to_string(rec.complevel)) << out;
        EXPECT_EQ(complevel, std::to_string(level_of(played.compatibility)))
            << "dsda-doom plays it as " << played.compatibility;
    }
    EXPECT_EQ(engines::text_after(out, "-longtics     : "), rec.longtics ? "Yes" : "") << out;
    EXPECT_EQ(engines::text_after(out, "DSDA format   : "), rec.dsda ? "2" : "") << out;
    EXPECT_EQ(engines::text_after(out, "Footer        : "), std::to_string(footer.size()) + " bytes") << out;
}

// Each job writes a demo that dsda-doom plays for exactly the expected
// tics at the recording's compatibility, that the program counts the same,
// that ends in the footer and keeps the source's time; woof also plays
// those of its own recordings.
TEST_P(formats_engine, every_job_plays_for_the_expected_tics)
{
    const recording& rec = GetParam();
    const int n = played.tics;
    const std::string last = std::to_string(n);
    struct job {
        std::vector<std::string> args;
        int tics;
    };
    const std::vector<job> jobs = {
        {{"-cut", "10", "20"}, n - 11}, {{"-cut", "1", last}, 0},   {{"-cut", "10.5", "20.5"}, n - 10},
        {{"-chop", "10"}, n - 10},      {{"-chop", last}, 0},       {{"-chop", "0.5"}, n},
        {{"-wait", "35"}, n + 35},      {{"-wait", "1.5"}, n + 2},
    };
    const bool woof = std::string(rec.engine) == "woof";
    for (std::size_t i = 0; i < jobs.size(); i++) {
        std::vector<std::string> args = jobs[i].args;
        const std::string out = "out" + std::to_string(i) + ".lmp";
        SCOPED_TRACE(joined(args));
        args.insert(args.end(), {"rec.lmp", out});
        testlib::run_result r = tavorin(args);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const std::string bytes = read_file(path(out));
        const std::size_t end = end_of(bytes, jobs[i].tics, rec.longtics);
        ASSERT_LT(end, bytes.size());
        EXPECT_EQ(bytes.substr(end), "\x80" + footer);
        if (rec.dsda) {
            EXPECT_EQ(be32_at(bytes, 12), jobs[i].tics) << "the stored count";
        }
        EXPECT_EQ(get_mtime(path(out)), stamp);

        engine_run run = play(out);
        EXPECT_EQ(run.code, 0) << run.output;
        EXPECT_EQ(run.tics, jobs[i].tics) << run.output;
        EXPECT_EQ(run.compatibility, played.compatibility) << run.output;
        EXPECT_EQ(run.output.find("footer is corrupted"), std::string::npos) << run.output;
        if (woof) {
            engine_run own = engines::play(recorder, iwad, path(out), path("home"));
            EXPECT_EQ(own.tics, jobs[i].tics) << own.output;
        }
        EXPECT_EQ(engines::game_tics(report(out)), jobs[i].tics);
    }
    EXPECT_TRUE(same_bytes(read_file(path("rec.lmp")), recorded));
    EXPECT_EQ(get_mtime(path("rec.lmp")), stamp);
}

// The lines of a text with the tic line of tic k (its number first)
// removed, or written twice.
std::string edited_text(const std::string& text, int k, bool twice)
{
    const std::string number = "\n" + std::to_string(k) + " ";
    const std::size_t at = text.find(number);
    if (at == std::string::npos)
        return text;
    const std::size_t end = text.find('\n', at + 1);
    const std::string line = text.substr(at + 1, end - at);
    return text.substr(0, at + 1) + (twice ? line + line : "") + text.substr(end + 1);
}

// -totext and -fromtext give back the recording byte for byte; a tic line
// removed or written twice gives a demo that plays one tic less or more,
// its stored count (DSDA) written anew, its footer kept; the text's time
// is the built demo's.
TEST_P(formats_engine, text_round_trip_and_edited_tics_play_as_edited)
{
    const recording& rec = GetParam();
    const int n = played.tics;
    testlib::run_result r = tavorin({"-totext", "rec.lmp", "rec"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const std::string text = read_file(path("rec.txt"));
    const testlib::mtime text_time{1300000000, 5};
    struct edit {
        const char* what;
        std::string text;
        int tics;
    };
    const std::vector<edit> edits = {
        {"as written", text, n},
        {"tic 10 removed", edited_text(text, 10, false), n - 1},
        {"tic 20 twice", edited_text(text, 20, true), n + 1},
    };
    for (const edit& e : edits) {
        SCOPED_TRACE(e.what);
        put("edit.txt", e.text, text_time);
        r = tavorin({"-fromtext", "edit", "built"});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        const std::string bytes = read_file(path("built.lmp"));
        if (e.tics == n) {
            EXPECT_TRUE(same_bytes(bytes, recorded));
        }
        EXPECT_EQ(get_mtime(path("built.lmp")), text_time);
        const std::size_t end = end_of(bytes, e.tics, rec.longtics);
        ASSERT_LT(end, bytes.size());
        EXPECT_EQ(bytes.substr(end), "\x80" + footer);
        if (rec.dsda) {
            EXPECT_EQ(be32_at(bytes, 12), e.tics) << "the stored count";
        }
        engine_run run = play("built.lmp");
        EXPECT_EQ(run.code, 0) << run.output;
        EXPECT_EQ(run.tics, e.tics) << run.output;
        EXPECT_EQ(run.compatibility, played.compatibility) << run.output;
        if (std::string(rec.engine) == "woof") {
            engine_run own = engines::play(recorder, iwad, path("built.lmp"), path("home"));
            EXPECT_EQ(own.tics, e.tics) << own.output;
        }
    }
}

// A note appended after the recording's footer: the tics still end at the
// first end marker, a PWAD footer still names what it named (the engine
// reads it by its directory) and a text one is a longer text, and every
// job keeps it after its own marker, where the engine stops as it did.
TEST_P(formats_engine, a_note_after_the_footer_changes_no_count)
{
    const int n = played.tics;
    const std::string note = "a note a player appended\n";
    put("noted.lmp", recorded + note, stamp);
    const std::string out = report("noted.lmp");
    EXPECT_EQ(engines::game_tics(out), n) << out;
    EXPECT_EQ(engines::text_after(out, "Footer        : "), std::to_string(footer.size() + note.size()) + " bytes")
        << out;
    if (footer.rfind("PWAD", 0) == 0) {
        EXPECT_EQ(engines::text_after(out, "Source port   : "), engines::text_after(report("rec.lmp"), "Source port   : "))
            << out;
    }
    struct job {
        std::vector<std::string> args;
        int tics;
    };
    const std::vector<job> jobs = {{{"-wait", "35"}, n + 35}, {{"-cut", "1", "35"}, n - 35}, {{"-chop", "10"}, n - 10}};
    for (std::size_t i = 0; i < jobs.size(); i++) {
        std::vector<std::string> args = jobs[i].args;
        const std::string name = "noted" + std::to_string(i) + ".lmp";
        SCOPED_TRACE(joined(args));
        args.insert(args.end(), {"noted.lmp", name});
        testlib::run_result r = tavorin(args);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const std::string bytes = read_file(path(name));
        const std::size_t end = end_of(bytes, jobs[i].tics, GetParam().longtics);
        ASSERT_LT(end, bytes.size());
        EXPECT_EQ(bytes.substr(end), "\x80" + footer + note);
        engine_run run = play(name);
        EXPECT_EQ(run.code, 0) << run.output;
        EXPECT_EQ(run.tics, jobs[i].tics) << run.output;
        EXPECT_EQ(engines::game_tics(report(name)), jobs[i].tics);
    }
}

const std::vector<recording> recordings = {
    {"dsda_2_longtics", "dsda-doom", "DSDA_DOOM", {"-complevel", "2", "-longtics"}, "1.91", -1, true, false},
    {"dsda_8", "dsda-doom", "DSDA_DOOM", {"-complevel", "8"}, "Boom 2.01", 8, false, false},
    {"dsda_9", "dsda-doom", "DSDA_DOOM", {"-complevel", "9"}, "Boom 2.02", 9, false, false},
    {"dsda_11", "dsda-doom", "DSDA_DOOM", {"-complevel", "11"}, "MBF", 11, false, false},
    {"dsda_13", "dsda-doom", "DSDA_DOOM", {"-complevel", "13"}, "PrBoom 2.1", 13, false, false},
    {"dsda_14", "dsda-doom", "DSDA_DOOM", {"-complevel", "14"}, "PrBoom 2.2", 14, false, false},
    {"dsda_15", "dsda-doom", "DSDA_DOOM", {"-complevel", "15"}, "PrBoom 2.3", 15, false, false},
    {"dsda_16", "dsda-doom", "DSDA_DOOM", {"-complevel", "16"}, "PrBoom 2.4", 16, false, false},
    {"dsda_17", "dsda-doom", "DSDA_DOOM", {"-complevel", "17"}, "PrBoom 2.5", 17, true, false},
    {"dsda_21", "dsda-doom", "DSDA_DOOM", {"-complevel", "21"}, "MBF21", 21, true, false},
    {"woof", "woof", "WOOF", {}, "MBF21", 21, true, false},
    {"woof_boom", "woof", "WOOF", {"-complevel", "boom"}, "Boom 2.02", 9, false, false},
    {"woof_mbf", "woof", "WOOF", {"-complevel", "mbf"}, "MBF", 11, false, false},
    {"dsda_21_dsdademo", "dsda-doom", "DSDA_DOOM", {"-complevel", "21", "-dsdademo"}, "MBF21", 21, true, true},
    {"dsda_9_dsdademo", "dsda-doom", "DSDA_DOOM", {"-complevel", "9", "-dsdademo"}, "Boom 2.02", 9, false, true},
};

INSTANTIATE_TEST_SUITE_P(recorded, formats_engine, ::testing::ValuesIn(recordings),
                         [](const ::testing::TestParamInfo<recording>& info) { return std::string(info.param.name); });

}  // namespace
