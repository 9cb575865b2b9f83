// The copy of In's bytes into Out on Linux.
#if defined(__linux__)

#include "host/posix/fast_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::int64_t page = 4096;

// How far Out's bytes lie past In's within a page.
std::int64_t ahead_of_in(std::int64_t in_offset, std::int64_t out_offset)
{
    return ((out_offset - in_offset) % page + page) % page;
}

// Some processors copy several times slower where the destination lies
// less than a cache line past the source within a page.
constexpr std::int64_t cache_line = 64;

// Move the bytes through a pipe: the kernel lends In's pages to the pipe
// and copies them once into Out, and tells whose error it met. -1 when
// splicing between these files is not possible at all.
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

// Read In into a buffer and write Out from it: two copies, but each of
// them quick whatever the offsets, for the buffer holds the bytes half a
// page off from both In's and Out's place within a page. Every write but
// the last ends on a page boundary of Out.
std::int64_t copy_buffered(const host_file& in, std::int64_t in_offset, host_file& out, std::int64_t out_offset,
                           std::int64_t count, bool& read_failed)
{
    constexpr std::int64_t block = 512 << 10;
    std::unique_ptr<char[]> memory(new char[block + 2 * page]);
    char* const buffer = memory.get() + (page - reinterpret_cast<std::uintptr_t>(memory.get()) % page);
    const std::int64_t shift = page / 2 - ahead_of_in(in_offset, out_offset) / 2;
    std::int64_t moved = 0;
    while (moved < count) {
        const std::int64_t within = (out_offset + moved) % page;
        const auto n = static_cast<std::size_t>(std::min(count - moved, block - within));
        char* const at = buffer + shift + within;
        const std::int64_t got = in.read_at(at, n, in_offset + moved);
        if (got <= 0) {
            read_failed = true;
            if (got == 0)
                errno = 0;  // In ended early
            break;
        }
        if (!out.write(at, static_cast<std::size_t>(got)))
            break;
        moved += got;
    }
    return moved;
}

}  // namespace

std::int64_t fast_copy(const host_file& in, std::int64_t in_offset, host_file& out, std::int64_t out_offset,
                       std::int64_t count, bool& read_failed)
{
    read_failed = false;
    // One copy through the pipe, unless it would write Out just past where
    // it reads In; two through a buffer there, and where splicing fails.
    const std::int64_t ahead = ahead_of_in(in_offset, out_offset);
    if (ahead == 0 || ahead >= cache_line) {
        const std::int64_t spliced = copy_spliced(static_cast<int>(in.handle()), in_offset,
                                                  static_cast<int>(out.handle()), count, read_failed);
        if (spliced >= 0)
            return spliced;
    }
    return copy_buffered(in, in_offset, out, out_offset, count, read_failed);
}

#endif
