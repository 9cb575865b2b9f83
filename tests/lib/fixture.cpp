/*
 * Gives each test a temporary folder to run the program in and the checks for what it leaves
 * there. SetUp stores the folder's path in dir, which the path, put, expect_file and tavorin
 * methods rely on, and TearDown removes the tree and clears dir. The free functions check bytes
 * and error text, asking for the exact text where it is predictable and only for its shape
 * otherwise.
 */
#include "lib/fixture.h"

#include <ftw.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testlib {

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    // Zero keeps nftw walking, so one entry that can't be removed doesn't stop the rest.
    return 0;
}

}  // namespace

std::string temp_dir_test::path(const std::string& name) const
{
    return dir + "/" + name;
}

run_result temp_dir_test::tavorin(const std::vector<std::string>& args, long long fsize_limit)
{
    return run(args, dir, fsize_limit);
}

run_result temp_dir_test::tavorin(const std::vector<std::string>& args, const run_options& how)
{
    return run(args, dir, how);
}

void temp_dir_test::put(const std::string& name, const std::string& bytes, mtime t)
{
    write_file(path(name), bytes);
    // The time is set last, since writing the bytes would change it again.
    set_mtime(path(name), t);
}

void temp_dir_test::expect_file(const std::string& name, const std::string& bytes, mtime t)
{
    // A missing file ends this check here, before the reads below that need it.
    ASSERT_TRUE(file_exists(path(name))) << name << " is missing";
    EXPECT_EQ(get_mtime(path(name)), t) << name << "'s time";
    EXPECT_TRUE(same_bytes(read_file(path(name)), bytes)) << name << "'s bytes";
}

void temp_dir_test::SetUp()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavorin-e2e-XXXXXX";
    // mkdtemp replaces the X's in place, so it gets a writable copy with its own terminator.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr) << std::strerror(errno);
    // realpath resolves symbolic links, so dir holds the canonical path; its buffer is malloc'ed
    // and must be freed after the copy.
    char* real = realpath(name.data(), nullptr);
    ASSERT_NE(real, nullptr) << std::strerror(errno);
    dir = real;
    std::free(real);
}

void temp_dir_test::TearDown()
{
    if (dir.empty())
        return;
    // Give every folder back its permissions so that removal works.
    nftw(dir.c_str(), [](const char* p, const struct stat* st, int type, struct FTW*) {
        // Owner rights are added to the existing mode, so 0555 becomes 0755. FTW_DNR marks a
        // folder that couldn't be read.
        if (type == FTW_D || type == FTW_DNR)
            chmod(p, (st->st_mode & 07777) | S_IRWXU);
        return 0;
    }, 16, FTW_PHYS);
    // FTW_DEPTH visits contents before their folder, as remove takes only empty folders; FTW_PHYS
    // keeps the walk from following links out of the tree.
    nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    dir.clear();
}

::testing::AssertionResult same_bytes(const std::string& got, const std::string& want)
{
    const std::string difference = first_difference(got, want);
    if (difference.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference;
}

void expect_size_limit_report(const std::string& err)
{
    if (!on_windows()) {
        EXPECT_EQ(err, write_error(EFBIG));
        return;
    }
    EXPECT_EQ(err.rfind(write_error_start, 0), 0u) << err;
    // The extra 1 is the newline, so at least one character of error text is required.
    EXPECT_GT(err.size(), write_error_start.size() + 1) << "no error text: " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;
}

// An empty reason means the text can't be predicted, so only the form is checked: the name, a
// colon and space, some text, and a single newline at the end.
void expect_reason(const std::string& err, const std::string& name, const std::string& reason)
{
    if (!on_windows() && !reason.empty()) {
        EXPECT_EQ(err, name + ": " + reason + "\n");
        return;
    }
    EXPECT_EQ(err.rfind(name + ": ", 0), 0u) << err;
    EXPECT_GT(err.size(), name.size() + 3) << "no reason: " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of mtime.
void PrintTo(const mtime& t, std::ostream* os)
{
    *os << t.sec << "." << t.nsec << " s";
}

}  // namespace testlib
