#include <string>

#include <gtest/gtest.h>

#include "exit.h"
#include "host.h"
#include "settings.h"

TEST(process_ext, adds_lmp_only_to_a_name_without_a_dot)
{
    struct row {
        const char* in;
        const char* out;
    };
    const row rows[] = {
        {"demo", "demo.lmp"}, {"*", "*.lmp"},         {"", ".lmp"},
        {"demo.LMP", "demo.LMP"}, {"*.*", "*.*"},     {"../demo", "../demo"},
        {"dir.d/demo", "dir.d/demo"},
    };
    for (const row& r : rows) {
        std::string dst = "old";
        process_ext(r.in, dst);
        EXPECT_EQ(dst, r.out) << r.in;
    }
}

TEST(process_ext, keeps_long_names_whole_and_refuses_names_past_the_host_limit)
{
    const std::string long_name(std::min<std::size_t>(300, host_max_path() - 4), 'a');
    std::string dst;
    process_ext(long_name.c_str(), dst);
    EXPECT_EQ(dst, long_name + ".lmp");

    const std::string too_long(host_max_path(), 'b');  // ".lmp" makes it too long
    testing::internal::CaptureStdout();
    try {
        process_ext(too_long.c_str(), dst);
        ADD_FAILURE() << "a name past the limit was accepted";
    } catch (const program_end& end) {
        EXPECT_EQ(end.code, 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File name too long - \"" + too_long + "\"\n");
}

TEST(all_lower, lowers_ascii_letters_only)
{
    std::string dst = "left over";
    all_lower("DEMO01.LMP", dst);
    EXPECT_EQ(dst, "demo01.lmp");
    all_lower("Mixed_\x8E\xC0-Z@[", dst);
    EXPECT_EQ(dst, "mixed_\x8E\xC0-z@[");
}

TEST(found_path, joins_the_directory_part_of_the_pattern)
{
    EXPECT_EQ(found_path("*.lmp", "A.LMP"), "A.LMP");
    EXPECT_EQ(found_path("demos/sub/*.lmp", "a.lmp"), "demos/sub/a.lmp");
    EXPECT_EQ(found_path("/*.lmp", "a.lmp"), "/a.lmp");
}
