// Faults that the fuzzers found, kept as regular tests.
#include "lib/fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

using testlib::file_exists;
using testlib::read_file;
using testlib::run_result;
using testlib::write_file;

namespace {

class fuzz_findings : public testlib::temp_dir_test {
protected:
    const std::string in = testlib::demo(testlib::header13{}, 1);
    const std::string old = "the bytes the other name held";

    // -wait of far more idle tics than the file-size limit lets Out hold.
    run_result failing_wait(const std::string& out)
    {
        write_file(path("in.lmp"), in);
        return tavorin({"-wait", "100000", "in.lmp", out}, 4096);
    }

    void expect_failed(const run_result& r)
    {
        EXPECT_EQ(r.code, 3) << r.out << r.err;
        EXPECT_EQ(r.out.find("[done]"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(testlib::write_error_start), std::string::npos) << r.err;
        EXPECT_EQ(read_file(path("in.lmp")), in);
    }

    // The file behind Out's name holds what it held: nothing of the
    // incomplete demo.
    void expect_untouched(const std::string& name)
    {
        EXPECT_EQ(read_file(path(name)), old) << name;
    }
};

// fuzz_args: '-wait' '100000' 'end.lmp' 'link.lmp', where link.lmp is a
// symbolic link to a.lmp. The failed job once removed the link and left the
// incomplete demo in a.lmp.
TEST_F(fuzz_findings, failed_write_through_a_symbolic_link_leaves_no_incomplete_demo)
{
    write_file(path("a.lmp"), old);
    ASSERT_EQ(symlink("a.lmp", path("link.lmp").c_str()), 0);

    expect_failed(failing_wait("link.lmp"));
    expect_untouched("a.lmp");
    struct stat st;
    ASSERT_EQ(lstat(path("link.lmp").c_str(), &st), 0) << "the link is not the job's file: it stays";
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The same with a second hard link: the file behind both names keeps its
// bytes.
TEST_F(fuzz_findings, failed_write_to_a_file_with_two_names_leaves_no_incomplete_demo)
{
    write_file(path("b.lmp"), old);
    ASSERT_EQ(link(path("b.lmp").c_str(), path("hard.lmp").c_str()), 0);

    expect_failed(failing_wait("hard.lmp"));
    expect_untouched("b.lmp");
    expect_untouched("hard.lmp");
}

}  // namespace
