/*
 * Drives parse_command_line with tables of argument lists, pairing them with the options that
 * should come out or with the exact error text. Both kinds of row go through
 * parse_command_line_of, which puts a program name in front, and then through expect_job or
 * expect_error, which name the arguments when a check fails. Rows that expect a job fill expected
 * in member order and need go no further than the last field that differs from its default, so
 * moving a member changes the meaning of the tables. Some checks depend on the host: its path
 * limit, whether a slash can start a path, and whether hard links can be made.
 */
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "cmdline.h"
#include "host/host.h"
#include "numbers.h"
#include "scratch.h"

namespace {

// The pointers in argv point into args, which is gone by the time the caller reads the result, so
// whatever the options keep must be their own copy. Unlike main's argv, this one has no null
// pointer after the last argument, and the parser has to go by the count.
outcome<options> parse_command_line_of(std::vector<std::string> args)
{
    std::vector<const char*> argv = {"tavorin"};
    // The loop takes references because c_str() of a copy made for one turn would dangle as soon
    // as that turn ended.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

std::string joined(const std::vector<std::string>& args)
{
    // The quotes make an empty argument visible in the trace: {""} gives " ''", while an empty
    // list gives no text at all.
    std::string text;
    for (const std::string& a : args)
        text += " '" + a + "'";
    return text;
}

// What a line asks for, with the fields the job reads.
struct expected {
    // The one member without a default, since a row has to name its job. The rest can be left off
    // from the end, as in {job::usage}.
    job what;
    std::string file = "";
    std::string out = "";
    double start = 0;
    double tics = 0;
    double version = 0;
    viewer_request viewer = viewer_request::none;
    int viewer_player = 0;
    game g = game::doom;
    bool json = false;
};

void expect_job(const std::vector<std::string>& args, const expected& e)
{
    SCOPED_TRACE(joined(args));
    const outcome<options> parsed = parse_command_line_of(args);
    // Has to be fatal, because the next line dereferences the outcome. It returns from this helper
    // only, so the calling loop goes on with its next row.
    ASSERT_TRUE(parsed) << parsed.error().message;
    const options& o = *parsed;
    EXPECT_EQ(o.what, e.what);
    // The listing and the edit: the first word with its extension; a
    // file-to-file job: In.
    const bool words = e.what == job::listing || e.what == job::edit || e.what == job::usage;
    // Only the first word is compared, so {"a", "b"} passes on "a.lmp" and the row says nothing
    // about "b". Usage may come with no words at all, hence the test for empty before front().
    EXPECT_EQ(words ? (o.words.empty() ? std::string() : o.words.front().name) : o.file, e.file);
    EXPECT_EQ(o.out, e.out);
    // Numbers are compared exactly, not within a tolerance. A start typed as "-0" still matches 0,
    // because negative and positive zero compare equal.
    EXPECT_EQ(o.start, e.start);
    EXPECT_EQ(o.tics, e.tics);
    EXPECT_EQ(o.version, e.version);
    EXPECT_EQ(o.viewer, e.viewer);
    // The player counts from 0 while the command line counts from 1: "-viewer 2" gives player 1.
    // For other requests the field is left unchecked.
    if (e.viewer == viewer_request::player) {
        EXPECT_EQ(o.viewer_player, e.viewer_player);
    }
    EXPECT_EQ(o.game, e.g);
    EXPECT_EQ(o.json, e.json);
}

void expect_error(const std::vector<std::string>& args, const std::string& message)
{
    SCOPED_TRACE(joined(args));
    const outcome<options> o = parse_command_line_of(args);
    // Stops here when the parse succeeded, since there would be no error to read below.
    ASSERT_FALSE(o);
    EXPECT_EQ(o.error().message, message);
    EXPECT_EQ(o.error().code, exit_code::usage);
}

}  // namespace

TEST(parse_command_line, help_version_listing_and_edit)
{
    using v = viewer_request;
    // The version is held as tenths above 1, so "1.6" is 6 and "1.45" is 4.5, and 0 stands for
    // none asked for. Giving -ver or -viewer turns a listing into an edit. A repeated option
    // replaces the earlier one: 1.4 and then 1.9 leaves 9, and a later bare -viewer turns player 3
    // back into cycle.
    const std::vector<std::pair<std::vector<std::string>, expected>> rows = {
        {{}, {job::usage}},
        {{"-?"}, {job::usage}},
        {{"/h"}, {job::usage}},
        {{"-help"}, {job::usage}},
        {{"--help"}, {job::help}},
        {{"--json", "d"}, {job::listing, "d.lmp", "", 0, 0, 0, v::none, 0, game::doom, true}},
        {{"d", "-heretic", "--json", "--json"}, {job::listing, "d.lmp", "", 0, 0, 0, v::none, 0, game::heretic, true}},
        {{"--version"}, {job::version}},
        // a help option ends the walk, also after a file and before an error
        {{"a", "/?"}, {job::usage, "a.lmp"}},
        {{"-h", "-x", "a", "b"}, {job::usage}},
        {{"demo"}, {job::listing, "demo.lmp"}},
        {{"*"}, {job::listing, "*.lmp"}},
        // a dot in a folder part alone no longer keeps .lmp away
        {{"sub.d/demo"}, {job::listing, "sub.d/demo.lmp"}},
        {{"sub.d/demo.x"}, {job::listing, "sub.d/demo.x"}},
        // several words, and every word after "--" a file
        {{"a", "b"}, {job::listing, "a.lmp"}},
        {{"--", "-h"}, {job::listing, "-h.lmp"}},
        {{"-r", "d"}, {job::listing, "d.lmp"}},
        {{"d", "-viewer", "0"}, {job::edit, "d.lmp", "", 0, 0, 0, v::cycle}},
        {{""}, {job::listing, ".lmp"}},
        {{"-heretic", "d"}, {job::listing, "d.lmp", "", 0, 0, 0, v::none, 0, game::heretic}},
        {{"d", "/heretic"}, {job::listing, "d.lmp", "", 0, 0, 0, v::none, 0, game::heretic}},
        {{"-ver", "1.6", "d"}, {job::edit, "d.lmp", "", 0, 0, 6}},
        {{"d", "/ver", "1.45"}, {job::edit, "d.lmp", "", 0, 0, 4.5}},
        {{"-ver", "1.4", "-ver", "1.9", "d"}, {job::edit, "d.lmp", "", 0, 0, 9}},
        {{"-viewer", "d"}, {job::edit, "d.lmp", "", 0, 0, 0, v::cycle}},
        {{"d", "-viewer"}, {job::edit, "d.lmp", "", 0, 0, 0, v::cycle}},
        {{"-viewer", "2", "d"}, {job::edit, "d.lmp", "", 0, 0, 0, v::player, 1}},
        {{"d", "-viewer", "4"}, {job::edit, "d.lmp", "", 0, 0, 0, v::player, 3}},
        {{"-viewer", "3", "-viewer", "d"}, {job::edit, "d.lmp", "", 0, 0, 0, v::cycle}},
        // 0, a non-digit or more than one character: left for the walk
        {{"-viewer", "0"}, {job::edit, "0.lmp", "", 0, 0, 0, v::cycle}},
        {{"-viewer", "a"}, {job::edit, "a.lmp", "", 0, 0, 0, v::cycle}},
        {{"-viewer", "12"}, {job::edit, "12.lmp", "", 0, 0, 0, v::cycle}},
        {{"-ver", "1.6", "-viewer", "1", "d"}, {job::edit, "d.lmp", "", 0, 0, 6, v::player, 0}},
    };
    for (const auto& [args, e] : rows)
        expect_job(args, e);
}

TEST(parse_command_line, the_walk_stops_at_a_job_once_it_has_its_arguments)
{
    // Once a job has begun, its arguments are taken by position, so "-in" and "/out" after -cut
    // are file names and not options. A cut fills both start and tics, while chop and wait fill
    // tics alone and leave start at 0. The row with "1e999" compares with what read_double makes
    // of the same text, so it holds whatever value such an overflow is given.
    const std::vector<std::pair<std::vector<std::string>, expected>> rows = {
        {{"-cut", "2", "5.5", "in", "out"}, {job::cut, "in.lmp", "out.lmp", 2, 5.5}},
        {{"/cut", " 3", "1e1", "in.x", "out.y"}, {job::cut, "in.x", "out.y", 3, 10}},
        {{"-cut", "-0", "-2", "-in", "/out"}, {job::cut, "-in.lmp", "/out.lmp", 0, -2}},
        {{"-chop", "35", "in", "out"}, {job::chop, "in.lmp", "out.lmp", 0, 35}},
        {{"-wait", "1e999", "in", "out"}, {job::wait, "in.lmp", "out.lmp", 0, read_double("1e999")}},
        {{"-heretic", "-wait", "2", "in", "out"}, {job::wait, "in.lmp", "out.lmp", 0, 2, 0, viewer_request::none, 0, game::heretic}},
        {{"-convert", "old", "new"}, {job::convert, "old.lmp", "new.lmp"}},
        {{"-convert", "old", "new", "1.6"}, {job::convert, "old.lmp", "new.lmp", 0, 0, 6}},
        // a -ver before it gives -convert its version, unless -convert has one
        {{"-ver", "1.7", "-convert", "old", "new"}, {job::convert, "old.lmp", "new.lmp", 0, 0, 7}},
        {{"-ver", "1.7", "-convert", "old", "new", "1.5"}, {job::convert, "old.lmp", "new.lmp", 0, 0, 5}},
    };
    for (const auto& [args, e] : rows)
        expect_job(args, e);
}

TEST(parse_command_line, errors_give_their_message_and_code_1)
{
    // Messages are compared whole, with the final line end and the option spelled as typed, so
    // "/cut" comes back with its slash. Where a line has two faults, the row fixes which is told:
    // "-ver 2 --json" fails on the version, met first, and "--json -cut" on the conflict before
    // the missing arguments. The number missing is what the job needs less what is there: "-cut 1
    // 2 in" has three of four, so 1 more.
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"-x"}, "Invalid parameter - \"-x\"\n"},
        {{"-"}, "Invalid parameter - \"-\"\n"},
        {{"-HELP"}, "Invalid parameter - \"-HELP\"\n"},
        {{"-Ver", "1.6", "d"}, "Invalid parameter - \"-Ver\"\n"},
        {{"---help"}, "Invalid parameter - \"---help\"\n"},
        {{"-version"}, "Invalid parameter - \"-version\"\n"},
        {{"-json", "d"}, "Invalid parameter - \"-json\"\n"},
        {{"--JSON", "d"}, "Invalid parameter - \"--JSON\"\n"},
        {{"--json"}, "You must specify a LMP file.\n"},
        // --json lists only: the second of the two ends the walk
        {{"--json", "-ver", "1.9", "d"}, "--json lists demos only.\n"},
        {{"-viewer", "d", "--json"}, "--json lists demos only.\n"},
        {{"-ver", "2", "--json"}, "Invalid LMP version - \"2\"\n"},
        {{"--json", "-cut"}, "--json lists demos only.\n"},
        {{"--json", "/convert", "a", "b"}, "--json lists demos only.\n"},
        // nothing may be left over, or stand before a job, or go unused
        {{"-chop", "1", "in", "out", "--json"}, "Unexpected argument - \"--json\"\n"},
        {{"-chop", "1", "in", "out", "-heretic"}, "Unexpected argument - \"-heretic\"\n"},
        {{"-wait", "2", "in", "out", "-x", "more"}, "Unexpected argument - \"-x\"\n"},
        {{"-cut", "1", "2", "in", "out", "-h"}, "Unexpected argument - \"-h\"\n"},
        {{"-convert", "old", "new", "1.6", "-x"}, "Unexpected argument - \"-x\"\n"},
        {{"first", "-chop", "1", "in", "out"}, "Unexpected argument - \"first\"\n"},
        {{"-viewer", "-chop", "1", "in", "out"}, "-viewer cannot be used with -chop.\n"},
        {{"-ver", "1.6", "/cut", "1", "2", "in", "out"}, "-ver cannot be used with /cut.\n"},
        {{"-r", "-convert", "old", "new"}, "-r cannot be used with -convert.\n"},
        // -analysis is for the listing only
        {{"-analysis", "-ver", "1.6", "d"}, "-analysis cannot be used with -ver.\n"},
        {{"d", "-viewer", "-analysis"}, "-analysis cannot be used with -viewer.\n"},
        {{"-analysis", "-wait", "1", "in", "out"}, "-analysis cannot be used with -wait.\n"},
        {{"-chop", "1s", "in", "out"}, "Invalid number - \"1s\"\n"},
        {{"-cut", "1", "0x10", "in", "out"}, "Invalid number - \"0x10\"\n"},
        {{"-heretic"}, "You must specify a LMP file.\n"},
        {{"-viewer"}, "You must specify a LMP file.\n"},
        {{"-ver", "1.9"}, "You must specify a LMP file.\n"},
        {{"d", "-ver"}, "LMP version required for -ver.\n"},
        {{"/ver"}, "LMP version required for /ver.\n"},
        {{"-ver", "2.0", "d"}, "Invalid LMP version - \"2.0\"\n"},
        {{"-ver", "1.3", "d"}, "Invalid LMP version - \"1.3\"\n"},
        {{"-ver", "x", "d"}, "Invalid number - \"x\"\n"},
        {{"-ver", "-h", "d"}, "Invalid number - \"-h\"\n"},
        {{"-viewer", "7", "d"}, "Invalid viewpoint - 7.\n"},
        {{"-viewer", "5"}, "Invalid viewpoint - 5.\n"},
        {{"-cut"}, "4 more parameter(s) required for -cut.\n"},
        {{"/cut", "1"}, "3 more parameter(s) required for /cut.\n"},
        {{"-cut", "1", "2", "in"}, "1 more parameter(s) required for -cut.\n"},
        {{"-chop"}, "3 more parameter(s) required for -chop.\n"},
        {{"-wait", "1", "in"}, "1 more parameter(s) required for -wait.\n"},
        {{"-convert"}, "In.LMP and Out.LMP required for -convert.\n"},
        {{"/convert", "old"}, "In.LMP and Out.LMP required for /convert.\n"},
        {{"-convert", "old", "new", "1.3"}, "Invalid target version - \"1.3\"\n"},
        // the argument after Out is -convert's version, whatever it looks like
        {{"-convert", "old", "new", "-heretic"}, "Invalid number - \"-heretic\"\n"},
        {{"-chop", "100", "a", "a.lmp"}, "In.LMP and Out.LMP must be different files.\n"},
        {{"-cut", "1", "2", "x.lmp", "x"}, "In.LMP and Out.LMP must be different files.\n"},
        {{"-convert", "same", "same"}, "In.LMP and Out.LMP must be different files.\n"},
    };
    for (const auto& [args, message] : rows)
        expect_error(args, message);
    // A word beginning with '/' that names no option is a path on POSIX;
    // on Windows every such word is an option.
    if (host_slash_starts_paths()) {
        expect_job({"/"}, {job::listing, "/.lmp"});  // the root folder, when no /.lmp is there
        // With one slash this is no spelling of --json, so the line lists two files and expect_job
        // looks at the first.
        expect_job({"/json", "d"}, {job::listing, "/json.lmp"});
    } else {
        expect_error({"/"}, "Invalid parameter - \"/\"\n");
        expect_error({"/json", "d"}, "Invalid parameter - \"/json\"\n");
    }
}

TEST(parse_command_line, a_name_past_the_host_limit_is_refused)
{
    // The four characters left free are for the added ".lmp", so the full name is exactly as long
    // as the limit and is accepted. With a limit of 100, 96 letters make 100 and pass, while the
    // 97 below make 101 and are refused.
    const std::string longest(host_max_path() - 4, 'n');
    expect_job({longest}, {job::listing, longest + ".lmp"});
    const std::string too_long(host_max_path() - 3, 'n');
    // The message quotes the name as typed, without the extension that pushed it over the limit.
    expect_error({too_long}, "File name too long - \"" + too_long + "\"\n");
    expect_error({"-chop", "1", "in", too_long}, "File name too long - \"" + too_long + "\"\n");
}

class same_file_test : public unit::scratch_test {};

// Two names of one existing file are the same file too.
TEST_F(same_file_test, in_and_out_may_not_be_two_names_of_one_file)
{
    write_file("a.lmp", "demo");
    std::error_code error;
    // The form with an error code does not throw, so a file system without hard links skips the
    // test and does not fail it.
    std::filesystem::create_hard_link(path("a.lmp"), path("b.lmp"), error);
    if (error)
        GTEST_SKIP() << "no hard links here: " << error.message();
    // The two names differ as text, so comparing strings could not refuse them; the files
    // themselves have to be compared. They are given without extension, which shows that .lmp is
    // added before that comparison.
    expect_error({"-chop", "1", path("a"), path("b")}, "In.LMP and Out.LMP must be different files.\n");
    // The third file holds the same bytes as the first but is a file of its own, so equal contents
    // alone must not be refused.
    write_file("c.lmp", "demo");
    expect_job({"-chop", "1", path("a"), path("c")}, {job::chop, path("a.lmp"), path("c.lmp"), 0, 1});
}
