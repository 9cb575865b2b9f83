#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "edit.h"
#include "lmp.h"
#include "settings.h"

namespace {

// count one-player tics of 4 bytes; every tic's last byte is last.
std::string tic_data(int count, unsigned char last)
{
    std::string bytes;
    for (int i = 0; i < count; i++) {
        bytes += static_cast<char>(i + 1);
        bytes += '\x02';
        bytes += '\x03';
        bytes += static_cast<char>(last);
    }
    return bytes;
}

std::FILE* stream_of(const std::string& bytes)
{
    std::FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

std::string contents(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string bytes;
    int c;
    while ((c = std::getc(file)) != EOF)
        bytes += static_cast<char>(c);
    return bytes;
}

// Copy count tics from In (the tic bytes of a demo, standing at its first
// tic) and return what reached Out.
std::string copied(const std::string& in_bytes, double count)
{
    reset_state();
    tic_bytes = 4;
    std::FILE* in = stream_of(in_bytes);
    demo_out out;
    out.file = std::tmpfile();
    copy_tics(count, in, out);
    std::fclose(in);
    return contents(out.file);
}

std::string waited(int missing_bytes, double count)
{
    reset_state();
    tic_bytes = 4;
    missing = missing_bytes;
    demo_out out;
    out.file = std::tmpfile();
    write_wait(count, out);
    return contents(out.file);
}

}  // namespace

TEST(copy_tics, makes_as_many_passes_as_the_count_rounded_up)
{
    const std::string ten = tic_data(10, 4) + "\x80";
    EXPECT_EQ(copied(ten, 2.5), ten.substr(0, 12));
    EXPECT_EQ(copied(ten, 10), ten.substr(0, 40));
    EXPECT_EQ(copied(ten, 0.5), ten.substr(0, 4));
    EXPECT_EQ(copied(ten, 0), "");
    EXPECT_EQ(copied(ten, -1), "");
}

TEST(copy_tics, drops_the_end_marker_of_a_partial_last_tic)
{
    const std::string partial = tic_data(100, 4) + "\x09\x80";
    EXPECT_EQ(copied(partial, 100.25), partial.substr(0, 401));
    // A tic short by one byte: the last full read ends on the marker.
    const std::string short_one = tic_data(2, 4) + "\x05\x06\x07\x80";
    EXPECT_EQ(copied(short_one, 2.75), short_one.substr(0, 11));
}

TEST(copy_tics, keeps_a_last_tic_byte_of_128)
{
    const std::string ten = tic_data(10, 128) + "\x80";
    EXPECT_EQ(copied(ten, 10), ten.substr(0, 40));
    EXPECT_EQ(copied(ten, 3), ten.substr(0, 12));
    // Only In's own final byte is dropped.
    EXPECT_EQ(copied(ten, 10.25), ten.substr(0, 40));
}

TEST(copy_tics, a_count_past_the_end_reads_what_is_there)
{
    const std::string ten = tic_data(10, 4) + "\x80";
    // The last pass reads nothing, so the marker read before it stays.
    EXPECT_EQ(copied(ten, 12), ten);
    EXPECT_EQ(copied(ten, 1e300), ten);
}

TEST(copy_tics, moves_a_large_demo_whole)
{
    const std::string big = tic_data(300000, 4) + "\x80";  // past one block
    EXPECT_EQ(copied(big, 300000), big.substr(0, big.size() - 1));
    EXPECT_EQ(copied(big, 299999.5), big.substr(0, big.size() - 1));
}

TEST(write_wait, completes_a_partial_tic_then_appends_idle_tics)
{
    EXPECT_EQ(waited(3, 35), std::string(3 + 34 * 4, '\0'));
    EXPECT_EQ(waited(0, 35), std::string(140, '\0'));
    EXPECT_EQ(waited(0, 1.5), std::string(8, '\0'));
    // A demo that ends right after its header has no partial tic.
    EXPECT_EQ(waited(5, 2), std::string(8, '\0'));
}
