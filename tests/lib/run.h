// Runs of the program under test (POSIX): the built one, or the command in
// $TAVORIN_CMD (such as the Windows build through wine).
#pragma once

#include "lib/files.h"

#include <string>
#include <vector>

namespace testlib {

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

// A run for a failure message: exit status and both streams.
std::string ran(const run_result& r);

// True when the program under test is the Windows build ($TAVORIN_HOST is
// "windows"), run through wine.
bool on_windows();

// t as the host keeps it: Windows counts file times in whole 100-nanosecond
// ticks, so there the nanoseconds are cut to a multiple of 100.
mtime kept_time(mtime t);

}  // namespace testlib
