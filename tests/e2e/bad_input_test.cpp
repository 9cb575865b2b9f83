// End-to-end tests of In that is no demo file at all: a folder, a FIFO, a
// device or a socket given as In, a regular In whose read fails, and a demo
// already past the largest size Out may have. And how a plain name picks
// its file among names that differ only in letter case.
#include "harness.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const mtime in_time = kept_time({1300000000, 987654321});
const mtime older_time = kept_time({1000000000, 5});
const std::string older(200, 'x');

// In with 8.5 tics, and an old demo for -convert.
const std::string chop_in = bytes_of(header13{}) + tics(8, 4, 5) + "\x11\x22" + end_marker;
const std::string old_in = bytes_of(header7{}) + tics(8, 4, 5) + end_marker;

const std::vector<std::vector<std::string>> job_starts = {{"-cut", "2", "3"}, {"-chop", "1"}, {"-wait", "1"}, {"-convert"}};

std::vector<std::string> job_args(const std::vector<std::string>& start, const std::string& in)
{
    std::vector<std::string> args = start;
    args.push_back(in);
    args.push_back("out.lmp");
    return args;
}

bool make_socket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        close(fd);
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);   // the socket file stays
    return bound;
}

// strace options that make the count-th read of path fail with EIO.
std::vector<std::string> failing_read(const std::string& path, int count)
{
    return under_strace({"-o", "/dev/null", "-P", path, "-e", "trace=pread64", "-e",
                         "inject=pread64:error=EIO:when=" + std::to_string(count)});
}

const std::string read_report = "Unable to read source file: " + std::string(std::strerror(EIO)) + "\n";

class bad_input : public temp_dir_test {
protected:
    void put_older()
    {
        put("out.lmp", older, older_time);
    }

    // How many times the program reads the folder's file name with args,
    // traced without faults; the trace is then removed, Out too.
    int reads_of(const std::vector<std::string>& args, const std::string& name)
    {
        run_options how;
        how.prefix = under_strace({"-o", path("reads.txt"), "-P", path(name), "-e", "trace=pread64"});
        const run_result r = tavorin(args, how);
        EXPECT_EQ(r.err, "") << ran(r);
        int reads = 0;
        for (const std::string& line : lines_of(read_file(path("reads.txt"))))
            reads += line.find("pread64(") != std::string::npos;
        std::remove(path("reads.txt").c_str());
        std::remove(path("out.lmp").c_str());
        return reads;
    }
};

}  // namespace

// A folder, a FIFO, a device and a socket as In, named or through a link,
// are refused at once (a FIFO without a writer too), before Out is
// touched.
TEST_F(bad_input, NonRegularInIsRefusedAtOnce)
{
    ASSERT_EQ(mkdir(path("dir.lmp").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(path("fifo.lmp").c_str(), 0644), 0);
    ASSERT_EQ(symlink("fifo.lmp", path("link.lmp").c_str()), 0);
    std::vector<std::string> ins = {"dir.lmp", "fifo.lmp", "link.lmp"};
    if (!on_windows()) {
        // The device and the socket are POSIX files the Windows build
        // cannot name.
        ASSERT_EQ(symlink("/dev/null", path("null.lmp").c_str()), 0);
        ASSERT_TRUE(make_socket(path("sock.lmp"))) << std::strerror(errno);
        ins.insert(ins.end(), {"null.lmp", "/dev/./null", "sock.lmp"});
    }
    std::vector<std::string> names = folder_names(dir);
    names.push_back("out.lmp");
    std::sort(names.begin(), names.end());
    for (const std::vector<std::string>& start : job_starts) {
        for (const std::string& in : ins) {
            SCOPED_TRACE(start[0] + " " + in);
            put_older();
            run_options how;
            how.timeout = 20;
            run_result r = tavorin(job_args(start, in), how);
            EXPECT_FALSE(r.timed_out) << "the program waited on " << in;
            EXPECT_EQ(r.code, 3) << ran(r);
            EXPECT_EQ(r.out, "Cannot open In.LMP - \"" + in + "\"\n");
            // The reason follows on standard error, on purpose.
            expect_reason(r.err, in, "Not a regular file");
            expect_file("out.lmp", older, older_time);
            EXPECT_EQ(folder_names(dir), names);
        }
    }
}

// A read of In that fails (not its end): the report, exit code 3, an
// earlier Out kept and no temporary left, whichever read it is (the
// header, the demo's last bytes, the tics copied). The reads are counted
// first on a run without faults.
TEST_F(bad_input, FailedReadOfIn)
{
    if (on_windows())
        GTEST_SKIP() << "under wine strace would count wine's calls, not the program's";
    if (!strace_usable())
        GTEST_SKIP() << "no usable strace here";
    for (const std::vector<std::string>& start : job_starts) {
        const std::string in = start[0] == "-convert" ? old_in : chop_in;
        put("in.lmp", in, in_time);
        const int reads = reads_of(job_args(start, "in.lmp"), "in.lmp");
        EXPECT_GE(reads, 1) << start[0];
        for (int count = 1; count <= reads; count++) {
            SCOPED_TRACE(start[0] + ", read " + std::to_string(count) + " of " + std::to_string(reads) + " fails");
            put_older();
            run_options how;
            how.prefix = failing_read(path("in.lmp"), count);
            run_result r = tavorin(job_args(start, "in.lmp"), how);
            EXPECT_EQ(r.code, 3) << ran(r);
            EXPECT_EQ(r.err, read_report);
            EXPECT_EQ(r.out.find("[done]"), std::string::npos) << ran(r);
            expect_file("out.lmp", older, older_time);
            expect_file("in.lmp", in, in_time);
            EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp"}));
        }
    }
}

// A read that fails inside the system's own copy of a large In is still
// reported as a read of In, for the kernel's copy between equal offsets
// (-chop) and, where the offsets differ (-cut), when In cannot be mapped
// and the copy goes through a pipe.
TEST_F(bad_input, FailedReadInTheKernelCopy)
{
    if (on_windows())
        GTEST_SKIP() << "under wine strace would count wine's calls, not the program's";
    if (!strace_usable())
        GTEST_SKIP() << "no usable strace here";
    const std::string big = demo(header13{}, 50000);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-chop", "1", "in.lmp", "out.lmp"},
          std::vector<std::string>{"-cut", "2", "3", "in.lmp", "out.lmp"}}) {
        SCOPED_TRACE(args[0]);
        put("in.lmp", big, in_time);
        put_older();
        run_options how;
        how.prefix = under_strace({"-o", "/dev/null", "-P", path("in.lmp"), "-e", "trace=copy_file_range,mmap,splice",
                                   "-e", "inject=copy_file_range,mmap,splice:error=EIO"});
        run_result r = tavorin(args, how);
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.err, read_report);
        expect_file("out.lmp", older, older_time);
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp"}));
    }
}

// In the listing and the in-place edit a demo whose read fails cannot be
// opened, and the edit counts it as skipped.
TEST_F(bad_input, FailedReadInTheListingAndTheEdit)
{
    if (on_windows())
        GTEST_SKIP() << "under wine strace would count wine's calls, not the program's";
    if (!strace_usable())
        GTEST_SKIP() << "no usable strace here";
    put("X.LMP", chop_in, in_time);
    const int reads = reads_of({"x"}, "X.LMP");
    EXPECT_GE(reads, 1);
    for (int count = 1; count <= reads; count++) {
        SCOPED_TRACE("listing, read " + std::to_string(count) + " of " + std::to_string(reads) + " fails");
        run_options how;
        how.prefix = failing_read(path("X.LMP"), count);
        run_result r = tavorin({"x"}, how);
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(r.out, "Cannot open LMP file - \"x.lmp\"\n");
        // The system's reason follows on standard error, on purpose.
        EXPECT_EQ(r.err, "X.LMP: " + std::string(std::strerror(EIO)) + "\n");
    }
    run_options how;
    how.prefix = failing_read(path("X.LMP"), 1);
    run_result r = tavorin({"-ver", "1.6", "x"}, how);
    EXPECT_EQ(r.code, 0) << ran(r);
    EXPECT_EQ(r.out, edit_line("x.lmp", "Cannot open LMP file - \"x.lmp\"\n") + summary(0, 1));
    EXPECT_EQ(r.err, "X.LMP: " + std::string(std::strerror(EIO)) + "\n");
    expect_file("X.LMP", chop_in, in_time);
}

// -wait on a demo already larger than 2,147,483,647 bytes has no room for
// even one idle tic.
TEST_F(bad_input, WaitOnADemoPastTheLargestSize)
{
    put("huge.lmp", bytes_of(header13{}), in_time);
    ASSERT_EQ(truncate(path("huge.lmp").c_str(), 2147483700LL), 0) << std::strerror(errno);
    for (const std::string count : {"1", "0.5", "1000"}) {
        SCOPED_TRACE(count);
        run_result r = tavorin({"-wait", count, "huge", "out"});
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.out, count == "0.5" ? "Tics must be greater than 0.\n" : "Tics cannot be greater than 0.00.\n");
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"huge.lmp"}));
    }
}

namespace {

header13 version(int v, int map = 1)
{
    header13 h;
    h.version = v;
    h.map = map;
    return h;
}

// Two demos whose names differ only in letter case, told apart by their map.
const std::string lower_demo = demo(version(106, 1), 3);
const std::string upper_demo = demo(version(106, 2), 3);

std::string as_19(std::string d)
{
    d[0] = static_cast<char>(109);
    return d;
}

const std::string edited = edit_line("demo1.lmp", std::string("1.6 ") + guillemet + " 1.9 [done]\n");

}  // namespace

// A name without wildcards is the file of exactly that name when there is
// one; only when there is none is letter case ignored. Wildcards always
// ignore it.
TEST_F(bad_input, PlainNamesTakeTheExactFile)
{
    if (on_windows())
        GTEST_SKIP() << "Windows names ignore letter case: one folder cannot hold both";
    struct name_case {
        const char* what;
        bool with_lower;   // demo1.lmp is there (DEMO1.LMP always is)
        std::vector<std::string> args;
        std::string out;
        bool lower_edited, upper_edited;
    };
    const std::vector<name_case> cases = {
        {"the lower-case name", true, {"-ver", "1.9", "demo1"}, edited + summary(1, 0), true, false},
        {"the upper-case name", true, {"-ver", "1.9", "DEMO1.LMP"}, edited + summary(1, 0), false, true},
        {"no exact name", false, {"-ver", "1.9", "demo1"}, edited + summary(1, 0), false, true},
        {"a mixed-case name", true, {"-ver", "1.9", "Demo1.lmp"}, edited + edited + summary(2, 0), true, true},
        {"a wildcard", true, {"-ver", "1.9", "demo1*"}, edited + edited + summary(2, 0), true, true},
        {"a question mark", true, {"-ver", "1.9", "DEMO?.lmp"}, edited + edited + summary(2, 0), true, true},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path("demo1.lmp").c_str());
        if (c.with_lower)
            put("demo1.lmp", lower_demo, in_time);
        put("DEMO1.LMP", upper_demo, in_time);
        run_result r = tavorin(c.args);
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(r.out, c.out);
        if (c.with_lower)
            expect_file("demo1.lmp", c.lower_edited ? as_19(lower_demo) : lower_demo, in_time);
        expect_file("DEMO1.LMP", c.upper_edited ? as_19(upper_demo) : upper_demo, in_time);
    }

    // The listing picks its file by the same rule.
    ASSERT_EQ(mkdir(path("alone").c_str(), 0755), 0);
    put("alone/demo1.lmp", lower_demo, in_time);
    put("demo1.lmp", lower_demo, in_time);
    put("DEMO1.LMP", upper_demo, in_time);
    const run_result alone = tavorin({"alone/demo1"});
    ASSERT_EQ(alone.code, 0) << ran(alone);
    run_result r = tavorin({"demo1"});
    EXPECT_EQ(r.code, 0) << ran(r);
    EXPECT_EQ(r.out, alone.out);
}
