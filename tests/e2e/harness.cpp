/*
 * Starts the program under test as a child process, collects its output and exit status, and
 * supplies the folders, files and demo bytes the tests feed it. A run builds the argument words,
 * forks, reads both output pipes to their end and only then waits for the child. The fixture's
 * SetUp makes a fresh folder that serves as the child's working directory, and TearDown removes it
 * with its contents. Demo bytes are a header, generated inputs and one closing 0x80 byte.
 */
#include "harness.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef TAVORIN_EXE
#error "TAVORIN_EXE must name the program under test"
#endif

namespace e2e {

namespace {

// TAVORIN_CMD is split at whitespace with no quoting, so "wine prog.exe" becomes two words; unset
// or empty, the compiled-in path is used.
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
    struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open_count = 2;
    char buf[65536];
    while (open_count > 0) {
        // Both pipes are watched at once: reading one to its end first could hang, with the child
        // blocked on the other, full one.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll: " + std::string(std::strerror(errno)));
        }
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips an entry with a negative descriptor, so the finished pipe drops out
                // while the other is still read.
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
    if (chdir(cwd) != 0)
        _exit(126);
    // A negative limit means none. With SIGXFSZ ignored, which survives exec, a write past the
    // limit fails with EFBIG instead of killing the program.
    if (fsize_limit >= 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim;
        lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(fsize_limit);
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
            _exit(126);
    }
    // execvp returns only on failure, giving 127; 126 marks a failed setup step before it.
    execvp(argv[0], argv);
    _exit(127);
}

// Returns 0 even when the removal fails, so that nftw goes on with the remaining entries.
int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

}  // namespace

bool on_windows()
{
    const char* host = std::getenv("TAVORIN_HOST");
    return host != nullptr && std::string(host) == "windows";
}

run_result run(const std::vector<std::string>& args, const std::string& cwd, long long fsize_limit)
{
    std::vector<std::string> words = program_command();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not change from here until the
    // child has called exec.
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
    // The parent has to give up its write ends, or the pipes never reach end of file and drain
    // waits forever.
    close(out_pipe[1]);
    close(err_pipe[1]);

    run_result r;
    // Drain before waitpid: a child stuck on a full pipe would never exit.
    drain(out_pipe[0], err_pipe[0], r.out, r.err);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
    }
    // A normal exit gives its own code, a signal 128 plus its number: SIGKILL, 9, gives 137.
    if (WIFEXITED(status))
        r.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.code = 128 + WTERMSIG(status);
    else
        r.code = -1;
    return r;
}

std::string temp_dir_test::path(const std::string& name) const
{
    return dir + "/" + name;
}

run_result temp_dir_test::tavorin(const std::vector<std::string>& args, long long fsize_limit)
{
    return run(args, dir, fsize_limit);
}

void temp_dir_test::SetUp()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavorin-e2e-XXXXXX";
    // mkdtemp writes the folder's random suffix into the template, hence a writable,
    // null-terminated copy.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr) << std::strerror(errno);
    char* real = realpath(name.data(), nullptr);
    ASSERT_NE(real, nullptr) << std::strerror(errno);
    // Set only once both calls have succeeded; after a failed SetUp, TearDown finds dir empty and
    // does nothing.
    dir = real;
    std::free(real);
}

void temp_dir_test::TearDown()
{
    if (dir.empty())
        return;
    // Give every folder back its permissions so that removal works.
    nftw(dir.c_str(), [](const char* p, const struct stat* st, int type, struct FTW*) {
        // Adds the owner's rights and keeps the other mode bits: 0555 becomes 0755.
        if (type == FTW_D || type == FTW_DNR)
            chmod(p, (st->st_mode & 07777) | S_IRWXU);
        return 0;
    }, 16, FTW_PHYS);
    // FTW_DEPTH visits contents before their folder, as only an empty folder can be removed;
    // FTW_PHYS keeps the walk from following symbolic links.
    nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    dir.clear();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        throw std::runtime_error("cannot create " + path);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot open " + path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path)
{
    // lstat looks at the link itself, so a dangling symbolic link counts as existing.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

mtime get_mtime(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    return mtime{static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

void set_mtime(const std::string& path, mtime t)
{
    struct timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(t.sec);
    ts[0].tv_nsec = t.nsec;
    // The access time gets the same value as the modification time.
    ts[1] = ts[0];
    if (utimensat(AT_FDCWD, path.c_str(), ts, 0) != 0)
        throw std::runtime_error("cannot set times of " + path);
}

bool operator==(mtime a, mtime b)
{
    return a.sec == b.sec && a.nsec == b.nsec;
}

mtime kept_time(mtime t)
{
    // Windows counts file times in steps of 100 ns, so 123456789 becomes 123456700.
    if (on_windows())
        t.nsec -= t.nsec % 100;
    return t;
}

void expect_size_limit_report(const std::string& err)
{
    const std::string start = "Unable to write destination file: ";
    if (!on_windows()) {
        EXPECT_EQ(err, start + std::strerror(EFBIG) + "\n");
        return;
    }
    // The system's error text differs here, so only the prefix, some text after it and a single
    // closing line end are required.
    EXPECT_EQ(err.rfind(start, 0), 0u) << err;
    EXPECT_GT(err.size(), start.size() + 1) << "no error text: " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;
}

std::string bytes_of(const header13& h)
{
    // The array order is the file layout: version at offset 0, viewer at 8, players at 9 to 12.
    int v[13] = {h.version, h.skill, h.episode, h.map, h.mode, h.respawn, h.fast,
                 h.nomonsters, h.viewer, h.players[0], h.players[1], h.players[2], h.players[3]};
    std::string s;
    for (int b : v)
        s.push_back(static_cast<char>(b));
    return s;
}

std::string bytes_of(const header7& h)
{
    int v[7] = {h.skill, h.episode, h.map, h.players[0], h.players[1], h.players[2], h.players[3]};
    std::string s;
    for (int b : v)
        s.push_back(static_cast<char>(b));
    return s;
}

std::string tics(int count, int tic_bytes, int seed, bool last_byte_128)
{
    std::string s;
    for (int t = 0; t < count; t++) {
        for (int i = 0; i < tic_bytes; i++) {
            // A fixed formula makes the bytes repeatable. 128 is the end marker's value and is
            // moved to 127: with seed 0, tic 9 and byte 1 give 99 + 29 = 128.
            int b = (seed * 37 + t * 11 + i * 29) & 0xFF;
            if (b == 128)
                b = 127;
            if (last_byte_128 && i == tic_bytes - 1)
                b = 128;
            s.push_back(static_cast<char>(b));
        }
    }
    return s;
}

namespace {

// Counts only bytes equal to 1, so a presence byte with flag bits, such as 0x21, is left out.
template <typename H>
int present(const H& h)
{
    int n = 0;
    for (int p : h.players)
        n += p == 1;
    return n;
}

}  // namespace

std::string demo(const header13& h, int count, int tic_size)
{
    // Two present players, 50 tics and 4-byte inputs give 13 + 50 * 8 + 1 = 414 bytes.
    return bytes_of(h) + tics(count, tic_size * present(h)) + '\x80';
}

std::string demo(const header7& h, int count, int tic_size)
{
    return bytes_of(h) + tics(count, tic_size * present(h)) + '\x80';
}

}  // namespace e2e
