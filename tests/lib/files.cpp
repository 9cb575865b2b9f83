/*
 * Wraps POSIX and stream calls for tests, so that a failure to read, write, list or stat a file
 * surfaces as std::runtime_error naming the path. The time getters go through stat_of and time_of
 * and so follow symbolic links, while file_exists looks at the link itself. make_unopenable
 * returns an empty string once the file is in place, and a reason when the machine offers root no
 * such file.
 */
#include "lib/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

std::string make_unopenable(const std::string& path, const std::string& bytes)
{
    if (geteuid() != 0) {
        write_file(path, bytes);
        if (chmod(path.c_str(), 0) != 0)
            throw std::runtime_error("cannot chmod " + path);
        return "";
    }
    const char* target = "/sys/bus/platform/drivers_probe";
    const int fd = open(target, O_RDONLY);
    if (fd >= 0)
        close(fd);
    // The link serves only if its target exists and still refuses to open. A successful open would
    // make the file readable, and a missing target would leave a dangling link, which fails for a
    // different reason.
    if (fd >= 0 || access(target, F_OK) != 0)
        return "running as root with no file that root cannot read";
    if (symlink(target, path.c_str()) != 0)
        throw std::runtime_error("cannot link " + path);
    return "";
}

void write_file(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps line ends as given, and trunc drops the rest of a longer file already
    // there.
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
    // Any failure of lstat counts as absent, not only a missing name.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> folder_names(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        throw std::runtime_error("cannot open folder " + dir);
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(d);
    // readdir promises no order, so sorting is what lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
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
    // utimensat takes the access time first and the modification time second; both get t.
    ts[1] = ts[0];
    if (utimensat(AT_FDCWD, path.c_str(), ts, 0) != 0)
        throw std::runtime_error("cannot set times of " + path);
}

}  // namespace testlib
