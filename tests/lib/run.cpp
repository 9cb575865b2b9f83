/*
 * Runs the program under test as a child process and gathers what it prints and how it ends. run
 * puts the words from program_command before the test's arguments, makes a pipe for each stream
 * and forks. The child becomes the program in exec_child, while the parent reads both pipes to
 * their end in drain and only then waits for the exit status. A failed call in the parent throws;
 * a failed setup or exec in the child shows only as exit code 126 or 127.
 */
#include "lib/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Read both pipes of the child until it closes them. Pipes, not files: a
// file-size limit set for the child must not cut its output short.
void drain(int out_fd, int err_fd, std::string& out, std::string& err)
{
    // Both pipes are watched at once: reading one to its end first would hang if the child filled
    // the other and blocked.
    struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open_count = 2;
    char buf[65536];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll: " + std::string(std::strerror(errno)));
        }
        for (int i = 0; i < 2; i++) {
            // poll skips an entry with a negative fd and sets its revents to 0, so a finished pipe
            // can keep its slot. A hangup without data also gets through to read, which then
            // returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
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

void make_pipe(int fds[2])
{
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
}

// Runs in the child after fork: only async-signal-safe calls.
[[noreturn]] void exec_child(char* const* argv, const char* cwd, int out_fd, int err_fd,
                             long long fsize_limit)
{
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0)
        _exit(126);
    // The folder changes before execvp, so a relative program path with a slash in it is looked up
    // from cwd.
    if (chdir(cwd) != 0)
        _exit(126);
    if (fsize_limit >= 0) {
        // An ignored signal stays ignored across exec, and the limit carries over too.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim;
        lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(fsize_limit);
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
            _exit(126);
    }
    execvp(argv[0], argv);
    _exit(127);
}

}  // namespace

run_result run(const std::vector<std::string>& args, const std::string& cwd, long long fsize_limit)
{
    std::vector<std::string> words = program_command();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into words, which must not change before the exec.
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);

    int out_pipe[2];
    int err_pipe[2];
    make_pipe(out_pipe);
    make_pipe(err_pipe);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid == 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        exec_child(argv.data(), cwd.c_str(), out_pipe[1], err_pipe[1], fsize_limit);
    }
    // While the parent held these write ends, drain would never see the end of either pipe.
    close(out_pipe[1]);
    close(err_pipe[1]);

    run_result r;
    // Waiting first could deadlock: a child blocked on a full pipe never exits.
    drain(out_pipe[0], err_pipe[0], r.out, r.err);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
    }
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

bool on_windows()
{
    const char* host = std::getenv("TAVORIN_HOST");
    return host != nullptr && std::string(host) == "windows";
}

mtime kept_time(mtime t)
{
    // 987654321 becomes 987654300.
    if (on_windows())
        t.nsec -= t.nsec % 100;
    return t;
}

}  // namespace testlib
