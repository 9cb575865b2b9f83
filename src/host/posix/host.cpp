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
        struct stat st;
        if (fstatat(dirfd(stream.get()), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::FILE* host_open_update(const std::string& path)
{
    std::FILE* stream = std::fopen(path.c_str(), "rb+");
    if (!stream)
        return nullptr;
    struct stat st;
    if (fstat(fileno(stream), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        std::fclose(stream);
        errno = EACCES;
        return nullptr;
    }
    return stream;
}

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
    std::int64_t moved = 0;
    while (moved < count) {
        const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(count - moved, 1 << 30));
        const ssize_t n = copy_file_range(in_fd, &in_pos, out_fd, &out_pos, chunk, 0);
        if (n <= 0)
            break;
        moved += n;
    }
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
