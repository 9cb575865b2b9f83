// The bundled examples of today's formats, built byte by byte by
// examples/make_examples.py, are demos the engines take: dsda-doom plays
// each for the tics the program reports and finds the signature of a
// PWAD footer genuine; woof plays its own MBF21 demo.
#include "lib/fixture.h"
#include "engine_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using engines::engine_run;
using testlib::file_exists;
using testlib::read_file;

struct example {
    const char* name;
    bool signed_footer;  // a PWAD footer with its FEATURES signature
    bool woof;           // woof plays it too
};

class examples_engine : public testlib::temp_dir_test, public ::testing::WithParamInterface<example> {
protected:
    std::string dsda, woof, iwad;

    void SetUp() override
    {
        temp_dir_test::SetUp();
        if (HasFatalFailure())
            return;
        dsda = engines::find_engine();
        woof = engines::find_program("WOOF", "woof");
        iwad = engines::wad_folder() + "/freedoom2.wad";
        std::string missing;
        if (dsda.empty() || (GetParam().woof && woof.empty()))
            missing = "dsda-doom or woof not installed";
        else if (!file_exists(iwad))
            missing = "freedoom not installed (no " + iwad + ")";
        if (!missing.empty()) {
            if (engines::engine_required())
                FAIL() << missing;
            GTEST_SKIP() << missing;
        }
        ASSERT_EQ(mkdir(path("home").c_str(), 0755), 0) << std::strerror(errno);
        testlib::write_file(path(GetParam().name),
                            read_file(std::string(TAVORIN_EXAMPLES_DIR) + "/" + GetParam().name));
    }
};

void PrintTo(const example& e, std::ostream* os)
{
    *os << e.name;
}

TEST_P(examples_engine, plays_for_the_tics_reported_with_a_genuine_signature)
{
    const testlib::run_result report = tavorin({GetParam().name});
    ASSERT_EQ(report.code, 0) << testlib::ran(report);
    const double tics = engines::game_tics(report.out);
    ASSERT_GT(tics, 0) << report.out;

    // -analysis writes analysis.txt in the engine's folder, with the
    // signature's verdict: 1 genuine, -1 not.
    const engine_run played = engines::run_engine({dsda, "-iwad", iwad, "-timedemo", path(GetParam().name), "-nosound",
                                                   "-nomusic", "-nodraw", "-analysis"},
                                                  path("home"));
    EXPECT_EQ(played.code, 0) << played.output;
    EXPECT_EQ(played.tics, tics) << played.output;
    const std::string analysis = read_file(path("home/analysis.txt"));
    if (GetParam().signed_footer) {
        EXPECT_NE(analysis.find("signature 1\n"), std::string::npos) << analysis;
    }

    if (GetParam().woof) {
        const engine_run own = engines::play(woof, iwad, path(GetParam().name), path("home"));
        EXPECT_EQ(own.tics, tics) << own.output;  // woof ends a timedemo with 255
    }
}

INSTANTIATE_TEST_SUITE_P(bundled, examples_engine,
                         ::testing::Values(example{"mbf21.lmp", false, true}, example{"dsda.lmp", true, false},
                                           example{"longtics.lmp", true, false}),
                         [](const ::testing::TestParamInfo<example>& info) {
                             const std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
