// End-to-end test harness: runs the built program in a fresh temporary
// folder and builds demo files byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

// What one run of the program gave: both output streams and the exit
// status (128 + signal number when a signal ended it).
struct run_result {
    std::string out;
    std::string err;
    int code;
};

// Run the program with args in folder cwd, stdin from /dev/null, capturing
// both streams. fsize_limit >= 0 sets RLIMIT_FSIZE (bytes) in the child and
// ignores SIGXFSZ there, so a write past the limit fails instead of killing.
// The program is $TAVORIN_CMD split on blanks when set, else the built one.
run_result run(const std::vector<std::string>& args, const std::string& cwd,
               long long fsize_limit = -1);

// True when the program under test is the Windows build ($TAVORIN_HOST is
// "windows"), run through wine.
bool on_windows();

// A fresh empty temporary folder per test, removed afterwards.
class temp_dir_test : public ::testing::Test {
protected:
    std::string dir;                                   // absolute, no trailing '/'
    std::string path(const std::string& name) const;   // dir + "/" + name
    run_result tavorin(const std::vector<std::string>& args, long long fsize_limit = -1);
    void SetUp() override;
    void TearDown() override;
};

// Files
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

struct mtime {
    long long sec;
    long nsec;
};
mtime get_mtime(const std::string& path);
void set_mtime(const std::string& path, mtime t);   // access and modification time
bool operator==(mtime a, mtime b);

// t as the host keeps it: Windows counts file times in whole 100-nanosecond
// ticks, so there the nanoseconds are cut to a multiple of 100.
mtime kept_time(mtime t);

// The report of a write that the file-size limit stopped: exactly "File too
// large" on POSIX. Under wine the C runtime names some other error (wine has
// no error of its own for the limit, and a short write leaves the last one
// recorded, such as "File exists" after Out was replaced), so on Windows only
// the text before it and the single line end are checked.
void expect_size_limit_report(const std::string& err);

// Demo bytes
struct header13 {
    int version = 109, skill = 2, episode = 1, map = 1, mode = 0,
        respawn = 0, fast = 0, nomonsters = 0, viewer = 0;
    int players[4] = {1, 0, 0, 0};
};
struct header7 {
    int skill = 2, episode = 1, map = 1;
    int players[4] = {1, 0, 0, 0};
};
std::string bytes_of(const header13& h);   // 13 bytes
std::string bytes_of(const header7& h);    // 7 bytes

// count tics of tic_bytes bytes each; the byte values follow a simple
// deterministic pattern from seed and are never 128, unless last_byte_128,
// when every tic's last byte is 128.
std::string tics(int count, int tic_bytes, int seed = 1, bool last_byte_128 = false);

// Header, count tics of tic_size bytes per present player, end marker 128.
std::string demo(const header13& h, int count, int tic_size = 4);
std::string demo(const header7& h, int count, int tic_size = 4);

// Code page 437 bytes used in output
inline constexpr char square = '\xFE', guillemet = '\xAF', bar = '\xB3', backspace = '\x08';

}  // namespace e2e
