// End-to-end tests of a program started in an odd state: standard input,
// output or error closed (no demo and no Out may take their place),
// standard output that cannot be written (a failure, not a success), and
// too little memory.
#include "harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const mtime in_time = kept_time({1300000000, 987654321});
const mtime older_time = kept_time({1000000000, 5});
const std::string older(200, 'x');

// In with 8.5 tics; -chop 1 keeps the 8 whole tics.
const std::string head = bytes_of(header13{});
const std::string eight = tics(8, 4, 5);
const std::string chop_in = head + eight + "\x11\x22" + end_marker;
const std::string chop_out = head + eight + end_marker;

// An old demo and what -convert makes of it.
const std::string old_in = bytes_of(header7{}) + eight + end_marker;
const std::string converted_out = bytes_of(converted(header7{}, 109)) + eight + end_marker;

struct job_case {
    std::vector<std::string> args;   // In is in.lmp, Out out.lmp
    std::string in;
    std::string console;             // the whole output
    std::string out;
};

const std::vector<job_case> job_cases = {
    {{"-chop", "1", "in.lmp", "out.lmp"}, chop_in, progress("in.lmp", "out.lmp", "00:00:01 to 00:00:01") + done,
     chop_out},
    {{"-convert", "in.lmp", "out.lmp"}, old_in, converting("in.lmp", "out.lmp", 9) + convert_done, converted_out},
};

std::string closed_text(const std::vector<int>& closed)
{
    std::string s = "closed:";
    for (const int fd : closed)
        s += " " + std::to_string(fd);
    return s;
}

bool has(const std::vector<int>& v, int x)
{
    for (const int y : v) {
        if (y == x)
            return true;
    }
    return false;
}

const std::vector<std::vector<int>> closed_sets = {{0}, {1}, {2}, {0, 1}, {1, 2}, {0, 1, 2}};

// A 1.9 demo of Green and Indigo, and the same after -ver 1.6.
header13 green_indigo()
{
    header13 h;
    h.players = {1, 1, 0, 0};
    return h;
}
const std::string edit_before = demo(green_indigo(), 5);
const std::string edit_after = [] {
    std::string d = edit_before;
    d[0] = static_cast<char>(106);
    return d;
}();

// What a write to standard output closed at start reports.
const std::string closed_report = "Unable to write standard output: " + std::string(std::strerror(EBADF)) + "\n";

class bad_start : public temp_dir_test {
protected:
    // count demos under long names, so that the edit's lines overflow the
    // output buffer while a demo is open; each with its own time.
    std::vector<std::string> put_many(int count)
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; i++) {
            const std::string n = std::to_string(1000 + i);
            names.push_back(std::string(200, 'd') + n + ".lmp");
            put(names.back(), edit_before, time_of(i));
        }
        return names;
    }

    static mtime time_of(int i)
    {
        return kept_time({1100000000 + i, 1000L * i});
    }
};

}  // namespace

// Jobs with descriptor 0 or 2 closed write Out exactly and nothing else;
// the streams that are open carry what they always do. With descriptor 1
// closed no line can be written: the job stops, Out as it was.
TEST_F(bad_start, JobsWithStandardDescriptorsClosed)
{
    if (on_windows())
        GTEST_SKIP() << "wine's own descriptors take the closed numbers before the program starts";
    for (const job_case& c : job_cases) {
        for (const std::vector<int>& closed : closed_sets) {
            SCOPED_TRACE(c.args[0] + ", " + closed_text(closed));
            put("in.lmp", c.in, in_time);
            put("out.lmp", older, older_time);
            run_options how;
            how.closed = closed;
            run_result r = tavorin(c.args, how);
            if (has(closed, 1)) {
                EXPECT_EQ(r.code, 3) << ran(r);
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(r.err, has(closed, 2) ? "" : closed_report);
                expect_file("out.lmp", older, older_time);
            } else {
                EXPECT_EQ(r.code, 0) << ran(r);
                EXPECT_EQ(r.out, c.console);
                EXPECT_EQ(r.err, "");
                expect_file("out.lmp", c.out, in_time);
            }
            expect_file("in.lmp", c.in, in_time);
            EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp"}));
        }
    }
}

// The in-place edit and the listing over hundreds of demos, with more
// console text than the output buffer holds: no demo receives any of it.
// No line can be written: the listing fails; the edit stops after the
// demo whose line could not be written, every demo before it edited with
// its time kept, every one after it as it was.
TEST_F(bad_start, EditAndListingWithStandardOutputClosed)
{
    if (on_windows())
        GTEST_SKIP() << "wine's own descriptors take the closed numbers before the program starts";
    const std::vector<std::string> names = put_many(400);
    for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{0, 1, 2}}) {
        SCOPED_TRACE(closed_text(closed));
        run_options how;
        how.closed = closed;
        const std::string report = has(closed, 2) ? "" : closed_report;
        run_result r = tavorin({"*.lmp"}, how);
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, report);
        for (std::size_t i = 0; i < names.size(); i++)
            expect_file(names[i], edit_before, time_of(static_cast<int>(i)));

        r = tavorin({"-ver", "1.6", "*.lmp"}, how);
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, report);
        // The lines fill the output buffer after some hundreds of demos.
        std::size_t edited = 0;
        while (edited < names.size() && read_file(path(names[edited])) == edit_after)
            edited++;
        EXPECT_GT(edited, 0u);
        EXPECT_LT(edited, names.size());
        for (std::size_t i = 0; i < names.size(); i++) {
            SCOPED_TRACE(names[i].substr(200));
            expect_file(names[i], i < edited ? edit_after : edit_before, time_of(static_cast<int>(i)));
            put(names[i], edit_before, time_of(static_cast<int>(i)));
        }
        EXPECT_EQ(folder_names(dir), names);
    }
}

// Standard output on a full device: the report on standard error and exit
// code 3, whatever the program was asked. A job stops at its first line,
// Out as it was; the edit of one demo is made, its line written after it.
TEST_F(bad_start, StandardOutputThatCannotBeWritten)
{
    const std::string full_report = "Unable to write standard output: " + std::string(std::strerror(ENOSPC)) + "\n";
    run_options how;
    how.stdout_path = "/dev/full";

    put("demo1.lmp", edit_before, in_time);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"*.lmp"}, {"demo1"}, {"-h"}, {"--help"}, {"nothing*"}}) {
        SCOPED_TRACE(joined(args));
        run_result r = tavorin(args, how);
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.err, full_report);
        expect_file("demo1.lmp", edit_before, in_time);
    }

    run_result r = tavorin({"-ver", "1.6", "demo1"}, how);
    EXPECT_EQ(r.code, 3) << ran(r);
    EXPECT_EQ(r.err, full_report);
    expect_file("demo1.lmp", edit_after, in_time);

    for (const job_case& c : job_cases) {
        SCOPED_TRACE(c.args[0]);
        put("in.lmp", c.in, in_time);
        put("out.lmp", older, older_time);
        r = tavorin(c.args, how);
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.err, full_report);
        expect_file("out.lmp", older, older_time);
        expect_file("in.lmp", c.in, in_time);
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"demo1.lmp", "in.lmp", "out.lmp"}));
    }
}

// With the address space limited to a little more than the program needs
// to read a folder of many long names, keeping those names runs out of
// memory: a report, not an abort.
TEST_F(bad_start, OutOfMemory)
{
    if (on_windows())
        GTEST_SKIP() << "wine needs far more address space than the program; no limit can tell them apart";
    if (on_emulator())
        GTEST_SKIP() << "the emulator's own memory shares the limit with the program's; no limit can tell them apart";
    ASSERT_EQ(mkdir(path("many").c_str(), 0755), 0);
    // 20,000 names of 240 bytes: some 6 MB to keep.
    for (int i = 0; i < 20000; i++) {
        const std::string name = path("many/" + std::string(226, 'n') + std::to_string(1000000 + i) + ".lmp");
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        close(fd);
    }
    // The least address space (to 64 KiB) in which the program reads the
    // whole folder, matching none of it.
    auto reads_folder = [&](long long limit) {
        run_options how;
        how.address_space = limit;
        const run_result r = tavorin({"many/zz*"}, how);
        return r.code == 1 && r.out == "File not found - \"many/zz*.lmp\"\n";
    };
    long long low = 1 << 20, high = 256LL << 20;
    if (!reads_folder(high))
        GTEST_SKIP() << "the program does not start in 256 MB of address space (a sanitizer build?)";
    while (high - low > (64 << 10)) {
        const long long mid = (low + high) / 2;
        (reads_folder(mid) ? high : low) = mid;
    }
    run_options how;
    how.address_space = high + (1 << 20);
    for (const std::string pattern : {"many/*.lmp", "many/n*"}) {
        SCOPED_TRACE(pattern);
        run_result r = tavorin({pattern}, how);
        EXPECT_EQ(r.code, 3) << "limit " << how.address_space << "\n" << ran(r);
        EXPECT_EQ(r.err, "Out of memory\n");
        EXPECT_EQ(r.out, "");
    }
}
