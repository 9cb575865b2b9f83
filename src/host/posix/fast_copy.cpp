// The copy of In's bytes into Out on Linux.
#if defined(__linux__)

#include "host/posix/fast_copy.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

}  // namespace

std::int64_t fast_copy(const host_file& in, std::int64_t in_offset, host_file& out, std::int64_t out_offset,
                       std::int64_t count, bool& read_failed)
{
    read_failed = false;
    const int in_fd = static_cast<int>(in.handle());
    const int out_fd = static_cast<int>(out.handle());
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
}

#endif
