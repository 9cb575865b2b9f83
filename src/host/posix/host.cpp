// The host layer on POSIX systems.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "names.h"

namespace {

// 64 KiB: a listing of thousands of demos in few writes.
char stdout_buffer[1 << 16];

// What a signal must undo, the one piece of state that a signal handler
// forces to be program-wide: the temporary being written (guarded_fd -1),
// or an Out written as it is, emptied through its descriptor.
char guarded_path[PATH_MAX + 32];
volatile std::sig_atomic_t guarded_fd = -1;
volatile std::sig_atomic_t guard_active = 0;

// The signals that end a job early: what it was writing goes, then the
// signal ends the program as it would have.
const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void end_by_signal(int sig)
{
    if (guard_active) {
        struct stat st;
        if (guarded_fd < 0)
            unlink(guarded_path);
        else if (ftruncate(guarded_fd, 0) == 0 && lstat(guarded_path, &st) == 0 && !S_ISLNK(st.st_mode))
            unlink(guarded_path);
    }
    // The handler was reset on entry; the signal, blocked until it returns,
    // then ends the program.
    raise(sig);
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

void set_guard(const std::string& path, int fd)
{
    guard_active = 0;
    std::memcpy(guarded_path, path.c_str(), path.size() + 1);
    guarded_fd = fd;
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

#if defined(__linux__)
constexpr std::int64_t page = 4096;

// Copy inside the kernel; -1 when it cannot copy between these files.
std::int64_t copy_in_kernel(int in_fd, std::int64_t in_offset, int out_fd, std::int64_t count)
{
    off_t in_pos = in_offset;
    std::int64_t moved = 0;
    while (moved < count) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count - moved, 1 << 30));
        const ssize_t copied = copy_file_range(in_fd, &in_pos, out_fd, nullptr, n, 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && moved == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            return -1;
        if (copied <= 0) {
            if (copied == 0)
                errno = 0;  // In ended early
            break;
        }
        moved += copied;
    }
    return moved;
}

// The windows of In from first up to end, mapped read-only with their
// pages brought in: a helper thread maps each one while the windows before
// it are written, and unmaps it once it is written, so that the writes
// wait for neither. A copy within one window, or with no thread to be had,
// maps each window when it is asked for.
class window_maps {
public:
    // The mapped pages count in the memory used: at most slots windows are
    // mapped at a time.
    static constexpr std::int64_t window = 512 << 10;
    static constexpr int slots = 3;

    window_maps(int fd, std::int64_t first, std::int64_t end)
        : fd_(fd), first_(first - first % window), end_(end), count_((end - first_ + window - 1) / window)
    {
        if (count_ > 1) {
            try {
                helper_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
            }
        }
    }
    ~window_maps()
    {
        {
            std::lock_guard<std::mutex> locked(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        if (helper_.joinable())
            helper_.join();
        for (slot& s : slots_)
            unmap(s);
    }
    window_maps(const window_maps&) = delete;
    window_maps& operator=(const window_maps&) = delete;

    std::int64_t start(std::int64_t k) const { return first_ + k * window; }
    // Where the mapping of window k starts: a page before the window, so
    // that a write may take up the last bytes of the window before.
    std::int64_t from(std::int64_t k) const { return k == 0 ? start(0) : start(k) - page; }

    // The mapping of window k, waiting for it; nullptr when it could not
    // be made. Window k - 1 may go now.
    const char* get(std::int64_t k)
    {
        std::unique_lock<std::mutex> locked(lock_);
        if (k > 0)
            slots_[(k - 1) % slots].now = stage::written;
        changed_.notify_all();
        slot& s = slots_[k % slots];
        if (!helper_.joinable() && s.window != k) {
            unmap(s);
            map(s, k);
        }
        changed_.wait(locked, [&] { return s.window == k && s.now == stage::mapped; });
        return s.map == MAP_FAILED ? nullptr : static_cast<const char*>(s.map);
    }

private:
    enum class stage { free, mapped, written };
    struct slot {
        std::int64_t window = -1;
        void* map = MAP_FAILED;
        std::size_t length = 0;
        stage now = stage::free;
    };

    // Map window k, no further than the page that holds the end.
    void map(slot& s, std::int64_t k)
    {
        const std::int64_t pages = (std::min(start(k) + window, end_) - from(k) + page - 1) / page;
        s.length = static_cast<std::size_t>(pages * page);
        s.map = mmap(nullptr, s.length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_, static_cast<off_t>(from(k)));
        s.window = k;
        s.now = stage::mapped;
    }
    static void unmap(slot& s)
    {
        if (s.map != MAP_FAILED)
            munmap(s.map, s.length);
        s = slot();
    }

    // The helper: map each window once its slot is free or written; stop
    // at a window that cannot be mapped.
    void run()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);  // signals are for the writing thread
        for (std::int64_t k = 0; k < count_; k++) {
            slot& s = slots_[k % slots];
            std::unique_lock<std::mutex> locked(lock_);
            changed_.wait(locked, [&] { return stop_ || s.now != stage::mapped; });
            if (stop_)
                return;
            slot old = s;
            s = slot();
            locked.unlock();
            unmap(old);
            slot made;
            map(made, k);
            locked.lock();
            s = made;
            changed_.notify_all();
            if (made.map == MAP_FAILED)
                return;
        }
    }

    const int fd_;
    const std::int64_t first_;
    const std::int64_t end_;
    const std::int64_t count_;
    slot slots_[slots];
    bool stop_ = false;
    std::mutex lock_;
    std::condition_variable changed_;
    std::thread helper_;  // last: it starts once the rest is in place
};

// Write Out straight from read-only mappings of In: one copy, whatever the
// offsets within a page, and faster than the pipe below where they differ.
// Every write but the last ends where Out reaches a page boundary, so that
// no page of Out is written in two parts. Nothing here touches the
// mappings; the write reads them, and where In cannot be read the write
// comes up short. Returns the count moved; at the first short or failed
// call it stops, and the rest goes through the pipe, which tells whose
// error it was.
// in_ended: In is shorter now than the bytes moved. The last page of a
// mapping reads as zeros past the end of the file, so those bytes cannot
// be trusted: In ended early.
std::int64_t copy_mapped(int in_fd, std::int64_t in_offset, int out_fd, std::int64_t out_offset, std::int64_t count,
                         bool& in_ended)
{
    const std::int64_t end = in_offset + count;
    std::int64_t at = in_offset;
    int error = 0;
    {
        window_maps maps(in_fd, in_offset, end);
        for (std::int64_t k = 0; at < end; k++) {
            const char* map = maps.get(k);
            if (map == nullptr) {
                error = errno;
                break;
            }
            // Up to the end of the window, less what runs into Out's next
            // page, unless that is all there is.
            std::int64_t stop = std::min(maps.start(k) + window_maps::window, end);
            const std::int64_t over = (out_offset + stop - in_offset) % page;
            if (stop < end && stop - over > at)
                stop -= over;
            const std::int64_t length = stop - at;
            const ssize_t put = write(out_fd, map + (at - maps.from(k)), static_cast<std::size_t>(length));
            error = errno;
            if (put > 0)
                at += put;
            if (put != length)
                break;
        }
    }
    std::int64_t moved = at - in_offset;
    struct stat st;
    in_ended = moved > 0 && fstat(in_fd, &st) == 0 && st.st_size < in_offset + moved;
    if (in_ended)
        moved = std::max<std::int64_t>(st.st_size - in_offset, 0);
    errno = error;
    return moved;
}

// Move the bytes through a pipe: the kernel lends In's pages to the pipe
// and copies them once into Out, whatever their offsets within a page.
// -1 when splicing between these files is not possible at all.
std::int64_t copy_spliced(int in_fd, std::int64_t in_offset, int out_fd, std::int64_t count, bool& read_failed)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return -1;
    fcntl(pipe_fds[1], F_SETPIPE_SZ, 1 << 20);  // fewer calls; the default works too
    loff_t in_pos = in_offset;
    std::int64_t moved = 0;
    while (moved < count) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count - moved, 1 << 20));
        const ssize_t got = splice(in_fd, &in_pos, pipe_fds[1], nullptr, n, SPLICE_F_MOVE);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && moved == 0 && (errno == EINVAL || errno == ENOSYS)) {
            moved = -1;
            break;
        }
        if (got <= 0) {
            read_failed = true;
            if (got == 0)
                errno = 0;  // In ended early
            break;
        }
        ssize_t left = got;
        while (left > 0) {
            const ssize_t put = splice(pipe_fds[0], nullptr, out_fd, nullptr, static_cast<std::size_t>(left), SPLICE_F_MOVE);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break;
            left -= put;
            moved += put;
        }
        if (left > 0)
            break;
    }
    const int error = errno;
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    errno = error;
    return moved;
}
#endif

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
    status.size = st.st_size;
    status.mtime.sec = st.st_mtim.tv_sec;
    status.mtime.nsec = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
    status.regular = S_ISREG(st.st_mode);
    status.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    status.mode = st.st_mode & 07777;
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

void host_start()
{
    // A closed standard descriptor would be the next file opened.
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int null_fd = open("/dev/null", O_RDWR);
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
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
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
        info.mode = st.st_mode & 07777;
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
            set_guard(temp_name, -1);
            return host_file(fd);
        }
        if (errno != EEXIST)
            break;
    }
    temp_name.clear();
    return host_file();
}

void host_guard_written(const std::string& path, const host_file& file)
{
    if (path.size() >= sizeof guarded_path)
        return;
    const signals_held held;
    set_guard(path, fd_of(file.handle()));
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
    return host_file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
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
    read_failed = false;
#if defined(__linux__)
    const int in_fd = fd_of(in.handle());
    const int out_fd = fd_of(out.handle());
    // The kernel's copy is fast only between equal offsets within a page;
    // elsewhere Out is written from a mapping of In.
    std::int64_t moved = 0;
    if (in_offset % page == out_offset % page) {
        moved = std::max<std::int64_t>(copy_in_kernel(in_fd, in_offset, out_fd, count), 0);
        if (moved == count)
            return moved;
        if (errno == 0) {
            read_failed = true;  // In ended early
            return moved;
        }
    } else {
        bool in_ended = false;
        moved = copy_mapped(in_fd, in_offset, out_fd, out_offset, count, in_ended);
        if (in_ended) {
            read_failed = true;
            errno = 0;
            return moved;
        }
        if (moved == count)
            return moved;
    }
    // Neither says whose error it met: the rest goes through the pipe,
    // which does, and meets it again.
    const std::int64_t spliced = copy_spliced(in_fd, in_offset + moved, out_fd, count - moved, read_failed);
    if (spliced >= 0)
        return moved + spliced;
    return moved + host_copy_buffered(in, in_offset + moved, out, count - moved, read_failed);
#else
    (void)out_offset;
    return host_copy_buffered(in, in_offset, out, count, read_failed);
#endif
}

bool host_same_file(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
