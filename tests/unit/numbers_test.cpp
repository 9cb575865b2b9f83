#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "lmp/layout.h"
#include "numbers.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();
constexpr int infinite_exponent = 99999;  // how the table marks an infinity

// What the x86-64 build gave for one text.
struct x86_result {
    bool negative;
    std::uint64_t significand;
    int exponent;
    double as_double;
    double version;
    int digit;
};

struct x86_row {
    const char* text;
    bool negative;
    std::uint64_t significand;
    int exponent;
    double as_double;
    double version;
    int digit;
};

const x86_row x86_rows[] = {
#include "numbers_x86_64.inc"
};

// The same bits, the sign of a zero included.
::testing::AssertionResult same_double(double got, double want)
{
    if (std::memcmp(&got, &want, sizeof got) == 0)
        return ::testing::AssertionSuccess();
    char text[96];
    std::snprintf(text, sizeof text, "%a, not %a", got, want);
    return ::testing::AssertionFailure() << text;
}

void expect_x86(const std::string& text, const x86_result& want)
{
    const extended x = read_real(text.c_str());
    EXPECT_EQ(x.negative, want.negative);
    EXPECT_EQ(x.infinite, want.exponent == infinite_exponent);
    if (!x.infinite) {
        EXPECT_EQ(x.significand, want.significand);
        EXPECT_EQ(x.exponent, want.exponent);
    }
    EXPECT_TRUE(same_double(read_double(text.c_str()), want.as_double));
    const double version = version_from_text(text.c_str());
    EXPECT_TRUE(same_double(version, want.version));
    EXPECT_EQ(version_digit(version), want.digit);
}

bool same(const extended& a, const extended& b)
{
    return a.negative == b.negative && a.infinite == b.infinite && a.significand == b.significand &&
           a.exponent == b.exponent;
}

}  // namespace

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
        const char* number;  // the prefix read, as a plain number
    };
    const row rows[] = {
        {"1.9", "1.9"},    {"  \t1.5", "1.5"}, {"-2", "-2"},     {"+3.", "3"},
        {".5", "0.5"},     {"2.5e1", "25"},    {"1e", "1"},      {"1e+", "1"},
        {"1E-1x", "0.1"},  {"12abc", "12"},    {"abc", "0"},     {"", "0"},
        {".", "0"},        {"-", "0"},         {"0x10", "0"},    {"inf", "0"},
        {"nan", "0"},      {"-infinity", "0"}, {"1.2.3", "1.2"}, {"007", "7"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_TRUE(same(read_real(r.text), read_real(r.number)));
    }
    EXPECT_EQ(read_double("1.9"), 1.9);
    EXPECT_EQ(read_double("25"), 25);
    EXPECT_FALSE(read_real("abc").negative);
    EXPECT_EQ(read_real("abc").significand, 0u);
}

TEST(read_real, a_huge_exponent_is_an_infinity_as_a_double)
{
    EXPECT_TRUE(std::isinf(read_double("1e999")));
    // isinf accepts either sign, so the sign is checked on its own.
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
        // The value is ten times what exceeds 1, so "1.4" must give exactly 4.0.
        EXPECT_EQ(version_from_text(texts[i]), 4.0 + i);
        EXPECT_EQ(version_digit(version_from_text(texts[i])), 4 + i);
    }
}

TEST(version, fractions_stay_and_out_of_range_values_are_caught)
{
    EXPECT_EQ(version_from_text("1.45"), 4.5);
    // The fraction is dropped, not rounded: 4.5 gives 4 and "1.99", about 9.9, gives 9.
    EXPECT_EQ(version_digit(version_from_text("1.45")), 4);
    EXPECT_EQ(version_digit(version_from_text("1.99")), 9);
    EXPECT_EQ(version_digit(version_from_text("2")), 10);
    EXPECT_EQ(version_digit(version_from_text("2.0")), 10);
    EXPECT_EQ(version_digit(version_from_text("1.3")), 3);
    // Text without a number reads as 0, and (0 - 1) * 10 = -10. An infinity of either sign gives
    // -1 instead.
    EXPECT_EQ(version_digit(version_from_text("text")), -10);
    EXPECT_EQ(version_digit(version_from_text("1e999")), -1);
    EXPECT_EQ(version_digit(version_from_text("-1e999")), -1);
}

// The table holds, for each digit 3 to 10, the extended values on both
// sides of where the digit changes, the tie between them and texts just
// off it; the neighbours of 1.3 to 2.0; doubles that a first rounding to
// extended turns into ties; the ends of the double and extended ranges.
TEST(numbers, give_the_x86_64_results)
{
    for (const x86_row& r : x86_rows) {
        SCOPED_TRACE(r.text);
        expect_x86(r.text, {r.negative, r.significand, r.exponent, r.as_double, r.version, r.digit});
    }
}

// A tie broken only by a digit far past the twelve-thousandth, numbers
// beyond both ends of the extended range written out in full.
TEST(numbers, give_the_x86_64_results_for_texts_of_thousands_of_digits)
{
    const std::string four_tie = "1.3999999999999999778063815292217242358674411661922931671142578125";
    const std::string six_tie = "1.5999999999999999555151848629197530726742115803062915802001953125";
    // The tie between the largest double and the next extended value.
    const std::string past_largest_double =
        "179769313486231570819400080737404356338247258719782590754355590231954764543462491989196032"
        "978150091222773266486455387593846973785005168516860197131636139064009338904224707608786011"
        "128940367565459011263336200160766480983033642832137602651358294820785747671008011879205975"
        "152046582471438654791318321180081913856"
        ".";
    const struct {
        std::string head;
        std::size_t zeros;
        const char* tail;
        x86_result want;
    } rows[] = {
        {four_tie, 13000, "1", {false, 0xb333333333333267u, -63, 0x1.6666666666666p+0, 0x1p+2, 4}},
        {four_tie, 13000, "", {false, 0x5999999999999933u, -62, 0x1.6666666666666p+0, 0x1.fffffffffffffp+1, 3}},
        {six_tie, 12500, "1", {false, 0xcccccccccccccb33u, -63, 0x1.9999999999999p+0, 0x1.8p+2, 6}},
        {"0.", 5000, "1", {false, 0, 0, 0x0p+0, -0x1.4p+3, -10}},
        {"1", 5000, "", {false, 0, infinite_exponent, inf, inf, -1}},
        {past_largest_double, 13000, "1", {false, 0xfffffffffffff801u, 960, inf, inf, -1}},
        {past_largest_double, 13000, "", {false, 0x001fffffffffffffu, 971, 0x1.fffffffffffffp+1023, inf, -1}},
        {"0.", 4950, "36451995318824746025284059336194198163990508156935633437209804870283716",
         {false, 1, -16445, 0x0p+0, -0x1.4p+3, -10}},
    };
    for (const auto& r : rows) {
        const std::string text = r.head + std::string(r.zeros, '0') + r.tail;
        SCOPED_TRACE(r.head + " and " + std::to_string(r.zeros) + " zeros " + r.tail);
        expect_x86(text, r.want);
    }
}

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define HAS_NATIVE_EXTENDED 1
#endif

#ifdef HAS_NATIVE_EXTENDED
namespace {

// Texts as the argument fuzzer draws them, and more: its number tokens,
// short strings of the characters of a number, decimals near the version
// digits with many digits, and numbers over the whole extended range.
std::string random_text(std::mt19937_64& random)
{
    static const char* const tokens[] = {"0",   "1",   "2",     "3",     "4",   "5",    "7",   "9",
                                         "10",  "12",  "-1",    "0.5",   "1.5", "2.25", "6.75", "35",
                                         "100", "1000", "100000", "1e9", "1e999", "-1e999", "1e-9", "",
                                         " 3",  "+2",  "1.4",   "1.45",  "1.5", "1.6",  "1.9", "1.99",
                                         "2.0", "1.3", "3e-1"};
    static const char alphabet[] = "0123456789012345678901234567890123456789..eE+- \t";
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::string s;
    switch (pick(4)) {
    case 0:
        s = tokens[pick(sizeof tokens / sizeof tokens[0])];
        if (pick(2) == 0)
            s += tokens[pick(sizeof tokens / sizeof tokens[0])];
        break;
    case 1:
        for (std::size_t n = pick(24); n > 0; n--)
            s += alphabet[pick(sizeof alphabet - 1)];
        break;
    case 2: {
        static const char* const heads[] = {"1.39999999999999997", "1.59999999999999995", "1.4", "1.6",
                                            "1.49999999999999995", "1.9999999999999999", "1.899999999999999",
                                            "1.00000000000000000005", "0.9999999999999999999", "1.3"};
        s = heads[pick(sizeof heads / sizeof heads[0])];
        for (std::size_t n = pick(30); n > 0; n--)
            s += static_cast<char>('0' + pick(10));
        break;
    }
    default:
        if (pick(2) == 0)
            s = "-";
        s += static_cast<char>('1' + pick(9));
        s += '.';
        for (std::size_t n = 1 + pick(25); n > 0; n--)
            s += static_cast<char>('0' + pick(10));
        s += 'e' + std::to_string(static_cast<int>(pick(9950)) - 4960);
        break;
    }
    return s;
}

}  // namespace
#endif

// Where long double is the 80-bit type, the program's own reading and
// arithmetic agree with it on every text.
TEST(numbers, agree_with_the_native_extended_type)
{
#ifdef HAS_NATIVE_EXTENDED
    std::mt19937_64 random(20270104);
    for (int i = 0; i < 40000; i++) {
        const std::string text = random_text(random);
        SCOPED_TRACE("\"" + text + "\"");
        // No number at all reads as +0 (some C libraries give -0 for "-+1").
        char* end = nullptr;
        volatile long double native = std::strtold(text.c_str(), &end);
        if (end == text.c_str())
            native = 0;
        const extended x = read_real(text.c_str());
        long double mine = x.infinite ? HUGE_VALL : std::ldexp(static_cast<long double>(x.significand), x.exponent);
        if (x.negative)
            mine = -mine;
        ASSERT_EQ(std::signbit(mine), std::signbit(native));
        ASSERT_EQ(mine, native);
        const long double largest = std::numeric_limits<double>::max();
        const auto as_double = [largest](long double v) {
            return v > largest ? inf : v < -largest ? -inf : static_cast<double>(v);
        };
        ASSERT_TRUE(same_double(read_double(text.c_str()), as_double(native)));
        volatile long double step = native - 1;
        volatile long double version = step * 10;
        ASSERT_TRUE(same_double(version_from_text(text.c_str()), as_double(version)));
    }
#else
    GTEST_SKIP() << "long double is not the 80-bit extended type here";
#endif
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
