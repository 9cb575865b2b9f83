// The command line: usage text, argument errors, the value rules of -ver and
// -viewer, and the rules shared by -convert, -cut, -chop and -wait.
#include "harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

using namespace e2e;

namespace {

struct cli_case {
    std::vector<std::string> args;
    std::string out;
    int code;
    std::string err = "";
};

// What standard error adds to an unknown option.
const std::string help_pointer = "tavorin --help lists every option.\n";

// On POSIX a word beginning with '/' that names no option is a path; the
// Windows build keeps it an option.
bool host_has_slash_paths()
{
    return !on_windows();
}

const std::string usage =
    "Tavorin 1.0.0 2026-12-21\n"
    "Copyright (c) 2026 The Tavorin developers, MIT License\n"
    "\n"
    "Usage : Tavorin <File[.LMP]> | [options]\n"
    "\n"
    "Options can start with '-' or '/'.\n"
    "-ver <version>\n"
    "  Change LMP file version. Version can be 1.4 - 1.9\n"
    "-viewer [player #]\n"
    "  Cycle viewpoint, or, 1=Green, 2=Indigo, 3=Brown, 4=Red\n"
    "-convert <In[.LMP]> <Out[.LMP]> [version]\n"
    "  Converts 1.0 - 1.2 LMP to 1.4 - 1.9 LMP format\n"
    "-heretic\n"
    "  Must be used with Heretic LMP for -chop or -wait\n"
    "-chop <tics> <In[.LMP]> <Out[.LMP]>\n"
    "  Remove some tics at the end of LMP, 35 gametics = 1 second\n"
    "-wait <tics> <In[.LMP]> <Out[.LMP]>\n"
    "  Append some idle tics at the end of LMP\n";

const std::string no_file = "You must specify a LMP file.\n";

std::string not_found(const std::string& name)
{
    return "File not found - \"" + name + "\"\n";
}
const std::string different = "In.LMP and Out.LMP must be different files.\n";

class cmdline : public temp_dir_test {
protected:
    // Run every case in the temporary folder; nothing may appear on standard
    // error and no file may be left behind by an argument error.
    void run_cases(const std::vector<cli_case>& cases)
    {
        for (const cli_case& c : cases) {
            SCOPED_TRACE(joined(c.args));
            run_result r = tavorin(c.args);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(r.code, c.code);
        }
    }
};

TEST_F(cmdline, usage_text_for_no_argument_and_every_help_option)
{
    std::vector<cli_case> cases;
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {}, {"-?"}, {"-h"}, {"-help"}, {"/?"}, {"/h"}, {"/help"},
             {"a", "-h"},             // after one file argument
             {"-h", "a", "b"},        // later arguments are not looked at
             {"-help", "-bogus"},
             {"-heretic", "/?"},
             {"-ver", "1.9", "-help"},
             {"-viewer", "-h"},       // -h is no viewer number: the walk reads it
             {"-viewer", "2", "/h"}})
        cases.push_back({args, usage, 0});
    run_cases(cases);
}

// --help is the program's own: every option with its arguments, in at
// most 40 lines of at most 80 columns of printable ASCII. It ends the walk
// as -h does.
TEST_F(cmdline, own_help_names_every_option_and_fits_forty_lines_of_eighty_columns)
{
    const run_result help = tavorin({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    ASSERT_FALSE(help.out.empty());
    EXPECT_EQ(help.out.back(), '\n');
    EXPECT_NE(help.out, usage);
    const std::vector<std::string> lines = lines_of(help.out);
    EXPECT_LE(lines.size(), 40u);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;
        for (const char c : line)
            EXPECT_TRUE(c >= 32 && c <= 126) << "byte " << static_cast<int>(static_cast<unsigned char>(c)) << ": " << line;
    }
    EXPECT_EQ(lines.at(0) + "\n", tavorin({"--version"}).out);
    for (const char* option :
         {"--json <file or pattern>", "-analysis", "-ver <version>", "-viewer [player #]", "-cut <start> <end> <In> <Out>",
          "-chop <tics> <In> <Out>", "-wait <tics> <In> <Out>", "-convert <In> <Out> [version]", "-heretic",
          "-totext <In> <Out>", "-fromtext <In> <Out>",
          "-? | -h | -help", "--help", "--version", "Exit codes", "temporary name", "man tavorin", "README"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    run_cases({{{"a", "--help", "b"}, help.out, 0}, {{"-heretic", "--help", "-bogus"}, help.out, 0},
               {{"--json", "--help"}, help.out, 0}});
}

TEST_F(cmdline, usage_text_has_eighteen_lines_and_names_the_program)
{
    run_result r = tavorin({});
    const std::vector<std::string> lines = lines_of(r.out);
    EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << "text after the last line end";
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "Tavorin 1.0.0 2026-12-21");
    EXPECT_EQ(lines[1], "Copyright (c) 2026 The Tavorin developers, MIT License");
}

TEST_F(cmdline, gnu_style_version_prints_the_first_line_of_the_usage_text)
{
    run_cases({
        {{"--version"}, "Tavorin 1.0.0 2026-12-21\n", 0},
        {{"-heretic", "--version", "-bogus"}, "Tavorin 1.0.0 2026-12-21\n", 0},
    });
}

// Changed on purpose: standard error adds the help's pointer (and the
// nearest option, when one is close); on POSIX a word beginning with '/'
// that names no option is a path, and "--" ends the options.
TEST_F(cmdline, unrecognised_options_are_refused_as_typed)
{
    std::vector<cli_case> cases;
    std::vector<const char*> invalid = {"-x", "-", "-ver1.9", "-bogus"};
    if (!host_has_slash_paths())
        invalid.insert(invalid.end(), {"/", "/x"});
    for (const char* opt : invalid)
        cases.push_back({{opt}, std::string("Invalid parameter - \"") + opt + "\"\n", 1, help_pointer});
    cases.push_back({{"a", "-bogus"}, "Invalid parameter - \"-bogus\"\n", 1, help_pointer});
    cases.push_back({{"-bogus", "-h"}, "Invalid parameter - \"-bogus\"\n", 1, help_pointer});
    cases.push_back({{"-heretic", "-ver", "1.5", "-x", "a"}, "Invalid parameter - \"-x\"\n", 1, help_pointer});
    // Close to an option: it is named.
    std::vector<std::pair<const char*, const char*>> near_ones({
             {"-HELP", "-help"}, {"--HELP", "--help"}, {"--versio", "--version"}, {"-version", "--version"},
             {"-Heretic", "-heretic"}, {"-hel", "-help"}, {"-helpx", "-help"}, {"-VIEWER", "-viewer"},
             {"-chop=1", "-chop"}, {"-json", "--json"}, {"-recursive", "--recursive"}});
    if (!host_has_slash_paths())
        near_ones.insert(near_ones.end(), {{"/H", "/h"}, {"/-h", "/h"}, {"/Viewer", "/viewer"}});
    for (const auto& [opt, near] : near_ones)
        cases.push_back({{opt}, std::string("Invalid parameter - \"") + opt + "\"\n", 1,
                         std::string("did you mean ") + near + "?\n" + help_pointer});
    cases.push_back({{"--"}, no_file, 1});
    run_cases(cases);
}

TEST_F(cmdline, no_file_argument)
{
    run_cases({
        {{"-heretic"}, no_file, 1},
        {{"-heretic", "-heretic"}, no_file, 1},
        {{"-ver", "1.9"}, no_file, 1},
        {{"-viewer"}, no_file, 1},
        {{"-ver", "1.4", "-viewer", "1"}, no_file, 1},
    });
}

TEST_F(cmdline, ver_needs_a_value)
{
    run_cases({
        {{"-ver"}, "LMP version required for -ver.\n", 1},
        {{"/ver"}, "LMP version required for /ver.\n", 1},
        {{"a", "-ver"}, "LMP version required for -ver.\n", 1},
        {{"-ver", "1.9", "-ver"}, "LMP version required for -ver.\n", 1},
    });
}

// A version is read as a decimal number v, and the digit of (v - 1) x 10,
// computed in extended precision, must be 4 to 9. A valid value lets the
// walk go on to the missing file argument.
TEST_F(cmdline, ver_values_are_read_as_decimal_numbers)
{
    std::vector<cli_case> cases;
    for (const char* ok : {"1.4", "1.5", "1.6", "1.7", "1.8", "1.9",  // 1.4 needs extended precision
                           "1.45", "1.99", "1.9999", " 1.4", "  +1.5",
                           "14e-1", ".19e1", "1.40000000000000000000001"})
        cases.push_back({{"-ver", ok}, no_file, 1});
    for (const char* bad : {"2.0", "2", "1.3", "1.3999", "1", "0.5", "-1.5", "10", "1e400"})
        cases.push_back({{"-ver", bad}, std::string("Invalid LMP version - \"") + bad + "\"\n", 1});
    // Changed on purpose: a word that is no number in full is refused as
    // such, where it used to read as its leading number or 0.
    for (const char* bad : {"abc", "", " ", "0x1.8", "0X1.8", "inf", "INF", "infinity", "nan", "-h", "/?", "1,5",
                            "e1", "1.4abc", "1.4e", "1.6 "})
        cases.push_back({{"-ver", bad}, std::string("Invalid number - \"") + bad + "\"\n", 1});
    // A later -ver replaces the earlier one; each is checked as it is read.
    cases.push_back({{"-ver", "1.5", "-ver", "2"}, "Invalid LMP version - \"2\"\n", 1});
    cases.push_back({{"-ver", "1.3", "-ver", "1.5"}, "Invalid LMP version - \"1.3\"\n", 1});
    cases.push_back({{"/ver", "1.6", "-ver", "1.9"}, no_file, 1});
    run_cases(cases);
}

// -viewer takes a following one-character argument only when it reads as 1
// to 4; 5 to 9 are errors; everything else is left for the walk.
TEST_F(cmdline, viewer_value_rules)
{
    run_cases({
        {{"-viewer", "5"}, "Invalid viewpoint - 5.\n", 1},
        {{"-viewer", "7"}, "Invalid viewpoint - 7.\n", 1},
        {{"/viewer", "9"}, "Invalid viewpoint - 9.\n", 1},
        {{"a", "-viewer", "6"}, "Invalid viewpoint - 6.\n", 1},
        {{"-viewer", "1", "-viewer", "8"}, "Invalid viewpoint - 8.\n", 1},
        // 1 to 4 are taken: no file argument remains.
        {{"-viewer", "1"}, no_file, 1},
        {{"-viewer", "4"}, no_file, 1},
        // Anything else is the next argument of the walk: a word. Changed on
        // purpose: the edit takes every word (none of them is here).
        {{"-viewer", "3", "a", "b"}, not_found("a.lmp") + not_found("b.lmp"), 3},
        {{"a", "-viewer", "0"}, not_found("a.lmp") + not_found("0.lmp"), 3},
        {{"-viewer", "0", "b"}, not_found("0.lmp") + not_found("b.lmp"), 3},
        {{"a", "-viewer", "x"}, not_found("a.lmp") + not_found("x.lmp"), 3},
        {{"-viewer", "12", "b"}, not_found("12.lmp") + not_found("b.lmp"), 3},
        {{"-viewer", "5x", "b"}, not_found("5x.lmp") + not_found("b.lmp"), 3},
        {{"a", "-viewer", ""}, not_found("a.lmp") + not_found(".lmp"), 3},
        {{"-viewer", "a", "b"}, not_found("a.lmp") + not_found("b.lmp"), 3},
        {{"-viewer", "-"}, "Invalid parameter - \"-\"\n", 1, help_pointer},
    });
}

TEST_F(cmdline, file_to_file_options_count_their_arguments)
{
    run_cases({
        {{"-convert"}, "In.LMP and Out.LMP required for -convert.\n", 1},
        {{"-convert", "a"}, "In.LMP and Out.LMP required for -convert.\n", 1},
        {{"/convert", "a"}, "In.LMP and Out.LMP required for /convert.\n", 1},
        {{"-cut"}, "4 more parameter(s) required for -cut.\n", 1},
        {{"-cut", "1"}, "3 more parameter(s) required for -cut.\n", 1},
        {{"-cut", "1", "2"}, "2 more parameter(s) required for -cut.\n", 1},
        {{"-cut", "1", "2", "a"}, "1 more parameter(s) required for -cut.\n", 1},
        {{"/cut", "1"}, "3 more parameter(s) required for /cut.\n", 1},
        {{"-chop"}, "3 more parameter(s) required for -chop.\n", 1},
        {{"-chop", "1"}, "2 more parameter(s) required for -chop.\n", 1},
        {{"-chop", "1", "a"}, "1 more parameter(s) required for -chop.\n", 1},
        {{"-wait"}, "3 more parameter(s) required for -wait.\n", 1},
        {{"/wait", "1", "a"}, "1 more parameter(s) required for /wait.\n", 1},
        // A file argument before the option does not count for it.
        {{"a", "-chop", "1"}, "2 more parameter(s) required for -chop.\n", 1},
        {{"-heretic", "-wait", "1"}, "2 more parameter(s) required for -wait.\n", 1},
        // Whatever follows is a value, help options included.
        {{"-cut", "-h", "/?"}, "2 more parameter(s) required for -cut.\n", 1},
        {{"-convert", "-help"}, "In.LMP and Out.LMP required for -convert.\n", 1},
    });
}

// Names of In and Out that lead to one file are refused before either file is
// opened: equal after the default extension, or one file by another path.
class same_file : public cmdline {
protected:
    std::string original;
    mtime stamp{};

    void SetUp() override
    {
        cmdline::SetUp();
        original = demo(header13{}, 10);
        stamp = mtime{1000000000, 123456789};
        put("a.lmp", original, stamp);
        ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
        ASSERT_EQ(link(path("a.lmp").c_str(), path("hard.lmp").c_str()), 0);
        ASSERT_EQ(symlink("a.lmp", path("sym.lmp").c_str()), 0);
        ASSERT_EQ(symlink("..", path("sub/up").c_str()), 0);
    }

    void expect_untouched() { expect_file("a.lmp", original, stamp); }
};

TEST_F(same_file, names_leading_to_one_file_are_refused)
{
    std::vector<cli_case> cases;
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"-chop", "100", "a", "a.lmp"},
             {"-chop", "100", "a", "a"},
             {"-chop", "1", "nothere", "nothere.lmp"},   // equal names, no file needed
             {"-wait", "1", "a.lmp", "a"},
             {"-cut", "1", "2", "a.lmp", "./a.lmp"},
             {"-wait", "1", "a", "sub/../a.lmp"},   // a dot anywhere: no extension added
             {"-chop", "1", "sub/up/a", "a"},
             {"-convert", "a", "hard"},                  // a hard link
             {"-convert", "hard.lmp", "a.lmp", "1.9"},
             {"-chop", "1", "sym", "a.lmp"},             // a symbolic link
             {"-cut", "1", "2", "a", "sym.lmp"},
             {"-wait", "1", "hard", "sym"},
             {"-cut", "-h", "/x", "a", "a"},             // values taken by position
             {"-heretic", "/wait", "1", "a", "a.lmp"},
             // Changed on purpose: a dot in a folder part no longer keeps
             // .lmp away, so sub/../a is a.lmp.
             {"-chop", "0", "a", "sub/../a"}})
        cases.push_back({args, different, 1});
    // Changed on purpose: a file word before the job is refused, where it
    // used to be ignored.
    cases.push_back({{"x", "-chop", "1", "a", "a"}, "Unexpected argument - \"x\"\n", 1});
    run_cases(cases);
    expect_untouched();
    EXPECT_FALSE(file_exists(path("nothere.lmp")));
}

TEST_F(same_file, absolute_and_relative_names_of_one_file)
{
    run_cases({{{"-chop", "1", "a", dir + "/a.lmp"}, different, 1},
               {{"-wait", "1", dir + "/sub/../a.lmp", "a"}, different, 1}});
    expect_untouched();
}

// On a file system that ignores letter case (or under a Windows build run
// through wine, whose file names ignore case), A.LMP leads to a.lmp.
TEST_F(same_file, case_variant_of_one_file)
{
    if (!on_windows() && !file_exists(path("A.LMP")))
        GTEST_SKIP() << "this file system keeps A.LMP and a.lmp apart, so they are two files";
    run_cases({{{"-chop", "1", "a", "A.LMP"}, different, 1},
               {{"-cut", "1", "2", "A", "a"}, different, 1}});
    expect_untouched();
}

TEST_F(same_file, different_files_pass_the_test)
{
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"-chop", "0", "a", "b"}, {"-wait", "0", "sub/../a.lmp", "sub/a"},
             {"-chop", "0", "a", "sub/a"}}) {
        SCOPED_TRACE(joined(args));
        run_result r = tavorin(args);
        EXPECT_EQ(r.out.find(different), std::string::npos) << r.out;
        EXPECT_NE(r.code, 1);
    }
    expect_untouched();
}

// A name longer than the host can open is refused as typed, never cut short.
TEST_F(cmdline, too_long_names_are_refused)
{
    const std::string plain(5000, 'n');
    const std::string dotted = std::string(4990, 'd') + ".lmp";
    auto message = [](const std::string& arg) { return "File name too long - \"" + arg + "\"\n"; };
    run_cases({
        {{plain}, message(plain), 1},
        {{dotted}, message(dotted), 1},
        {{"-chop", "1", plain, "b"}, message(plain), 1},
        {{"-chop", "1", "a", dotted}, message(dotted), 1},
        {{"-cut", "1", "2", plain, "b"}, message(plain), 1},
        {{"-convert", "a", plain}, message(plain), 1},
        {{"-wait", "1", dotted, "b"}, message(dotted), 1},
    });
}

}  // namespace
