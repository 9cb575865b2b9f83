/*
 * Gives each test its own folder and the file helpers that work inside it. SetUp makes the folder
 * and stores its path in dir, path() joins names onto it for the other helpers, and TearDown
 * deletes the whole tree. Catching standard output points descriptor 1 at a file in that folder
 * while a callback runs, then reads it back through read_file. memory_reader stands apart from the
 * fixture and serves bytes from a string.
 */
#include "scratch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace unit {

namespace {

// Descriptor calls under their names on each host.
#ifdef _WIN32
int dup_fd(int fd) { return _dup(fd); }
// _dup2 gives 0 on success where POSIX dup2 gives the new descriptor, so callers test for >= 0.
int dup2_fd(int from, int to) { return _dup2(from, to); }
int close_fd(int fd) { return _close(fd); }
int open_for_output(const std::string& path)
{
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}
#else
int dup_fd(int fd) { return dup(fd); }
int dup2_fd(int from, int to) { return dup2(from, to); }
int close_fd(int fd) { return close(fd); }
int open_for_output(const std::string& path)
{
    // dup2 does not pass O_CLOEXEC on, so descriptor 1 stays open across exec while this one does
    // not.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}
#endif

}  // namespace

host_file scratch_test::open_new(const std::string& name) const
{
    std::string temp;
    // The file is made under a temporary name and then moved to its final one while open. gtest's
    // ASSERT macros need a void function, so a failure is recorded and the closed file is
    // returned.
    host_file file = host_create_temp(path(name), temp);
    EXPECT_TRUE(file.is_open()) << "cannot make a file beside " << name;
    if (file.is_open()) {
        EXPECT_TRUE(host_replace(temp, path(name))) << "cannot name the new file " << name;
    }
    host_release_guard();
    return file;
}

void scratch_test::SetUp()
{
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    ASSERT_FALSE(error) << "no temporary folder: " << error.message();
    std::random_device device;
    // The clock still varies the names where random_device yields a fixed sequence.
    std::mt19937_64 random(device() ^ static_cast<std::uint64_t>(
                                          std::chrono::steady_clock::now().time_since_epoch().count()));
    // create_directory makes the folder only when the name is new.
    for (int attempt = 0; attempt < 100 && dir.empty(); attempt++) {
        char name[64];
        std::snprintf(name, sizeof name, "tavorin-unit-%016llx", static_cast<unsigned long long>(random()));
        const fs::path candidate = base / name;
        // False without an error means the folder already exists, so the loop draws another name;
        // a real error ends the test.
        if (fs::create_directory(candidate, error))
            dir = candidate.string();
        else
            ASSERT_FALSE(error) << candidate.string() << ": " << error.message();
    }
    ASSERT_FALSE(dir.empty()) << "no new folder could be made in " << base.string();
}

void scratch_test::TearDown()
{
    // gtest runs TearDown even after a fatal failure in SetUp, when dir may still be empty.
    if (dir.empty())
        return;
    std::error_code error;
    // A read-only file would stay on Windows.
    for (const auto& entry : fs::recursive_directory_iterator(dir, error))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, error);
    fs::remove_all(dir, error);
    EXPECT_FALSE(error) << "cannot remove " << dir << ": " << error.message();
}

std::string scratch_test::path(const std::string& name) const
{
    return dir + "/" + name;
}

void scratch_test::write_file(const std::string& name, const std::string& bytes) const
{
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out.is_open()) << "cannot create " << path(name);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also sees a write that fails only then.
    out.close();
    ASSERT_FALSE(out.fail()) << "cannot write " << path(name);
}

std::string scratch_test::read_file(const std::string& name) const
{
    std::ifstream in(path(name), std::ios::binary);
    EXPECT_TRUE(in.is_open()) << "cannot open " << path(name);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(in.bad()) << "cannot read " << path(name);
    return bytes;
}

std::vector<std::string> scratch_test::names() const
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error))
        found.push_back(entry.path().filename().string());
    EXPECT_FALSE(error) << "cannot list " << dir << ": " << error.message();
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(found.begin(), found.end());
    return found;
}

void scratch_test::make_read_only(const std::string& name) const
{
    std::error_code error;
    fs::permissions(path(name), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, error);
    ASSERT_FALSE(error) << path(name) << ": " << error.message();
}

std::string scratch_test::stdout_of(const std::function<void()>& run) const
{
    const std::string file = path("stdout.txt");
    // Text buffered before the switch would otherwise land in the caught file.
    std::fflush(stdout);
    const int saved = dup_fd(1);
    EXPECT_GE(saved, 0) << "cannot keep standard output";
    const int fd = open_for_output(file);
    EXPECT_GE(fd, 0) << "cannot create " << file;
    if (saved < 0 || fd < 0)
        return "";
    EXPECT_GE(dup2_fd(fd, 1), 0) << "cannot send standard output to " << file;
    // Descriptor 1 now holds the file open by itself.
    close_fd(fd);
    run();
    // Must come before the restore, or buffered text from run would go to the real output.
    std::fflush(stdout);
    EXPECT_GE(dup2_fd(saved, 1), 0) << "cannot restore standard output";
    close_fd(saved);
    std::string bytes = read_file("stdout.txt");
    std::error_code error;
    // Keeps the capture file out of what names() lists afterwards.
    fs::remove(file, error);
    EXPECT_FALSE(error) << "cannot remove " << file;
    return bytes;
}

file_reader memory_reader(const std::string& bytes)
{
    return [&bytes](void* data, std::size_t count, std::int64_t offset) -> std::int64_t {
        if (offset >= static_cast<std::int64_t>(bytes.size()))
            return 0;
        // A read across the end is cut short: 8 bytes asked at offset 6 of 10 give 4.
        const std::size_t n = std::min(count, bytes.size() - static_cast<std::size_t>(offset));
        std::memcpy(data, bytes.data() + offset, n);
        return static_cast<std::int64_t>(n);
    };
}

}  // namespace unit
