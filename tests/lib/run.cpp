/*
 * Builds a command line and an environment, forks, and lets the child arrange its streams, limits,
 * signals and user before it becomes the program under test. The parent meanwhile reads both pipes
 * to their end, then waits for the child and folds its wait status into one number. What must act
 * on the program alone is done between fork and exec; the pipes, and any filler in them, are
 * prepared before the fork. Failures in the parent throw, while failed setup in the child shows
 * only as exit code 126 or 127.
 */
#include "lib/run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#ifndef TAVORIN_EXE
#error "TAVORIN_EXE must name the program under test"
#endif

namespace testlib {

namespace {

// The command is split on blanks with no quoting, so a path containing a blank becomes two words.
// An empty variable counts as unset. WINEDEBUG goes into this process's own environment, which is
// why run calls this before child_environment copies it; a value already there is kept.
std::vector<std::string> program_command()
{
    std::vector<std::string> words;
    const char* cmd = std::getenv("TAVORIN_CMD");
    if (cmd == nullptr || *cmd == '\0') {
        words.push_back(TAVORIN_EXE);
        return words;
    }
    // Through wine, keep wine's own diagnostics off the captured streams.
    setenv("WINEDEBUG", "-all", 0);
    std::istringstream in(cmd);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Read both pipes of the child until it closes them (-1: no such pipe).
// Pipes, not files: a file-size limit set for the child must not cut its
// output short. After timeout seconds (0: none) the child is killed.
void drain(int out_fd, int err_fd, std::string& out, std::string& err, pid_t pid, double timeout,
           bool& timed_out)
{
    // poll skips entries whose descriptor is negative, so an absent or finished pipe can keep its
    // slot.
    struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open_count = (out_fd >= 0) + (err_fd >= 0);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    char buf[65536];
    while (open_count > 0) {
        // -1 waits without end. That is also the wait after the kill, when only the pipes' closing
        // is awaited.
        int wait_ms = -1;
        if (timeout > 0 && !timed_out) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            const double left = timeout - (double(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9);
            // Rounded up, so that 0.0004 seconds left waits 1 ms instead of 0 and the child is not
            // killed early.
            wait_ms = left > 0 ? static_cast<int>(left * 1000) + 1 : 0;
        }
        const int ready = poll(fds, 2, wait_ms);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll: " + std::string(std::strerror(errno)));
        }
        // Only a run with a timeout gets here. The loop goes on after the kill, so output already
        // in the pipes is still collected.
        if (ready == 0) {
            kill(pid, SIGKILL);
            timed_out = true;
            continue;
        }
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            // 0 is the end of the stream; a read error is treated as the end too.
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_count--;
            } else {
                sinks[i]->append(buf, static_cast<size_t>(n));
            }
        }
    }
}

// This program's environment without the locale's names, then extra.
// Wine keeps them: it reads file names in the locale's character set, and
// the Windows build takes nothing else from them.
std::vector<std::string> child_environment(const std::vector<std::string>& extra)
{
    std::vector<std::string> words;
    for (char** e = environ; *e != nullptr; e++) {
        const std::string word = *e;
        const std::string name = word.substr(0, word.find('='));
        if (on_windows() || (name != "LC_ALL" && name != "LC_CTYPE" && name != "LANG"))
            words.push_back(word);
    }
    words.insert(words.end(), extra.begin(), extra.end());
    return words;
}

void make_pipe(int fds[2])
{
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
}

void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Fill the pipe so that only room more bytes fit; the count written.
long long fill_pipe(int fd, long long room)
{
    // With a capacity of 65536 and room for 100, 65436 filler bytes are written. When room is the
    // capacity or more, nothing is.
    const int capacity = fcntl(fd, F_GETPIPE_SZ);
    if (capacity < 0)
        fail("F_GETPIPE_SZ");
    const long long count = capacity - room;
    if (count <= 0)
        return 0;
    const std::string filler(static_cast<std::size_t>(count), '#');
    // Nobody reads the pipe yet, so a blocking write that did not fit would hang. The old flags
    // must come back afterwards: they belong to the open pipe, which the child shares, and its
    // writes would otherwise fail instead of waiting.
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const ssize_t put = write(fd, filler.data(), filler.size());
    fcntl(fd, F_SETFL, flags);
    if (put != static_cast<ssize_t>(count))
        fail("filling the output pipe");
    return count;
}

// Soft and hard limit are both set, so an unprivileged program cannot raise its limit again.
bool set_limit(int resource, long long value)
{
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(value);
    return setrlimit(resource, &lim) == 0;
}

// Runs in the child after fork: only async-signal-safe calls. out_fd is -1
// when standard output goes to how.stdout_path.
[[noreturn]] void exec_child(char* const* argv, char** envp, const char* cwd, int out_fd, int err_fd,
                             const run_options& how)
{
    // Ignored signals stay ignored across exec, so defaults have to be restored explicitly.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
        signal(sig, SIG_DFL);
    int null_fd = open("/dev/null", O_RDONLY);
    // The file must already exist and is not truncated. It is opened before chdir, so a relative
    // path starts from the test program's folder.
    if (out_fd < 0)
        out_fd = open(how.stdout_path.c_str(), O_WRONLY);
    if (null_fd < 0 || out_fd < 0 || dup2(null_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0)
        _exit(126);
    for (const int fd : {null_fd, out_fd, err_fd}) {
        if (fd > 2)
            close(fd);
    }
    if (chdir(cwd) != 0)
        _exit(126);
    if (how.umask >= 0)
        umask(static_cast<mode_t>(how.umask));
    if (how.fsize_limit >= 0) {
        if (!how.sigxfsz_default)
            signal(SIGXFSZ, SIG_IGN);
        if (!set_limit(RLIMIT_FSIZE, how.fsize_limit))
            _exit(126);
    }
    if (how.address_space >= 0 && !set_limit(RLIMIT_AS, how.address_space))
        _exit(126);
    if (how.open_files >= 0 && !set_limit(RLIMIT_NOFILE, how.open_files))
        _exit(126);
    // This comes after the defaults above, so the list overrides them.
    for (const int sig : how.ignored)
        signal(sig, SIG_IGN);
    // Supplementary groups and group change first, because setuid gives up the privilege they
    // need. At most 16 groups are taken; an empty list leaves none.
    if (how.uid >= 0) {
        const auto id = static_cast<uid_t>(how.uid);
        gid_t groups[16];
        const std::size_t count = std::min<std::size_t>(how.groups.size(), 16);
        for (std::size_t k = 0; k < count; k++)
            groups[k] = static_cast<gid_t>(how.groups[k]);
        if (setgroups(count, groups) != 0 || setgid(static_cast<gid_t>(id)) != 0 || setuid(id) != 0)
            _exit(126);
    }
    // Standard streams are closed last, since a descriptor opened after that could take the freed
    // number.
    for (const int fd : how.closed)
        close(fd);
    // execvp passes on environ and searches its PATH, so the child's own environment decides where
    // a bare program name is found.
    environ = envp;
    execvp(argv[0], argv);
    _exit(127);
}

}  // namespace

run_result run(const std::vector<std::string>& args, const std::string& cwd, long long fsize_limit)
{
    run_options how;
    how.fsize_limit = fsize_limit;
    return run(args, cwd, how);
}

// The command is prefix, program, then args. argv and envp point into the strings of words and
// env_words, so neither vector may change once the pointers are taken.
run_result run(const std::vector<std::string>& args, const std::string& cwd, const run_options& how)
{
    std::vector<std::string> words = how.prefix;
    const std::vector<std::string> program = program_command();
    words.insert(words.end(), program.begin(), program.end());
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);

    std::vector<std::string> env_words = child_environment(how.env);
    std::vector<char*> envp;
    for (std::string& w : env_words)
        envp.push_back(&w[0]);
    envp.push_back(nullptr);

    // Both ends stay -1 when output goes to a file; the child and drain take that as no pipe.
    int out_pipe[2] = {-1, -1};
    int err_pipe[2];
    if (how.stdout_path.empty())
        make_pipe(out_pipe);
    make_pipe(err_pipe);
    long long filled = 0;
    if (how.stdout_room >= 0 && out_pipe[1] >= 0)
        filled = fill_pipe(out_pipe[1], how.stdout_room);
    // Filling has to come before this: writing to a pipe without a reader would raise SIGPIPE in
    // the test program itself.
    if (how.stdout_reader_closed && out_pipe[0] >= 0) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid == 0) {
        // A read end left open in the child would count as a reader, and writes to a pipe meant to
        // have none would not fail.
        if (out_pipe[0] >= 0)
            close(out_pipe[0]);
        close(err_pipe[0]);
        exec_child(argv.data(), envp.data(), cwd.c_str(), out_pipe[1], err_pipe[1], how);
    }
    // While the parent held a write end, drain would never see the end of the stream.
    if (out_pipe[1] >= 0)
        close(out_pipe[1]);
    close(err_pipe[1]);

    run_result r;
    // The timeout starts only in drain, after this call returns. Until then, a program that writes
    // more than a pipe holds is blocked.
    if (how.while_running)
        how.while_running(static_cast<int>(pid));
    drain(out_pipe[0], err_pipe[0], r.out, r.err, pid, how.timeout, r.timed_out);
    // The filler went in first, so it is the front of what was read. The smaller count covers a
    // capture shorter than the filler, such as an empty one when the reader was closed.
    r.out.erase(0, static_cast<std::size_t>(std::min<long long>(filled, static_cast<long long>(r.out.size()))));
    int status = 0;
    // Waiting comes after draining, as a child stuck on a full pipe would never exit.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
    }
    // A child killed by SIGKILL, signal 9, gives 137.
    if (WIFEXITED(status))
        r.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.code = 128 + WTERMSIG(status);
    else
        r.code = -1;
    return r;
}

std::string ran(const run_result& r)
{
    return "exit " + std::to_string(r.code) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

bool strace_usable()
{
    // strace is tried once per test program and the answer kept.
    static const bool usable = std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
    return usable;
}

// The result is meant for run_options::prefix. -E sets the variable for the traced program.
std::vector<std::string> under_strace(const std::vector<std::string>& options)
{
    std::vector<std::string> words = {"strace", "-f", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0"};
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

bool on_windows()
{
    const char* host = std::getenv("TAVORIN_HOST");
    return host != nullptr && std::string(host) == "windows";
}

bool on_emulator()
{
    const char* cmd = std::getenv("TAVORIN_CMD");
    if (cmd == nullptr)
        return false;
    std::istringstream in(cmd);
    std::string first;
    in >> first;
    // For /usr/bin/qemu-aarch64 the last slash is at 8, so five characters from 9 are compared.
    // Without a slash the comparison starts at 0, and an empty command gives false.
    const std::size_t slash = first.rfind('/');
    return first.compare(slash == std::string::npos ? 0 : slash + 1, 5, "qemu-") == 0;
}

mtime kept_time(mtime t)
{
    // 123456789 nanoseconds become 123456700.
    if (on_windows())
        t.nsec -= t.nsec % 100;
    return t;
}

}  // namespace testlib
