#include <cmath>

#include <gtest/gtest.h>

#include "lmp/layout.h"
#include "numbers.h"

TEST(within, includes_both_bounds_and_compares_signed)
{
    EXPECT_TRUE(within(5, 5, 5));
    EXPECT_FALSE(within(4, 5, 9));
    EXPECT_FALSE(within(10, 5, 9));
    EXPECT_TRUE(within(9, 5, 9));
    EXPECT_FALSE(within(-1, 0, 4));
}

TEST(read_real, reads_the_longest_decimal_prefix)
{
    struct row {
        const char* text;
        long double value;
    };
    const row rows[] = {
        {"1.9", 1.9L},     {"  \t1.5", 1.5L},  {"-2", -2},       {"+3.", 3},
        {".5", 0.5L},      {"2.5e1", 25},      {"1e", 1},        {"1e+", 1},
        {"1E-1x", 0.1L},   {"12abc", 12},      {"abc", 0},       {"", 0},
        {".", 0},          {"-", 0},           {"0x10", 0},      {"inf", 0},
        {"nan", 0},        {"-infinity", 0},   {"1.2.3", 1.2L},  {"007", 7},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(read_real(r.text), r.value);
    }
}

TEST(read_real, a_huge_exponent_is_an_infinity_as_a_double)
{
    EXPECT_TRUE(std::isinf(read_double("1e999")));
    EXPECT_LT(read_double("-1e999"), 0);
    EXPECT_TRUE(std::isinf(read_double("-1e999")));
    EXPECT_EQ(read_double("1e308"), 1e308);
    EXPECT_EQ(read_double("2.25"), 2.25);
}

// In plain double arithmetic 1.4 would give 3.999... and be refused, and
// 1.6 a little more than 6.
TEST(version, one_point_four_to_one_point_nine_give_whole_digits)
{
    const char* texts[] = {"1.4", "1.5", "1.6", "1.7", "1.8", "1.9"};
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(version_from_text(texts[i]), 4.0 + i);
        EXPECT_EQ(version_digit(version_from_text(texts[i])), 4 + i);
    }
}

TEST(version, fractions_stay_and_out_of_range_values_are_caught)
{
    EXPECT_EQ(version_from_text("1.45"), 4.5);
    EXPECT_EQ(version_digit(version_from_text("1.45")), 4);
    EXPECT_EQ(version_digit(version_from_text("1.99")), 9);
    EXPECT_EQ(version_digit(version_from_text("2")), 10);
    EXPECT_EQ(version_digit(version_from_text("2.0")), 10);
    EXPECT_EQ(version_digit(version_from_text("1.3")), 3);
    EXPECT_EQ(version_digit(version_from_text("text")), -10);
    EXPECT_EQ(version_digit(version_from_text("1e999")), -1);
    EXPECT_EQ(version_digit(version_from_text("-1e999")), -1);
}

// A number in full: what read_real reads, and nothing after it.
TEST(is_number, the_whole_word_is_one_decimal_number)
{
    for (const char* yes : {"1", "-2", "+3.", ".5", "2.5e1", "1E-1", "007", " 1.4", "\t+1e+3", "1e400", "-0"})
        EXPECT_TRUE(is_number(yes)) << yes;
    for (const char* no : {"", " ", "abc", "1s", "0:01", "0x10", "inf", "nan", "-infinity", "1e", "1e+", ".", "-",
                           "1.2.3", "1,5", "5 ", "e5", "--5", "1.4abc"})
        EXPECT_FALSE(is_number(no)) << no;
}
