#include "lib/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testlib {

namespace {

struct stat stat_of(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    return st;
}

mtime time_of(const struct timespec& t)
{
    return mtime{static_cast<long long>(t.tv_sec), t.tv_nsec};
}

}  // namespace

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
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool operator==(mtime a, mtime b)
{
    return a.sec == b.sec && a.nsec == b.nsec;
}

bool operator!=(mtime a, mtime b)
{
    return !(a == b);
}

mtime get_mtime(const std::string& path)
{
    return time_of(stat_of(path).st_mtim);
}

mtime get_atime(const std::string& path)
{
    return time_of(stat_of(path).st_atim);
}

mtime get_ctime(const std::string& path)
{
    return time_of(stat_of(path).st_ctim);
}

void set_mtime(const std::string& path, mtime t)
{
    struct timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(t.sec);
    ts[0].tv_nsec = t.nsec;
    ts[1] = ts[0];
    if (utimensat(AT_FDCWD, path.c_str(), ts, 0) != 0)
        throw std::runtime_error("cannot set times of " + path);
}

}  // namespace testlib
