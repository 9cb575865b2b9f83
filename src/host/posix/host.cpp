// The host layer on POSIX systems.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host.h"
#include "../match.h"

namespace {

// 64 KiB: enough for a listing of thousands of demos in few writes.
char stdout_buffer[1 << 16];

struct dir_closer {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

void host_init_console()
{
    if (!isatty(STDOUT_FILENO))
        std::setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
}

std::size_t host_max_path()
{
    return PATH_MAX - 1;
}

std::size_t host_dir_part_length(const std::string& pattern)
{
    const std::size_t slash = pattern.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::vector<std::string> host_find_files(const std::string& pattern)
{
    const std::size_t dir_length = host_dir_part_length(pattern);
    const std::string dir = dir_length == 0 ? "." : pattern.substr(0, dir_length);
    const std::string last = pattern.substr(dir_length);
    const bool show_hidden = !last.empty() && last[0] == '.';

    std::vector<std::string> found;
    std::unique_ptr<DIR, dir_closer> stream(opendir(dir.c_str()));
    if (!stream)
        return found;
    while (const dirent* entry = readdir(stream.get())) {
        const std::string name = entry->d_name;
        if (name[0] == '.' && !show_hidden)
            continue;
        if (!name_matches(last, name))
            continue;
        if (entry->d_type != DT_REG) {
            // A link or a file system that does not say: ask the file.
            struct stat st;
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                continue;
            if (fstatat(dirfd(stream.get()), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::FILE* host_open_update(const std::string& path)
{
    // One demo is open for update at a time; with a buffer of its own the
    // stream needs no status call to size one.
    static char buffer[BUFSIZ];
    int flags = O_RDWR;
#ifdef O_NOATIME
    flags |= O_NOATIME;  // its times are restored after a write anyway
#endif
    int fd = open(path.c_str(), flags);
#ifdef O_NOATIME
    if (fd < 0 && errno == EPERM)
        fd = open(path.c_str(), O_RDWR);
#endif
    if (fd < 0)
        return nullptr;
    // The system refuses a read-only file to every user but the super-user.
    struct stat st;
    if (geteuid() == 0 && fstat(fd, &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        close(fd);
        errno = EACCES;
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "rb+");
    if (!stream) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    std::setvbuf(stream, buffer, _IOFBF, sizeof buffer);
    return stream;
}

#if defined(__linux__)
namespace {

constexpr std::size_t page = 4096;
constexpr std::size_t copy_block = 1 << 20;

// Copy through memory: each block is read at In's offset within a page and
// shifted to Out's, so that both of the kernel's own copies are aligned.
// Returns the count written; in_pos and out_pos move on by as much.
std::int64_t copy_through_memory(int in_fd, off_t& in_pos, int out_fd, off_t& out_pos, std::int64_t count)
{
    alignas(page) static unsigned char buffer[copy_block + 2 * page];
    std::int64_t moved = 0;
    while (moved < count) {
        const std::size_t from = static_cast<std::size_t>(in_pos) % page;
        const std::size_t to = static_cast<std::size_t>(out_pos) % page;
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count - moved, copy_block));
        const ssize_t got = pread(in_fd, buffer + from, n, in_pos);
        if (got <= 0)
            break;
        if (from != to)
            std::memmove(buffer + to, buffer + from, static_cast<std::size_t>(got));
        const ssize_t put = pwrite(out_fd, buffer + to, static_cast<std::size_t>(got), out_pos);
        if (put <= 0)
            break;
        in_pos += put;
        out_pos += put;
        moved += put;
    }
    return moved;
}

// Copy inside the kernel; returns the count moved, or -1 when the kernel
// cannot copy between these files at all.
std::int64_t copy_in_kernel(int in_fd, off_t& in_pos, int out_fd, off_t& out_pos, std::int64_t count)
{
    std::int64_t moved = 0;
    while (moved < count) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count - moved, 1 << 30));
        const ssize_t copied = copy_file_range(in_fd, &in_pos, out_fd, &out_pos, n, 0);
        if (copied < 0 && moved == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            return -1;
        if (copied <= 0)
            break;
        moved += copied;
    }
    return moved;
}

}  // namespace
#endif

std::int64_t host_copy_bytes(std::FILE* in, std::FILE* out, std::int64_t count)
{
#if defined(__linux__)
    const int in_fd = fileno(in);
    const int out_fd = fileno(out);
    struct stat st;
    off_t in_pos = ftello(in);
    off_t out_pos = ftello(out);
    if (in_pos < 0 || out_pos < 0 || fstat(in_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    count = std::min<std::int64_t>(count, st.st_size - 1 - in_pos);
    if (count <= 0)
        return 0;
    // The kernel's copy is fast only between equal offsets within a page.
    std::int64_t moved = -1;
    if (in_pos % page == out_pos % page)
        moved = copy_in_kernel(in_fd, in_pos, out_fd, out_pos, count);
    if (moved < 0)
        moved = copy_through_memory(in_fd, in_pos, out_fd, out_pos, count);
    if (moved > 0 && (fseeko(in, in_pos, SEEK_SET) != 0 || fseeko(out, out_pos, SEEK_SET) != 0))
        return -1;
    return moved;
#else
    (void)in;
    (void)out;
    (void)count;
    return 0;
#endif
}

void host_discard_file(const std::string& path)
{
    if (truncate(path.c_str(), 0) != 0)
        return;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        unlink(path.c_str());
}

bool host_file_status(std::FILE* stream, file_status* status)
{
    struct stat st;
    if (fstat(fileno(stream), &st) != 0)
        return false;
    status->size = st.st_size;
    status->mtime.sec = st.st_mtim.tv_sec;
    status->mtime.nsec = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
    return true;
}

bool host_set_times(const std::string& path, const file_time& access, const file_time& modification)
{
    struct timespec ts[2];
    ts[0].tv_sec = access.sec;
    ts[0].tv_nsec = access.nsec;
    ts[1].tv_sec = modification.sec;
    ts[1].tv_nsec = modification.nsec;
    return utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
}

bool host_same_file(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool host_is_regular_stream(std::FILE* stream)
{
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode);
}

void host_report_error(const char* text, int error)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", text, std::strerror(error));
    std::fflush(stderr);
}
