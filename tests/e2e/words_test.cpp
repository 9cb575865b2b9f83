// The command line as a Unix shell hands it over: absolute paths, "--",
// the default extension by the last component, several words, folders and
// -r, refused leftovers and unused options, strict numbers, the console's
// marks under each locale, and names with control bytes.
#include "harness.h"
#include "lib/json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace e2e;

namespace {

const std::string report_start = "LMP file      : ";
const std::string tics_start = "Game Tics     : ";

std::string not_found(const std::string& name)
{
    return "File not found - \"" + name + "\"\n";
}

// What a text listing shows, in order: "name tics" for each report, "!name"
// for each word that matched nothing.
std::vector<std::string> shown(const run_result& r)
{
    std::vector<std::string> seen;
    for (const std::string& line : lines_of(r.out)) {
        if (line.rfind(report_start, 0) == 0)
            seen.push_back(line.substr(report_start.size()));
        else if (line.rfind(tics_start, 0) == 0 && !seen.empty())
            seen.back() += " " + line.substr(tics_start.size());
        else if (line.rfind("File not found - \"", 0) == 0)
            seen.push_back("!" + line.substr(18, line.size() - 19));
    }
    return seen;
}

// The files a --json listing names, in order; "!" before one not found.
std::vector<std::string> opened(const run_result& r)
{
    std::vector<std::string> files;
    for (const std::string& line : lines_of(r.out)) {
        const json_value o = parse_json(line);
        const bool missing = !o["valid"].boolean && o["error"].string == "File not found";
        files.push_back((missing ? "!" : "") + o["file"].string);
    }
    return files;
}

bool has(const std::vector<std::string>& args, const std::string& word)
{
    return std::find(args.begin(), args.end(), word) != args.end();
}

struct listing_case {
    std::vector<std::string> args;
    std::vector<std::string> seen;  // shown() of a text listing, opened() of --json
    int code;
};

class words : public temp_dir_test {
protected:
    // A one-player demo of tics tics: its report tells it by its count.
    void put_demo(const std::string& name, int tics) { write_file(path(name), demo(header13{}, tics)); }
    void make_folder(const std::string& name) { ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0) << name; }

    // Each listing, run in the folder cwd (the test's own when empty): what
    // it shows, nothing on standard error, its exit code.
    void expect_listings(const std::vector<listing_case>& cases, const std::string& cwd = "")
    {
        for (const listing_case& c : cases) {
            SCOPED_TRACE(joined(c.args));
            const run_result r = cwd.empty() ? tavorin(c.args) : run(c.args, cwd);
            EXPECT_EQ(has(c.args, "--json") ? opened(r) : shown(r), c.seen) << r.out;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.code, c.code);
        }
    }
};

// A path that begins with '/' is a path; /name is an option only for the
// names of options, so the classic forms stay.
TEST_F(words, absolute_paths)
{
    if (on_windows())
        GTEST_SKIP() << "Windows keeps every word that begins with '/' an option";
    put_demo("run.lmp", 7);
    make_folder("demos");
    put_demo("demos/x.lmp", 8);
    expect_listings({
        {{dir + "/run.lmp"}, {"run.lmp 7"}, 0},
        {{dir + "/run"}, {"run.lmp 7"}, 0},
        {{dir + "/demos"}, {"x.lmp 8"}, 0},
        {{"--json", dir + "/run"}, {dir + "/run.lmp"}, 0},
        {{dir + "/nothere"}, {"!" + dir + "/nothere.lmp"}, 1},
    });
    struct job_case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<job_case> jobs = {
        {{"-ver", "1.6", dir + "/run"}, edit_line("run.lmp", std::string("1.9 ") + guillemet + " 1.6 [done]\n") +
                                           summary(1, 0)},
        {{"/ver", "1.9", "run"}, edit_line("run.lmp", std::string("1.6 ") + guillemet + " 1.9 [done]\n") +
                                     summary(1, 0)},
        {{"/viewer", "1", "run"}, edit_line("run.lmp", "[done]\n") + summary(1, 0)},
        {{"/chop", "1", dir + "/run", dir + "/cut"},
         progress(dir + "/run.lmp", dir + "/cut.lmp", "00:00:01 to 00:00:01") + done},
    };
    for (const job_case& c : jobs) {
        SCOPED_TRACE(joined(c.args));
        const run_result r = tavorin(c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 0);
    }
    EXPECT_EQ(read_file(path("cut.lmp")).size(), 13u + 6 * 4 + 1);
}

// Every word after "--" is a file or a pattern, whatever it looks like.
TEST_F(words, double_dash_ends_the_options)
{
    put_demo("-h.lmp", 1);
    put_demo("-x.lmp", 3);
    put_demo("--.lmp", 5);
    std::vector<listing_case> cases = {
        {{"--", "-h"}, {"-h.lmp 1"}, 0},
        {{"-heretic", "--", "-x"}, {"-x.lmp 2"}, 0},   // read as 6-byte inputs
        {{"--", "--"}, {"--.lmp 5"}, 0},
        {{"--", "-x", "-h", "-ver"}, {"-x.lmp 3", "-h.lmp 1", "!-ver.lmp"}, 1},
        {{"--", "-chop", "1", "-h", "-x"}, {"!-chop.lmp", "!1.lmp", "-h.lmp 1", "-x.lmp 3"}, 1},
    };
    if (!on_windows())
        cases.push_back({{"--", "/ver"}, {"!/ver.lmp"}, 1});
    expect_listings(cases);
    const run_result r = tavorin({"-ver", "1.6", "--", "-h"});
    EXPECT_EQ(r.out, edit_line("-h.lmp", std::string("1.9 ") + guillemet + " 1.6 [done]\n") + summary(1, 0));
    EXPECT_EQ(r.code, 0);
}

// ".lmp" is added when the last component has no dot; a dot in a folder
// part keeps it away only when a file of exactly the name is there; a
// device or a FIFO is used as given.
TEST_F(words, the_extension_goes_by_the_last_component)
{
    put_demo("run.lmp", 1);
    make_folder("my.demos");
    make_folder("sub");
    put_demo("my.demos/run.lmp", 2);
    put_demo("my.demos/plain", 3);
    put_demo("noext", 4);
    put_demo("noext.lmp", 5);
    expect_listings({
        {{"./run"}, {"run.lmp 1"}, 0},
        {{"my.demos/run"}, {"run.lmp 2"}, 0},
        {{"my.demos/plain"}, {"plain 3"}, 0},
        {{"noext"}, {"noext.lmp 5"}, 0},   // no dot at all: .lmp, as ever
        {{"run.x"}, {"!run.x"}, 1},
        {{"./nothere"}, {"!./nothere.lmp"}, 1},
    });
    expect_listings({{{"../my.demos/run"}, {"run.lmp 2"}, 0}, {{"../run"}, {"run.lmp 1"}, 0}}, path("sub"));

    // Out: the same rule.
    struct out_case {
        std::vector<std::string> args;
        std::string written;   // the file the job wrote
    };
    for (const out_case& c : std::vector<out_case>{
             {{"-chop", "1", "./run", "./new"}, "new.lmp"},
             {{"-chop", "1", "run", "my.demos/new"}, "my.demos/new.lmp"},
             {{"-chop", "1", "run", "my.demos/plain"}, "my.demos/plain"},   // replaced
         }) {
        SCOPED_TRACE(joined(c.args));
        const run_result r = tavorin(c.args);
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(read_file(path(c.written)).size(), 13u + 1);
    }
}

// A device and a FIFO as Out are written as they are named, never given
// ".lmp".
TEST_F(words, a_device_or_a_fifo_as_out_is_used_as_given)
{
    if (on_windows())
        GTEST_SKIP() << "POSIX devices and FIFOs";
    put_demo("in.lmp", 10);
    ASSERT_EQ(symlink("/dev/null", path("null").c_str()), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    std::string received;
    std::thread reader([&] {
        const int fd = open(path("fifo").c_str(), O_RDONLY);
        if (fd < 0)
            return;
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0)
            received.append(buf, static_cast<std::size_t>(n));
        close(fd);
    });
    for (const std::string out : {"fifo", "null", "/dev/null"}) {
        SCOPED_TRACE(out);
        const run_result r = tavorin({"-chop", "2", "in", out});
        EXPECT_EQ(r.out, progress("in.lmp", out, "00:00:01 to 00:00:01") + done);
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_FALSE(file_exists(path(out + ".lmp")));
        EXPECT_FALSE(file_exists(out + ".lmp"));
    }
    reader.join();
    EXPECT_EQ(received.size(), 13u + 8 * 4 + 1);
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"fifo", "in.lmp", "null"}));
}

// Several words, each matched in its turn; a file reached twice, by two
// words or by a link, is listed once and edited once.
TEST_F(words, several_words_in_order_and_each_file_once)
{
    put_demo("a.lmp", 1);
    put_demo("b.lmp", 2);
    put_demo("c.lmp", 3);
    ASSERT_EQ(link(path("a.lmp").c_str(), path("h.lmp").c_str()), 0);
    std::vector<listing_case> cases = {
        {{"c", "a", "b"}, {"c.lmp 3", "a.lmp 1", "b.lmp 2"}, 0},
        {{"*.lmp", "a", "c.lmp"}, {"a.lmp 1", "b.lmp 2", "c.lmp 3"}, 0},   // h.lmp is a.lmp
        {{"h", "a"}, {"h.lmp 1"}, 0},
        {{"b", "nothere", "a", "x*"}, {"b.lmp 2", "!nothere.lmp", "a.lmp 1", "!x*.lmp"}, 1},
        {{"nothere"}, {"!nothere.lmp"}, 1},
        {{"--json", "b", "nothere", "h", "a"}, {"b.lmp", "!nothere.lmp", "h.lmp"}, 1},
    };
    if (!on_windows()) {
        ASSERT_EQ(symlink("b.lmp", path("s.lmp").c_str()), 0);
        cases.push_back({{"s", "b", "a"}, {"s.lmp 2", "a.lmp 1"}, 0});
    }
    expect_listings(cases);

    // Blank lines only between reports.
    const run_result both = tavorin({"a", "nothere", "b"});
    EXPECT_NE(both.out.find("Duration      : 00:00:01\n" + not_found("nothere.lmp") + "\n" + report_start + "b.lmp"),
              std::string::npos)
        << both.out;

    const std::string a = read_file(path("a.lmp"));
    const run_result r = tavorin({"-ver", "1.6", "a", "h", "nothere", "b"});
    const std::string changed = std::string("1.9 ") + guillemet + " 1.6 [done]\n";
    EXPECT_EQ(r.out, edit_line("a.lmp", changed) + edit_line("h.lmp", "Same file as \"a.lmp\".\n") +
                         not_found("nothere.lmp") + edit_line("b.lmp", changed) + summary(2, 1));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 3);   // a word matched nothing
    EXPECT_EQ(read_file(path("a.lmp")), "\x6A" + a.substr(1));
    // Nothing found at all: no summary, as ever.
    const run_result none = tavorin({"-ver", "1.6", "x", "y"});
    EXPECT_EQ(none.out, not_found("x.lmp") + not_found("y.lmp"));
    EXPECT_EQ(none.code, 3);
}

// A folder means its demos: its regular files ending in .lmp in any letter
// case, no dot-files, in byte order; -r adds its sub-folders, never through
// a link to a folder.
TEST_F(words, folders_and_recursion)
{
    const std::string s = on_windows() ? "\\" : "/";
    make_folder("d");
    make_folder("d/sub");
    make_folder("d/sub/deeper");
    make_folder("d/x.lmp.d");
    make_folder("empty");
    make_folder("both");
    put_demo("d/a.lmp", 1);
    put_demo("d/B.LMP", 2);
    put_demo("d/.hidden.lmp", 3);
    put_demo("d/notes.txt", 4);
    put_demo("d/a.lmpx", 5);
    put_demo("d/sub/c.lmp", 6);
    put_demo("d/sub/deeper/e.Lmp", 7);
    put_demo("d/x.lmp.d/f.lmp", 8);
    put_demo("both.lmp", 9);
    put_demo("both/g.lmp", 10);
    put_demo("empty/readme", 11);
    expect_listings({
        {{"d"}, {"b.lmp 2", "a.lmp 1"}, 0},
        {{"--json", "d"}, {"d" + s + "B.LMP", "d" + s + "a.lmp"}, 0},
        {{"-r", "--json", "d"}, {"d" + s + "B.LMP", "d" + s + "a.lmp", "d" + s + "sub" + s + "c.lmp",
                                 "d" + s + "sub" + s + "deeper" + s + "e.Lmp", "d" + s + "x.lmp.d" + s + "f.lmp"},
         0},
        {{"--recursive", "d"}, {"b.lmp 2", "a.lmp 1", "sub" + s + "c.lmp 6", "sub" + s + "deeper" + s + "e.lmp 7",
                                "x.lmp.d" + s + "f.lmp 8"},
         0},
        {{"d" + s + "sub", "-r"}, {"c.lmp 6", "deeper" + s + "e.lmp 7"}, 0},
        {{"both"}, {"both.lmp 9"}, 0},   // the file of the word with .lmp comes first
        {{"empty", "d/sub"}, {"!empty", "c.lmp 6"}, 1},
    });
    const run_result r = tavorin({"-ver", "1.6", "-r", "d" + s + "sub"});
    const std::string changed = std::string("1.9 ") + guillemet + " 1.6 [done]\n";
    EXPECT_EQ(r.out, edit_line("c.lmp", changed) + edit_line("deeper" + s + "e.lmp", changed) + summary(2, 0));
    EXPECT_EQ(r.code, 0);
}

TEST_F(words, recursion_never_follows_a_link_to_a_folder)
{
    if (on_windows())
        GTEST_SKIP() << "POSIX symbolic links";
    make_folder("d");
    make_folder("d/sub");
    put_demo("top.lmp", 1);
    put_demo("d/sub/c.lmp", 2);
    ASSERT_EQ(symlink("..", path("d/sub/loop").c_str()), 0);       // a loop
    ASSERT_EQ(symlink("sub", path("d/lnkdir").c_str()), 0);        // a second way to sub
    ASSERT_EQ(symlink("../top.lmp", path("d/link.lmp").c_str()), 0);   // a link to a file counts
    ASSERT_EQ(mkfifo(path("d/fifo.lmp").c_str(), 0644), 0);       // no regular file
    expect_listings({
        {{"--json", "-r", "d"}, {"d/link.lmp", "d/sub/c.lmp"}, 0},
        {{"-r", "d"}, {"link.lmp 1", "sub/c.lmp 2"}, 0},
        // Named on the command line, a link to a folder is that folder.
        {{"--json", "d/lnkdir"}, {"d/lnkdir/c.lmp"}, 0},
        {{"--json", "-r", "d", "top"}, {"d/link.lmp", "d/sub/c.lmp"}, 0},   // top.lmp is d/link.lmp
    });
}

// What a job would ignore is refused, exit code 1, before any file is
// opened: a word after its own, a file word before it, an option it does
// not use.
TEST_F(words, refused_combinations_open_nothing)
{
    put_demo("in.lmp", 10);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-wait", "70", "in", "out", "-heretic"}, "Unexpected argument - \"-heretic\"\n"},
        {{"-cut", "1", "2", "in", "out", "c", "d"}, "Unexpected argument - \"c\"\n"},
        {{"-chop", "1", "in", "out", "-foo"}, "Unexpected argument - \"-foo\"\n"},
        {{"-chop", "1", "in", "out", "-h"}, "Unexpected argument - \"-h\"\n"},
        {{"-chop", "1", "in", "out", "--"}, "Unexpected argument - \"--\"\n"},
        {{"-convert", "in", "out", "1.6", "--help"}, "Unexpected argument - \"--help\"\n"},
        {{"x", "-chop", "1", "in", "out"}, "Unexpected argument - \"x\"\n"},
        {{"in", "-heretic", "/wait", "1", "in", "out"}, "Unexpected argument - \"in\"\n"},
        {{"-viewer", "-chop", "1", "in", "out"}, "-viewer cannot be used with -chop.\n"},
        {{"-viewer", "2", "-wait", "1", "in", "out"}, "-viewer cannot be used with -wait.\n"},
        {{"-ver", "1.6", "-cut", "1", "2", "in", "out"}, "-ver cannot be used with -cut.\n"},
        {{"/ver", "1.6", "/chop", "1", "in", "out"}, "/ver cannot be used with /chop.\n"},
        {{"-viewer", "-convert", "in", "out"}, "-viewer cannot be used with -convert.\n"},
        {{"-r", "-chop", "1", "in", "out"}, "-r cannot be used with -chop.\n"},
        {{"--recursive", "-convert", "in", "out"}, "--recursive cannot be used with -convert.\n"},
    };
    const std::string in = read_file(path("in.lmp"));
    const bool traced = !on_windows() && strace_usable();
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(joined(args));
        run_options how;
        if (traced)
            how.prefix = under_strace({"-o", path("trace.txt"), "-e", "trace=open,openat,creat"});
        const run_result r = tavorin(args, how);
        EXPECT_EQ(r.out, message);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 1);
        if (traced) {
            const std::string trace = read_file(path("trace.txt"));
            std::remove(path("trace.txt").c_str());
            EXPECT_EQ(trace.find("in.lmp"), std::string::npos) << trace;
            EXPECT_EQ(trace.find("out.lmp"), std::string::npos) << trace;
        }
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp"})) << "a file was made";
        EXPECT_EQ(read_file(path("in.lmp")), in);
    }
    // The options a job does use: -ver before -convert (its target) and
    // -heretic before any job.
    write_file(path("old.lmp"), demo(header7{}, 10));
    const run_result r = tavorin({"-heretic", "-ver", "1.6", "-convert", "old", "new"});
    EXPECT_EQ(r.code, 0) << ran(r);
    EXPECT_EQ(read_file(path("new.lmp"))[0], '\x6A');
}

// Tic counts, tics and versions are decimal numbers in full.
TEST_F(words, numbers_are_decimal_in_full)
{
    put_demo("in.lmp", 100);
    write_file(path("old.lmp"), demo(header7{}, 10));
    const std::vector<std::string> bad = {"abc", "1s", "0:01", "0x10", "0X1A", "inf", "-inf", "nan", "infinity",
                                          "", " ", "1e", "1.2.3", "1,5", "5 ", "+", ".", "e5", "--5"};
    for (const std::string& word : bad) {
        const std::string message = "Invalid number - \"" + word + "\"\n";
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"-chop", word, "in", "out"}, {"-wait", word, "in", "out"}, {"-cut", word, "5", "in", "out"},
                 {"-cut", "1", word, "in", "out"}, {"-ver", word, "in"}, {"-convert", "old", "out", word}}) {
            SCOPED_TRACE(joined(args));
            const run_result r = tavorin(args);
            EXPECT_EQ(r.out, message);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.code, 1);
            EXPECT_FALSE(file_exists(path("out.lmp")));
        }
    }
    // Accepted: what -chop leaves of 100 tics.
    for (const auto& [word, kept] : std::vector<std::pair<std::string, int>>{
             {"1e1", 90}, {"1E1", 90}, {"+5", 95}, {" 5", 95}, {"5.", 95}, {"5.0e0", 95}, {".5e1", 95},
             {"0.5", 100}, {"50e-1", 95}, {"99.5", 1}}) {
        SCOPED_TRACE(word);
        const run_result r = tavorin({"-chop", word, "in", "out"});
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(read_file(path("out.lmp")).size(), 13u + 4 * kept + 1);
        std::remove(path("out.lmp").c_str());
    }
    // The range messages stay for numbers.
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"-chop", "0", "in", "out"}, "Tics must be greater than 0.\n"},
             {{"-chop", "-0", "in", "out"}, "Tics must be greater than 0.\n"},
             {{"-wait", "1e-9", "in", "out"}, "Tics must be greater than 0.\n"},
             {{"-cut", "-1", "5", "in", "out"}, "Start Tics must be greater than 0.\n"}}) {
        SCOPED_TRACE(joined(args));
        const run_result r = tavorin(args);
        EXPECT_EQ(r.out, message);
        EXPECT_EQ(r.code, 3);
    }
    const run_result r = tavorin({"-ver", "2e0", "in"});
    EXPECT_EQ(r.out, "Invalid LMP version - \"2e0\"\n");
    EXPECT_EQ(r.code, 1);
}

// The marks of the job and edit lines: code page 437 bytes, or UTF-8 under
// a UTF-8 locale (the first of LC_ALL, LC_CTYPE and LANG that is set and
// not empty). The Windows build always writes the bytes.
TEST_F(words, the_console_marks_follow_the_locale)
{
    header13 two;
    two.players = {1, 1, 0, 0};
    const std::string d = demo(two, 35);
    write_file(path("old.lmp"), demo(header7{}, 10));
    struct locale_case {
        std::vector<std::string> env;
        bool utf8;
    };
    const std::vector<locale_case> cases = {
        {{}, false},
        {{"LANG=C.UTF-8"}, true},
        {{"LANG=en_US.utf8"}, true},
        {{"LC_CTYPE=de_DE.Utf-8"}, true},
        {{"LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8"}, true},   // empty ones are passed over
        {{"LC_ALL=C", "LANG=C.UTF-8"}, false},              // the first set one decides
        {{"LC_ALL=en_GB.UTF-8", "LANG=C"}, true},
        {{"LC_CTYPE=POSIX", "LANG=C.UTF-8"}, false},
        {{"LANG=en_US.ISO-8859-1"}, false},
        {{"LANG=C"}, false},
    };
    for (const locale_case& c : cases) {
        SCOPED_TRACE(joined(c.env));
        const bool utf8 = c.utf8 && !on_windows();
        const std::string sq = utf8 ? "\xE2\x96\xA0" : "\xFE";
        const std::string gt = utf8 ? "\xC2\xBB" : "\xAF";
        const std::string bar = utf8 ? "\xE2\x94\x82" : "\xB3";
        run_options how;
        how.env = c.env;
        write_file(path("d.lmp"), d);
        run_result r = tavorin({"-ver", "1.6", "-viewer", "2", "d"}, how);
        EXPECT_EQ(r.out, sq + " d.lmp : 1.9 " + gt + " 1.6 " + bar + " Green " + gt + " Indigo [done]\n" +
                             summary(1, 0));
        r = tavorin({"-ver", "1.6", "d", "d.lmp"}, how);
        EXPECT_EQ(r.out, sq + " d.lmp : [done]\n" + sq + " d.lmp : Same file as \"d.lmp\".\n" + summary(1, 1));
        r = tavorin({"-chop", "1", "d", "out"}, how);
        EXPECT_EQ(r.out, sq + " \"d.lmp\" " + gt + " \"out.lmp\" : 00:00:01 to 00:00:01 " + done);
        r = tavorin({"-convert", "old", "new"}, how);
        EXPECT_EQ(r.out, "Converting \"old.lmp\" " + gt + " \"new.lmp\" v1.9 " + convert_done);
        r = tavorin({"-totext", "d", "t"}, how);
        EXPECT_EQ(r.out, sq + " \"d.lmp\" " + gt + " \"t.txt\" : as text .... [done]\n");
        r = tavorin({"-fromtext", "t", "back"}, how);
        EXPECT_EQ(r.out, sq + " \"t.txt\" " + gt + " \"back.lmp\" : from text ... [done]\n");
        // The report has no marks: the same in every locale.
        r = tavorin({"d"}, how);
        EXPECT_EQ(r.out, tavorin({"d"}).out);
        EXPECT_EQ(r.err, "");
    }
}

// A control byte of a file name is shown as '?': a name cannot send the
// terminal its escapes.
TEST_F(words, control_bytes_of_names_are_shown_as_question_marks)
{
    if (on_windows())
        GTEST_SKIP() << "Windows names hold no control bytes";
    const std::string name = "e\x1b]0;x\x07\x7f";
    const std::string seen = "e?]0;x??";
    put_demo(name + ".lmp", 35);
    put_demo("ok.lmp", 35);
    run_result r = tavorin({name});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), report_start + seen + ".lmp\n");
    r = tavorin({"-ver", "1.6", "*.lmp"});
    EXPECT_EQ(r.out, edit_line(seen + ".lmp", std::string("1.9 ") + guillemet + " 1.6 [done]\n") +
                         edit_line("ok.lmp", std::string("1.9 ") + guillemet + " 1.6 [done]\n") + summary(2, 0));
    r = tavorin({"-chop", "1", name, name + "\x1b"});
    EXPECT_EQ(r.out, progress(seen + ".lmp", seen + "?.lmp", "00:00:01 to 00:00:01") + done);
    EXPECT_EQ(r.code, 0) << ran(r);
    for (const auto& [args, out] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"x\x1b[2J"}, not_found("x?[2J.lmp")},
             {{"-chop", "1", "x\x1b", "y"}, "Cannot open In.LMP - \"x?.lmp\"\n"},
             {{"-\x1b[2J"}, "Invalid parameter - \"-?[2J\"\n"},
             {{"-chop", "1\x1b", "a", "b"}, "Invalid number - \"1?\"\n"},
             {{"-chop", "1", "a", "b", "\x1b"}, "Unexpected argument - \"?\"\n"}}) {
        SCOPED_TRACE(joined(args));
        r = tavorin(args);
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    }
    const std::string reason = tavorin({"-chop", "1", "x\x1b", "y"}).err;
    EXPECT_EQ(reason, "x?.lmp: " + std::string(std::strerror(ENOENT)) + "\n");
}

// An unknown option keeps its line on standard output; standard error
// names the nearest option when one is close, and the help.
TEST_F(words, an_unknown_option_gets_a_hint_on_standard_error)
{
    for (const auto& [word, err] : std::vector<std::pair<std::string, std::string>>{
             {"-json", "did you mean --json?\n"}, {"--jsn", "did you mean --json?\n"},
             {"-chp", "did you mean -chop?\n"}, {"--heretic", "did you mean -heretic?\n"},
             {"-Wait", "did you mean -wait?\n"}, {"-zzz", ""}, {"--frobnicate", ""}}) {
        SCOPED_TRACE(word);
        const run_result r = tavorin({word, "x"});
        EXPECT_EQ(r.out, "Invalid parameter - \"" + word + "\"\n");
        EXPECT_EQ(r.err, err + "tavorin --help lists every option.\n");
        EXPECT_EQ(r.code, 1);
    }
}

}  // namespace
