#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "edit/job.h"
#include "edit/output.h"
#include "edit/tics.h"
#include "host/host.h"
#include "lib/demo_bytes.h"
#include "scratch.h"

namespace {

// A 13-byte header (version 1.9, E1M1, recorded by Green) with these
// players present.
std::string header(std::array<int, 4> players = {1, 0, 0, 0})
{
    testlib::header13 h;
    h.players = players;
    return testlib::bytes_of(h);
}

// count tics of size bytes, none ending in 128 unless last_128.
std::string tic_data(int count, int size, bool last_128 = false)
{
    return testlib::tics(count, size, 1, last_128);
}

// A time with whole 100-nanosecond ticks, which every host keeps.
const file_time stamp = {1300000000, 123456700};

file_time time_of(const std::string& path)
{
    const host_file file = host_open_read(path);
    file_status status;
    EXPECT_TRUE(file.is_open() && file.status(status)) << path;
    return status.mtime;
}

class tics_test : public unit::scratch_test {
protected:
    // Load demo bytes as a job's In, standing at its first tic.
    void load(const std::string& bytes, demo_in& in)
    {
        write_file("in.lmp", bytes);
        ASSERT_FALSE(load_in(path("in.lmp"), game::doom, in));
    }

    // Put Out in place with the stamp; what it holds.
    std::string committed(demo_out& out)
    {
        EXPECT_TRUE(out.commit(stamp)) << out.error_text();
        EXPECT_EQ(time_of(path("out.lmp")), stamp);
        return read_file("out.lmp");
    }

    // Copy count tics of a one-player demo from its first tic; what
    // reached Out.
    std::string copied(const std::string& tics, double count)
    {
        demo_in in;
        load(header() + tics, in);
        demo_out out;
        EXPECT_TRUE(out.open(path("out.lmp")));
        EXPECT_TRUE(copy_tics(count, in, out));
        return committed(out);
    }

    std::string waited(const std::string& demo_bytes, double count)
    {
        demo_in in;
        load(demo_bytes, in);
        demo_out out;
        EXPECT_TRUE(out.open(path("out.lmp")));
        EXPECT_TRUE(write_wait(count, in.loaded, out));
        return committed(out);
    }
};

}  // namespace

TEST_F(tics_test, copy_tics_makes_as_many_passes_as_the_count_rounded_up)
{
    const std::string ten = tic_data(10, 4) + "\x80";
    EXPECT_EQ(copied(ten, 2.5), ten.substr(0, 12));
    EXPECT_EQ(copied(ten, 10), ten.substr(0, 40));
    EXPECT_EQ(copied(ten, 0.5), ten.substr(0, 4));
    EXPECT_EQ(copied(ten, 0), "");
    EXPECT_EQ(copied(ten, -1), "");
}

TEST_F(tics_test, copy_tics_drops_the_end_marker_of_a_partial_last_tic)
{
    const std::string partial = tic_data(100, 4) + "\x09\x80";
    EXPECT_EQ(copied(partial, 100.25), partial.substr(0, 401));
    // A last record that ends on the marker.
    const std::string short_one = tic_data(2, 4) + "\x05\x06\x07\x80";
    EXPECT_EQ(copied(short_one, 2.75), short_one.substr(0, 11));
}

TEST_F(tics_test, copy_tics_keeps_a_last_tic_byte_of_128)
{
    const std::string ten = tic_data(10, 4, true) + "\x80";
    EXPECT_EQ(copied(ten, 10), ten.substr(0, 40));
    EXPECT_EQ(copied(ten, 3), ten.substr(0, 12));
    // Only In's own final byte is dropped.
    EXPECT_EQ(copied(ten, 10.25), ten.substr(0, 40));
}

TEST_F(tics_test, copy_tics_past_the_end_reads_what_is_there)
{
    const std::string ten = tic_data(10, 4) + "\x80";
    // The last pass reads nothing, so the marker read before it stays.
    EXPECT_EQ(copied(ten, 12), ten);
    EXPECT_EQ(copied(ten, 1e300), ten);
}

TEST_F(tics_test, copy_tics_moves_a_large_demo_whole)
{
    const std::string big = tic_data(300000, 4) + "\x80";  // past one block
    EXPECT_EQ(copied(big, 300000), big.substr(0, big.size() - 1));
    EXPECT_EQ(copied(big, 299999.5), big.substr(0, big.size() - 1));
}

// Two copies in a row go on from where the first stopped, across the
// block boundaries of Out.
TEST_F(tics_test, copy_tics_goes_on_from_in_position)
{
    const std::string big = tic_data(50000, 4) + "\x80";
    demo_in in;
    load(header() + big, in);
    demo_out out;
    ASSERT_TRUE(out.open(path("out.lmp")));
    EXPECT_TRUE(copy_tics(3, in, out));
    EXPECT_EQ(in.loaded.tics.offset_of(in.next), 13 + 12);
    in.next += 16383;  // a skip, as -cut makes
    EXPECT_TRUE(copy_tics(in.loaded.tics.count() - 3 - 16383, in, out));
    EXPECT_EQ(committed(out), big.substr(0, 12) + big.substr(12 + 4 * 16383, big.size() - 1 - 12 - 4 * 16383));
}

TEST_F(tics_test, write_wait_completes_a_partial_tic_then_appends_idle_tics)
{
    // missing 3, 0 and 0; a demo that ends right after its header has no
    // partial tic.
    const std::string partial = header() + "\x01\x80";
    const std::string whole = header() + tic_data(2, 4) + "\x80";
    EXPECT_EQ(waited(partial, 35), std::string(3 + 34 * 4, '\0'));
    EXPECT_EQ(waited(whole, 35), std::string(140, '\0'));
    EXPECT_EQ(waited(whole, 1.5), std::string(8, '\0'));
    EXPECT_EQ(waited(header(), 2), std::string(8, '\0'));
    EXPECT_EQ(waited(header({1, 1, 1, 1}) + "\x80", 40000), std::string(640000, '\0'));
}

TEST_F(tics_test, demo_out_puts_a_complete_demo_in_place_and_leaves_no_temporary)
{
    demo_out out;
    ASSERT_TRUE(out.open(path("out.lmp")));
    EXPECT_TRUE(out.write("abc", 3));
    EXPECT_TRUE(out.write_zeros(200000));
    EXPECT_TRUE(out.write("z", 1));
    EXPECT_FALSE(out.failed());
    EXPECT_EQ(committed(out), "abc" + std::string(200000, '\0') + "z");
    EXPECT_EQ(names(), std::vector<std::string>{"out.lmp"});
}

TEST_F(tics_test, demo_out_leaves_an_earlier_out_as_it_was_until_it_is_committed)
{
    write_file("out.lmp", "earlier");
    {
        demo_out out;
        ASSERT_TRUE(out.open(path("out.lmp")));
        EXPECT_TRUE(out.write_zeros(100000));
        EXPECT_EQ(read_file("out.lmp"), "earlier");
    }  // a failed job: never committed
    EXPECT_EQ(read_file("out.lmp"), "earlier");
    EXPECT_EQ(names(), std::vector<std::string>{"out.lmp"});

    {
        demo_out out;
        ASSERT_TRUE(out.open(path("out.lmp")));
        EXPECT_TRUE(out.write("new", 3));
        EXPECT_EQ(committed(out), "new");
    }
    EXPECT_EQ(names(), std::vector<std::string>{"out.lmp"});
}

TEST_F(tics_test, demo_out_refuses_what_it_cannot_write)
{
    write_file("ro.lmp", "read only");
    make_read_only("ro.lmp");
    const std::string refused[] = {dir, path("ro.lmp"), path("no/such/folder.lmp")};
    for (const std::string& name : refused) {
        demo_out out;
        EXPECT_FALSE(out.open(name)) << name;
    }
    EXPECT_EQ(read_file("ro.lmp"), "read only");
    EXPECT_EQ(names(), std::vector<std::string>{"ro.lmp"});
}

#ifndef _WIN32
// The new demo takes the place of the old file with its permissions.
TEST_F(tics_test, demo_out_keeps_the_permissions_of_an_earlier_out)
{
    write_file("out.lmp", "earlier");
    host_file earlier = host_open_update(path("out.lmp"));
    ASSERT_TRUE(earlier.is_open() && earlier.set_mode(0640) && earlier.close());
    demo_out out;
    ASSERT_TRUE(out.open(path("out.lmp")));
    EXPECT_TRUE(out.write("new", 3));
    EXPECT_EQ(committed(out), "new");
    const host_file file = host_open_read(path("out.lmp"));
    file_status status;
    ASSERT_TRUE(file.status(status));
    EXPECT_EQ(status.mode, 0640u);
}
#endif
