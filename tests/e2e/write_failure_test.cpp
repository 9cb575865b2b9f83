// End-to-end tests of failing writes to Out in the four file-to-file jobs
// (-cut, -chop, -wait, -convert): with the file-size limit at every byte
// offset of Out the job reports the system error, ends with exit code 3 and
// leaves neither an incomplete Out nor a changed In.
#include "harness.h"

#include <sys/stat.h>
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

struct job_case {
    const char* job;
    std::string in;
    std::vector<std::string> args;   // In is in.lmp, Out out.lmp
    std::string line_start;          // the console line before the dots
    std::string dots;                // the dots and ". [done]\n" of a complete run
    std::string out;                 // Out's bytes
};

// Small demos, so that every offset of Out is tried quickly. Both end in a
// partial tic (8.5 tics, 2 bytes missing), so the copies step back over In's
// end marker and -wait completes the tic.
std::vector<job_case> job_cases()
{
    const std::string head = bytes_of(header13{});
    const std::string head7 = bytes_of(header7{});
    const std::string t = tics(8, 4, 5);
    const std::string partial = "\x11\x22";
    const std::string in = head + t + partial + end_marker;
    const std::string old = head7 + t + partial + end_marker;
    // -convert: version 109, skill, episode, map, five zero bytes, the flags.
    const std::string new_head = bytes_of(converted(header7{}, 109));
    // The line of a cut or chop within the first second.
    const std::string first_second = progress("in.lmp", "out.lmp", "00:00:01 to 00:00:01");
    return {
        {"-cut", in, {"-cut", "3", "4", "in.lmp", "out.lmp"}, first_second, cut_done,
         head + t.substr(0, 8) + t.substr(16) + partial + end_marker},
        {"-chop", in, {"-chop", "1", "in.lmp", "out.lmp"}, first_second, done, head + t + end_marker},
        {"-wait", in, {"-wait", "3", "in.lmp", "out.lmp"}, progress("in.lmp", "out.lmp", "adding 00:00:01"),
         done, head + t + partial + zeros(2) + zeros(8) + end_marker},
        {"-convert", old, {"-convert", "in.lmp", "out.lmp"}, converting("in.lmp", "out.lmp", 9), convert_done,
         new_head + t + partial + end_marker},
    };
}

class write_failure : public temp_dir_test {
protected:
    void put_in(const std::string& bytes)
    {
        put("in.lmp", bytes, in_time);
    }

    void expect_in_kept(const std::string& bytes)
    {
        expect_file("in.lmp", bytes, in_time);
    }

    // The failed run: the error report, exit code 3, the console line
    // without its closing text.
    void expect_failed(const run_result& r, const job_case& c, int error)
    {
        EXPECT_EQ(r.code, 3) << ran(r);
        if (error == EFBIG)
            expect_size_limit_report(r.err);
        else
            EXPECT_EQ(r.err, write_error(error));
        EXPECT_EQ(r.out.rfind(c.line_start, 0), 0u) << ran(r);
        // Dots, then a line end, so the report starts a line of its own.
        if (r.out.size() >= c.line_start.size()) {
            EXPECT_EQ(r.out.find_first_not_of('.', c.line_start.size()), r.out.size() - 1)
                << "more than dots after the progress line: " << ran(r);
            EXPECT_EQ(r.out.back(), '\n') << ran(r);
        }
        EXPECT_EQ(r.out.find("[done]"), std::string::npos) << ran(r);
    }
};

}  // namespace

// Every limit below the size of Out fails; the limit of its size succeeds.
TEST_F(write_failure, AtEveryOffsetOfOut)
{
    for (const job_case& c : job_cases()) {
        SCOPED_TRACE(c.job);
        put_in(c.in);
        for (long long limit = 0; limit < static_cast<long long>(c.out.size()); limit++) {
            SCOPED_TRACE("file-size limit " + std::to_string(limit));
            run_result r = tavorin(c.args, limit);
            expect_failed(r, c, EFBIG);
            EXPECT_FALSE(file_exists(path("out.lmp"))) << "incomplete Out left behind";
            EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp"})) << "a temporary left behind";
            expect_in_kept(c.in);
            std::remove(path("out.lmp").c_str());
        }
        run_result r = tavorin(c.args, static_cast<long long>(c.out.size()));
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(r.out, c.line_start + c.dots);
        EXPECT_EQ(r.err, "");
        ASSERT_TRUE(file_exists(path("out.lmp")));
        EXPECT_EQ(get_mtime(path("out.lmp")), in_time);
        EXPECT_EQ(read_file(path("out.lmp")), c.out);
        expect_in_kept(c.in);
        std::remove(path("out.lmp").c_str());
    }
}

// An earlier Out stays exactly as it was, whatever offset the write fails at,
// and nothing else is left in the folder.
TEST_F(write_failure, EarlierOutIsUntouched)
{
    const std::string older(200, 'x');
    const mtime older_time{1000000000, 5};
    for (const job_case& c : job_cases()) {
        SCOPED_TRACE(c.job);
        put_in(c.in);
        for (long long limit = 0; limit < static_cast<long long>(c.out.size()); limit++) {
            SCOPED_TRACE("file-size limit " + std::to_string(limit));
            write_file(path("out.lmp"), older);
            set_mtime(path("out.lmp"), older_time);
            run_result r = tavorin(c.args, limit);
            expect_failed(r, c, EFBIG);
            EXPECT_EQ(read_file(path("out.lmp")), older);
            EXPECT_TRUE(get_mtime(path("out.lmp")) == older_time);
            EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp"}));
            expect_in_kept(c.in);
        }
    }
}

// An Out that is not a regular file is never removed: here a link to a
// device on which every write fails.
TEST_F(write_failure, DeviceOutIsNotRemoved)
{
    struct stat device;
    if (stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode))
        GTEST_SKIP() << "no /dev/full on this host";
    for (const job_case& c : job_cases()) {
        SCOPED_TRACE(c.job);
        put_in(c.in);
        ASSERT_EQ(symlink("/dev/full", path("out.lmp").c_str()), 0) << std::strerror(errno);
        run_result r = tavorin(c.args);
        expect_failed(r, c, ENOSPC);
        struct stat link;
        EXPECT_EQ(lstat(path("out.lmp").c_str(), &link), 0) << "the link under Out's name was removed";
        EXPECT_TRUE(S_ISLNK(link.st_mode));
        EXPECT_EQ(stat("/dev/full", &device), 0);
        EXPECT_TRUE(S_ISCHR(device.st_mode));
        expect_in_kept(c.in);
        std::remove(path("out.lmp").c_str());
    }
}
