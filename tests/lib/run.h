// Runs of the program under test (POSIX): the built one, or the command in
// $TAVORIN_CMD (such as the Windows build through wine, or the aarch64
// build through qemu-aarch64).
#pragma once

#include "lib/files.h"

#include <functional>
#include <string>
#include <vector>

namespace testlib {

// What one run of the program gave: both output streams and the exit
// status (128 + signal number when a signal ended it).
struct run_result {
    std::string out;
    std::string err;
    int code;
    bool timed_out = false;   // killed by the run's timeout
};

// How the program is started, for the runs that put it in an odd state.
// In every run SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGXFSZ start at their
// defaults, whatever the test program was started with.
struct run_options {
    long long fsize_limit = -1;          // RLIMIT_FSIZE in bytes; SIGXFSZ then ignored...
    bool sigxfsz_default = false;        // ...unless this keeps it at its default
    long long address_space = -1;        // RLIMIT_AS in bytes
    long long open_files = -1;           // RLIMIT_NOFILE, as `ulimit -n` sets it
    std::vector<int> closed;             // of 0, 1, 2: closed when the program starts
    std::string stdout_path;             // standard output written to this file instead
    bool stdout_reader_closed = false;   // standard output a pipe whose reader has closed
    long long stdout_room = -1;          // the output pipe filled but for this many bytes
    std::vector<int> ignored;            // signals ignored when the program starts
    int umask = -1;                      // the program's umask
    int uid = -1;                        // user (and group of the same number) to run as
    std::vector<int> groups;             // and the supplementary groups it is a member of
    std::vector<std::string> prefix;     // words before the program, such as strace and its options
    double timeout = 0;                  // seconds; then the program is killed (timed_out)
    // "NAME=value" set in the program's environment. LC_ALL, LC_CTYPE and
    // LANG are removed from it unless set here, so that every run writes
    // the console bytes of no particular locale (through wine they stay:
    // wine reads names by them).
    std::vector<std::string> env;
    // Called in the test while the program runs (before its output is
    // read), with the program's process id.
    std::function<void(int pid)> while_running;
};

// Run the program with args in folder cwd, stdin from /dev/null, capturing
// both streams. fsize_limit >= 0 sets RLIMIT_FSIZE (bytes) in the child and
// ignores SIGXFSZ there, so a write past the limit fails instead of killing.
// The program is $TAVORIN_CMD split on blanks when set, else the built one.
run_result run(const std::vector<std::string>& args, const std::string& cwd,
               long long fsize_limit = -1);
run_result run(const std::vector<std::string>& args, const std::string& cwd, const run_options& how);

// A run for a failure message: exit status and both streams.
std::string ran(const run_result& r);

// True when strace runs here and may trace a child (it may be missing, or
// tracing may be forbidden in a container).
bool strace_usable();
// The words that run the program under strace with these options. Leak
// checks of a sanitizer build are off there: they do not work under a
// tracer.
std::vector<std::string> under_strace(const std::vector<std::string>& options);

// True when the program under test is the Windows build ($TAVORIN_HOST is
// "windows"), run through wine.
bool on_windows();

// True when the program under test runs through a user-mode emulator: the
// first word of $TAVORIN_CMD is a qemu- program, such as qemu-aarch64.
bool on_emulator();

// t as the host keeps it: Windows counts file times in whole 100-nanosecond
// ticks, so there the nanoseconds are cut to a multiple of 100.
mtime kept_time(mtime t);

}  // namespace testlib
