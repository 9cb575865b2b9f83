// The host's copy from In to Out: the same bytes whichever way the host
// takes for the offsets given, and a short In told apart from a failed
// write.
#include <cerrno>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "host/host.h"
#include "scratch.h"

namespace {

// Bytes that differ from their neighbours at every offset, so that a
// shifted or repeated stretch shows.
std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    return bytes;
}

class copy_test : public unit::scratch_test {};

}  // namespace

TEST_F(copy_test, copies_the_bytes_asked_for_at_any_offsets)
{
    constexpr std::int64_t mib = 1 << 20;
    const std::string source = pattern(3 * mib + 4321);
    write_file("in.lmp", source);
    struct row {
        std::int64_t in_offset, out_offset, count;
    };
    const row rows[] = {
        {13, 13, 3 * mib},              // equal offsets within a page
        {4096 + 5, 5, 2 * mib},         // equal within a page, not in the file
        {7, 13, 3 * mib + 4321 - 7},    // a converted demo: to the end of In
        {333, 157, 3 * mib},            // a cut
        {0, 1, 1},
        {mib - 1, 0, mib + 2},          // across the boundaries of the windows
        {mib / 2 - 10, 1000, mib},      // the first window holds less than Out's first page takes
        {mib / 2 - 10, 0, mib},
        {2 * mib + 100, 4000, 10},
        {5, 9, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.in_offset) + " to " + std::to_string(r.out_offset) + ", " +
                     std::to_string(r.count) + " bytes");
        const host_file in = host_open_read(path("in.lmp"));
        host_file out = open_new("out.lmp");
        ASSERT_TRUE(in.is_open() && out.is_open());
        const std::string before(static_cast<std::size_t>(r.out_offset), 'x');
        ASSERT_TRUE(out.write(before.data(), before.size()));
        bool read_failed = true;
        EXPECT_EQ(host_copy(in, r.in_offset, out, r.out_offset, r.count, read_failed), r.count);
        EXPECT_FALSE(read_failed);
        ASSERT_TRUE(out.close());
        const std::string copied = read_file("out.lmp");
        ASSERT_EQ(copied.size(), before.size() + static_cast<std::size_t>(r.count));
        EXPECT_TRUE(copied == before + source.substr(static_cast<std::size_t>(r.in_offset),
                                                     static_cast<std::size_t>(r.count)))
            << "the bytes differ";
    }
}

// An In shorter than the count (it shrank after it was loaded) is a read
// that ends early: the count moved is what there was, and no error is
// named.
TEST_F(copy_test, an_in_that_ends_early_is_a_failed_read)
{
    const std::string source = pattern(1500000);
    write_file("in.lmp", source);
    for (const std::int64_t out_offset : {std::int64_t{7}, std::int64_t{13}}) {
        SCOPED_TRACE(out_offset);
        const host_file in = host_open_read(path("in.lmp"));
        host_file out = open_new("out.lmp");
        ASSERT_TRUE(in.is_open() && out.is_open());
        const std::string before(static_cast<std::size_t>(out_offset), 'x');
        ASSERT_TRUE(out.write(before.data(), before.size()));
        bool read_failed = false;
        errno = EBADF;
        const std::int64_t moved = host_copy(in, 7, out, out_offset, 3000000, read_failed);
        const int error = errno;
        EXPECT_TRUE(read_failed);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(moved, static_cast<std::int64_t>(source.size()) - 7);
        ASSERT_TRUE(out.close());
        // Out is given up after a failed read; what follows the bytes moved
        // does not count.
        const std::string expected = before + source.substr(7);
        EXPECT_TRUE(read_file("out.lmp").compare(0, expected.size(), expected) == 0) << "the bytes differ";
    }
}

// A copy that cannot read In, or cannot write Out, moves nothing and says
// whose error it was, whichever way the offsets send it: equal within a
// page, Out's bytes a few bytes past In's, or far from them.
TEST_F(copy_test, tells_a_failed_read_from_a_failed_write)
{
    write_file("in.lmp", pattern(2 << 20));
    struct row {
        std::int64_t in_offset, out_offset;
    };
    const row rows[] = {{13, 13}, {7, 13}, {333, 173}};
    for (const row& r : rows) {
        for (const bool in_readable : {false, true}) {
            SCOPED_TRACE(std::to_string(r.in_offset) + " to " + std::to_string(r.out_offset) +
                         (in_readable ? ", Out not writable" : ", In not readable"));
            // A file opened only for writing cannot be read, one opened
            // only for reading cannot be written.
            const host_file in = in_readable ? host_open_read(path("in.lmp")) : open_new("other.lmp");
            const std::string before(static_cast<std::size_t>(r.out_offset), 'x');
            write_file("out.lmp", before);
            host_file out = in_readable ? host_open_read(path("out.lmp")) : open_new("out.lmp");
            ASSERT_TRUE(in.is_open() && out.is_open());
            if (!in_readable) {
                ASSERT_TRUE(out.write(before.data(), before.size()));
            }
            bool read_failed = in_readable;
            errno = 0;
            EXPECT_EQ(host_copy(in, r.in_offset, out, r.out_offset, 1 << 20, read_failed), 0);
            const int error = errno;
            EXPECT_EQ(read_failed, !in_readable);
            EXPECT_NE(error, 0);
        }
    }
}
