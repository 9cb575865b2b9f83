#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exit.h"
#include "lmp.h"
#include "settings.h"

namespace {

struct row {
    std::vector<int> bytes;
    const char* message;  // "" when the header passes
};

// A valid header: version 1.9, skill 3, E1M1, one player, flags off.
std::vector<int> good13() { return {109, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}; }
std::vector<int> good7() { return {2, 1, 1, 1, 0, 0, 0}; }

std::vector<int> with(std::vector<int> bytes, std::initializer_list<std::pair<int, int>> changes)
{
    for (const auto& [offset, value] : changes)
        bytes[offset] = value;
    return bytes;
}

// Run one check in batch mode and return what it printed.
std::string run_check(const std::vector<int>& bytes, int (*check_fn)(), int& result)
{
    reset_state();
    multi = 1;
    for (std::size_t i = 0; i < bytes.size(); i++)
        header[i] = static_cast<unsigned char>(bytes[i]);
    testing::internal::CaptureStdout();
    result = check_fn();
    return testing::internal::GetCapturedStdout();
}

void expect_rows(const std::vector<row>& rows, int (*check_fn)())
{
    for (const row& r : rows) {
        int result = -1;
        const std::string out = run_check(r.bytes, check_fn, result);
        SCOPED_TRACE(r.message);
        EXPECT_EQ(out, r.message);
        EXPECT_EQ(result, *r.message ? 2 : 0);
    }
}

}  // namespace

TEST(check, tests_the_new_header_in_order_and_reports_the_first_failure)
{
    const std::vector<row> rows = {
        {good13(), ""},
        {with(good13(), {{5, 7}, {6, 2}, {7, 255}}), ""},
        {with(good13(), {{3, 32}}), ""},
        {with(good13(), {{0, 5}}), "Invalid LMP version number, offset 0 - \"5\"\n"},
        {with(good13(), {{0, 103}}), "Invalid LMP version number, offset 0 - \"103\"\n"},
        {with(good13(), {{0, 110}, {1, 9}}), "Invalid LMP version number, offset 0 - \"110\"\n"},
        {with(good13(), {{1, 5}}), "Invalid skill level, offset 1 - \"5\"\n"},
        {with(good13(), {{2, 0}, {3, 99}}), "Invalid episode, offset 2 - \"0\"\n"},
        {with(good13(), {{2, 5}}), "Invalid episode, offset 2 - \"5\"\n"},
        {with(good13(), {{3, 33}}), "Invalid map for episode 1, offset 3 - \"33\"\n"},
        {with(good13(), {{2, 2}, {3, 10}}), "Invalid map for episode 2, offset 3 - \"10\"\n"},
        {with(good13(), {{2, 4}, {3, 0}}), "Invalid map for episode 4, offset 3 - \"0\"\n"},
        {with(good13(), {{4, 3}}), "Invalid play mode, offset 4 - \"3\"\n"},
        {with(good13(), {{8, 4}, {9, 7}}), "Invalid recording player, offset 8 - \"4\"\n"},
        {with(good13(), {{10, 2}, {12, 3}}), "Invalid Indigo player indicator, offset 10 - \"2\"\n"},
        {with(good13(), {{12, 255}}), "Invalid Red player indicator, offset 12 - \"255\"\n"},
        {with(good13(), {{9, 0}, {8, 3}}), "No active player found! Offset 9, 10, 11, 12.\n"},
        {with(good13(), {{8, 1}, {11, 1}}), "Recording player not active, offset 8 - \"1\"\n"},
    };
    expect_rows(rows, check);
}

TEST(check12, tests_the_old_header_in_order)
{
    const std::vector<row> rows = {
        {good7(), ""},
        {with(good7(), {{1, 3}, {2, 9}}), ""},
        {with(good7(), {{0, 5}}), "Invalid skill level, offset 0 - \"5\"\n"},
        {with(good7(), {{1, 4}}), "Invalid episode, offset 1 - \"4\"\n"},
        {with(good7(), {{1, 0}}), "Invalid episode, offset 1 - \"0\"\n"},
        {with(good7(), {{2, 10}}), "Invalid map, offset 2 - \"10\"\n"},
        {with(good7(), {{2, 0}}), "Invalid map, offset 2 - \"0\"\n"},
        {with(good7(), {{5, 2}, {6, 2}}), "Invalid Brown player indicator, offset 5 - \"2\"\n"},
        {with(good7(), {{3, 0}}), "No active player found! Offset 3, 4, 5, 6.\n"},
    };
    expect_rows(rows, check12);
}

TEST(check, ends_the_program_with_code_2_in_single_file_mode)
{
    reset_state();
    multi = 0;
    std::memcpy(header, "\x05", 1);
    testing::internal::CaptureStdout();
    try {
        check();
        ADD_FAILURE() << "check returned in single-file mode";
    } catch (const program_end& end) {
        EXPECT_EQ(end.code, 2);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid LMP version number, offset 0 - \"5\"\n");
}
