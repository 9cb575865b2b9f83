#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "exit.h"
#include "lmp.h"
#include "settings.h"

namespace {

const std::string header_one_player("\x6d\x02\x01\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00", 13);
const std::string header_four_players("\x6d\x02\x01\x01\x00\x00\x00\x00\x03\x01\x01\x01\x01", 13);
const std::string old_two_players("\x02\x01\x03\x01\x01\x00\x00", 7);

// A demo in an anonymous temporary file, standing at its start.
struct temp_demo {
    std::FILE* file;
    explicit temp_demo(const std::string& bytes) : file(std::tmpfile())
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    ~temp_demo() { std::fclose(file); }
};

// Load bytes in batch mode; returns what the loader printed.
std::string load(const std::string& bytes, int& result, int size = 4, int listing = 1)
{
    reset_state();
    multi = 1;
    display_only = listing;
    tic_size = size;
    temp_demo demo(bytes);
    testing::internal::CaptureStdout();
    result = init_info(demo.file, "NAME.LMP");
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(init_info, derives_tic_count_and_missing_bytes_from_the_size)
{
    struct row {
        std::string bytes;
        int size;
        double tick;
        int missing;
        int tic_bytes;
    };
    const row rows[] = {
        {header_one_player + std::string(400, 1) + "\x80", 4, 100, 0, 4},
        {header_one_player + std::string(402, 1) + "\x80", 4, 100.5, 2, 4},
        {header_one_player + "\x80", 4, 0, 0, 4},
        {header_one_player, 4, -0.25, 5, 4},
        {header_four_players + std::string(1601, 1) + "\x80", 4, 100.0625, 15, 16},
        {header_four_players + std::string(1601, 1) + "\x80", 6, 1601.0 / 24, 7, 24},
        {header_four_players, 6, -1.0 / 24, 25, 24},
        {old_two_players + std::string(12000, 1) + "\x80", 4, 1500, 0, 8},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.bytes.size());
        int result = -1;
        EXPECT_EQ(load(r.bytes, result, r.size), "");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(tick, r.tick);
        EXPECT_EQ(missing, r.missing);
        EXPECT_EQ(tic_bytes, r.tic_bytes);
        EXPECT_EQ(filesize, static_cast<std::int64_t>(r.bytes.size()));
    }
}

TEST(init_info, picks_the_layout_by_the_first_byte)
{
    int result = -1;
    load(old_two_players + "\x80", result);
    EXPECT_EQ(header_size, 7);
    EXPECT_EQ(act_player, 2);
    EXPECT_STREQ(active, "Green, Indigo");

    EXPECT_EQ(load(std::string("\x04\x01\x01\x01", 4), result),
              "File must have at least 7 bytes - \"NAME.LMP\"\n");
    EXPECT_EQ(result, 2);
    EXPECT_EQ(load(std::string("\x05", 1) + std::string(12, 1), result),
              "Invalid LMP version number, offset 0 - \"5\"\n");
    EXPECT_EQ(load("", result), "File must have at least 13 bytes - \"NAME.LMP\"\n");
    EXPECT_EQ(load(std::string(12, 109), result), "File must have at least 13 bytes - \"NAME.LMP\"\n");
}

TEST(init_info, names_the_present_players_only_for_the_listing)
{
    int result = -1;
    load(header_four_players + "\x80", result);
    EXPECT_STREQ(active, "Green, Indigo, Brown, Red");
    load(header_four_players + "\x80", result, 4, 0);
    EXPECT_STREQ(active, "");
    EXPECT_EQ(act_player, 4);

    std::string red_only = header_one_player;
    red_only[8] = 3;
    red_only[9] = 0;
    red_only[12] = 1;
    load(red_only + "\x80", result);
    EXPECT_STREQ(active, "Red");
}

TEST(init_info, an_old_header_keeps_the_rest_of_the_previous_one)
{
    reset_state();
    multi = 1;
    temp_demo first(header_four_players + "\x80");
    init_info(first.file, "a");
    temp_demo second(old_two_players + "\x80");
    init_info(second.file, "b");
    EXPECT_EQ(header[7], 0);
    EXPECT_EQ(header[8], 3);
    EXPECT_EQ(header[12], 1);
}

TEST(init_info, ends_the_program_in_single_file_mode)
{
    reset_state();
    temp_demo demo("");
    testing::internal::CaptureStdout();
    try {
        init_info(demo.file, "x.lmp");
        ADD_FAILURE() << "returned in single-file mode";
    } catch (const program_end& end) {
        EXPECT_EQ(end.code, 2);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File must have at least 13 bytes - \"x.lmp\"\n");
}
