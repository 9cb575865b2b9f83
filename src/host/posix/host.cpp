// The host layer on POSIX systems.
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef __GLIBC__
#include <stdio_ext.h>
#endif
#include <ctime>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/posix/fast_copy.h"
#include "names.h"

namespace {

// 64 KiB: a listing of thousands of demos in few writes.
char stdout_buffer[1 << 16];

// What a signal must undo, the one piece of state that a signal handler
// forces to be program-wide: the temporary being written.
char guarded_path[PATH_MAX + 32];
volatile std::sig_atomic_t guard_active = 0;

// The signals that end a job early: what it was writing goes, then the
// signal ends the program as it would have.
const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// A hold of the signals, and the one that came while held. Only the
// thread that started the program takes these signals.
volatile std::sig_atomic_t holding = 0;
volatile std::sig_atomic_t held_signal = 0;

// What was being written goes, then the signal ends the program as it
// would have: at once outside a handler, or as the handler returns, the
// signal blocked until then.
void end_now(int sig)
{
    if (guard_active)
        unlink(guarded_path);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    raise(sig);
}

extern "C" void end_by_signal(int sig)
{
    if (holding && sig != SIGPIPE) {
        held_signal = sig;
        return;
    }
    end_now(sig);
}

// The ending signals held back while the guard changes.
struct signals_held {
    sigset_t before;
    signals_held()
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : ending_signals)
            sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &before);
    }
    ~signals_held() { sigprocmask(SIG_SETMASK, &before, nullptr); }
};

void set_guard(const std::string& path)
{
    guard_active = 0;
    std::memcpy(guarded_path, path.c_str(), path.size() + 1);
    guard_active = 1;
}

int fd_of(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

int open_flags_for_reading()
{
    int flags = O_CLOEXEC | O_NONBLOCK;
#ifdef O_NOATIME
    flags |= O_NOATIME;  // a demo read is no access worth recording
#endif
    return flags;
}

host_file open_existing(const std::string& path, int flags)
{
    int fd = open(path.c_str(), flags);
#ifdef O_NOATIME
    // Only the owner may ask for it.
    if (fd < 0 && errno == EPERM && (flags & O_NOATIME))
        fd = open(path.c_str(), flags & ~O_NOATIME);
#endif
    return host_file(fd);
}

// All count bytes, at offset or, for -1, at the file's own position.
bool write_all(int fd, const void* data, std::size_t count, std::int64_t offset)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = offset < 0 ? ::write(fd, bytes + done, count - done)
                                       : pwrite(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

struct dir_closer {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool is_regular_entry(DIR* dir, const dirent* entry)
{
    if (entry->d_type == DT_REG)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    // A link or a file system that does not say: ask the file.
    struct stat st;
    return fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

void status_of(const struct stat& st, file_status& status)
{
    status.size = st.st_size;
    status.mtime.sec = st.st_mtim.tv_sec;
    status.mtime.nsec = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
    status.atime.sec = st.st_atim.tv_sec;
    status.atime.nsec = static_cast<std::int32_t>(st.st_atim.tv_nsec);
    status.regular = S_ISREG(st.st_mode);
    status.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    status.mode = st.st_mode & 07777;
    status.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

std::int64_t host_file::read_at(void* data, std::size_t count, std::int64_t offset) const
{
    auto* bytes = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = pread(fd_of(handle_), bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

bool host_file::write_at(const void* data, std::size_t count, std::int64_t offset)
{
    return write_all(fd_of(handle_), data, count, offset);
}

bool host_file::write(const void* data, std::size_t count)
{
    return write_all(fd_of(handle_), data, count, -1);
}

bool host_file::status(file_status& status) const
{
    struct stat st;
    if (fstat(fd_of(handle_), &st) != 0)
        return false;
    status_of(st, status);
    return true;
}

bool host_file::set_times(const file_time& access, const file_time& modification)
{
    struct timespec ts[2];
    ts[0].tv_sec = access.sec;
    ts[0].tv_nsec = access.nsec;
    ts[1].tv_sec = modification.sec;
    ts[1].tv_nsec = modification.nsec;
    return futimens(fd_of(handle_), ts) == 0;
}

bool host_file::set_mode(unsigned mode)
{
    return fchmod(fd_of(handle_), static_cast<mode_t>(mode)) == 0;
}

bool host_file::set_owner(std::int64_t owner, std::int64_t group)
{
    return fchown(fd_of(handle_), static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0;
}

bool host_file::truncate(std::int64_t size)
{
    return ftruncate(fd_of(handle_), static_cast<off_t>(size)) == 0;
}

bool host_file::close()
{
    if (!is_open())
        return true;
    return ::close(fd_of(release())) == 0;
}

host_signal_hold::host_signal_hold()
{
    holding = 1;
}

host_signal_hold::~host_signal_hold()
{
    holding = 0;
    // A signal that came meanwhile ends the program now.
    if (held_signal != 0)
        end_now(held_signal);
}

host_thread_start::host_thread_start()
{
    static_assert(sizeof(sigset_t) <= sizeof before_, "room for a signal mask");
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : ending_signals)
        sigaddset(&set, sig);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &set, &before);
    std::memcpy(before_, &before, sizeof before);
}

host_thread_start::~host_thread_start()
{
    sigset_t before;
    std::memcpy(&before, before_, sizeof before);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void host_start()
{
    // A closed standard descriptor would be the next file opened. Standard
    // output stays closed in effect: the null device open for reading
    // alone, every write to it fails as on a closed descriptor.
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int null_fd = open("/dev/null", fd == STDOUT_FILENO ? O_RDONLY : O_RDWR);
            if (null_fd >= 0 && null_fd != fd) {
                dup2(null_fd, fd);
                close(null_fd);
            }
        }
    }
    if (!isatty(STDOUT_FILENO))
        std::setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);

    // A write past a file-size limit fails with its error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int sig : ending_signals) {
        struct sigaction now;
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
            continue;  // ignored by whoever started us: it stays so
        struct sigaction action = {};
        action.sa_handler = end_by_signal;
        // A call that a held signal interrupts goes on.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}

std::size_t host_open_file_limit()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}

void host_make_room_for_files(std::size_t count)
{
    // A descriptor of that number grows the table, which stays grown.
    if (count == 0 || count > host_open_file_limit())
        return;
    const int fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, static_cast<int>(count - 1));
    if (fd >= 0)
        close(fd);
}

std::size_t host_max_path()
{
    return PATH_MAX - 1;
}

std::size_t host_name_length(const std::string& name)
{
    return name.size();
}

std::string host_dir_part(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string host_join(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

bool host_read_folder(const std::string& dir, std::vector<folder_entry>& entries)
{
    std::unique_ptr<DIR, dir_closer> folder(opendir(dir.empty() ? "." : dir.c_str()));
    if (!folder)
        return false;
    errno = 0;
    while (const dirent* entry = readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool is_folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            is_folder = fstatat(dirfd(folder.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(st.st_mode);
        }
        if (is_folder || is_regular_entry(folder.get(), entry))
            entries.push_back({name, is_folder});
        errno = 0;
    }
    return errno == 0;
}

bool host_write_out(const char* text, std::size_t count)
{
#ifdef __GLIBC__
    // Mostly nothing is held: then the stream's lock is not taken. Only
    // this thread writes to it.
    const bool held = __fpending(stdout) != 0 || ferror_unlocked(stdout);
#else
    const bool held = true;
#endif
    if (held && (std::fflush(stdout) != 0 || std::ferror(stdout)))
        return false;
    return write_all(STDOUT_FILENO, text, count, -1);
}

bool host_slash_starts_paths()
{
    return true;
}

// "UTF-8", "utf8", "UTF_8": letters and digits alone, letter case aside.
static bool names_utf8(const char* value)
{
    std::string plain;
    for (const char* c = value; *c != '\0'; c++) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    return plain.find("utf8") != std::string::npos;
}

bool host_console_utf8()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return names_utf8(value);
    }
    return false;
}

found_files host_find_files(const std::string& pattern)
{
    found_files found;
    found.dir = host_dir_part(pattern);
    const std::string last = pattern.substr(found.dir.size());
    std::unique_ptr<DIR, dir_closer> dir(opendir(found.dir.empty() ? "." : found.dir.c_str()));
    if (!dir)
        return found;
    std::vector<std::string> entries;
    while (const dirent* entry = readdir(dir.get())) {
        if (name_matches(last, entry->d_name) && is_regular_entry(dir.get(), entry))
            entries.emplace_back(entry->d_name);
    }
    found.names = pick_matches(last, std::move(entries));
    return found;
}

host_file host_open_read(const std::string& path)
{
    return open_existing(path, O_RDONLY | open_flags_for_reading());
}

host_file host_open_update(const std::string& path)
{
    // Its times are restored after a write anyway.
    return open_existing(path, O_RDWR | open_flags_for_reading());
}

path_info host_path_info(const std::string& path)
{
    path_info info;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return info;
    if (S_ISREG(st.st_mode)) {
        info.kind = path_kind::regular;
        info.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        // The super-user may write any file; still, one without a write bit
        // is nobody's to replace.
        info.writable = !info.read_only && (geteuid() == 0 || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0);
        info.mode = st.st_mode & 07777;
        info.owner = st.st_uid;
        info.group = st.st_gid;
    } else if (S_ISDIR(st.st_mode)) {
        info.kind = path_kind::directory;
    } else if (S_ISLNK(st.st_mode)) {
        // A link is replaced, unless it leads to a folder, a FIFO or a
        // device, which is what the user named.
        struct stat target;
        info.kind = path_kind::link;
        if (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode))
            info.kind = S_ISDIR(target.st_mode) ? path_kind::directory : path_kind::other;
    } else {
        info.kind = path_kind::other;
    }
    return info;
}

host_file host_create_temp(const std::string& path, std::string& temp_name)
{
    const std::string dir = host_dir_part(path);
    // Room for the suffix within the longest name a folder holds.
    const std::string base = path.substr(dir.size(), 200);
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        // An unlikely name; O_EXCL makes sure it is a new file.
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        char suffix[32];
        const unsigned mix = static_cast<unsigned>(getpid()) * 2654435761u ^
                             static_cast<unsigned>(now.tv_nsec) ^ static_cast<unsigned>(now.tv_sec) ^
                             (attempt * 40503u);
        std::snprintf(suffix, sizeof suffix, ".%08x", mix);
        temp_name = dir + "." + base + suffix;
        if (temp_name.size() >= sizeof guarded_path)
            break;
        // Known to the signal handler as it comes to exist, and only then.
        const signals_held held;
        const int fd = open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            set_guard(temp_name);
            return host_file(fd);
        }
        if (errno != EEXIST)
            break;
    }
    temp_name.clear();
    return host_file();
}

void host_release_guard()
{
    guard_active = 0;
}

bool host_replace(const std::string& temp_name, const std::string& path)
{
    return rename(temp_name.c_str(), path.c_str()) == 0;
}

host_file host_open_write(const std::string& path)
{
    // Neither made nor emptied: the name may lead elsewhere by now, and a
    // regular file found there is refused before a byte is written.
    host_file file(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (file.is_open() && (fstat(fd_of(file.handle()), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        file.close();
        errno = EEXIST;
    }
    return file;
}

void host_remove(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        unlink(path.c_str());
}

std::int64_t host_copy(const host_file& in, std::int64_t in_offset, host_file& out, std::int64_t out_offset,
                       std::int64_t count, bool& read_failed)
{
#if defined(__linux__)
    return fast_copy(in, in_offset, out, out_offset, count, read_failed);
#else
    (void)out_offset;
    read_failed = false;
    return host_copy_buffered(in, in_offset, out, count, read_failed);
#endif
}

bool host_status(const std::string& path, file_status& status)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    status_of(st, status);
    return true;
}

bool host_same_file(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
