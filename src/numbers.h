// Numbers typed on the command line.
#pragma once

#include <cstdint>

// A value of the 80-bit extended format (64-bit significand), worked out
// the same way on every machine whatever its long double is: significand x
// 2^exponent with an odd significand, or 0 for a zero; or an infinity.
struct extended {
    bool negative = false;
    bool infinite = false;
    std::uint64_t significand = 0;
    int exponent = 0;
};

// Decimal text to number: leading blanks, then the longest prefix of sign,
// digits, point and exponent; 0 when there is none. The text is read
// exactly and rounded once to the nearest extended value (ties to even), an
// infinity beyond its range.
extended read_real(const char* text);

// The same, held as a double: the extended value rounded to the nearest
// double (an infinity beyond the largest double).
double read_double(const char* text);

// (v - 1) x 10 with v and each step rounded to extended, stored as a double.
double version_from_text(const char* text);

// The version digit of a version value, truncated toward zero; -1 when the
// value is far out of range.
int version_digit(double value);

// True when text, after leading blanks, is one decimal number in full as
// read_real reads it: a sign, digits with an optional point, an optional
// exponent, and nothing after them. No hexadecimal, infinity or NaN.
bool is_number(const char* text);

// The value of a hexadecimal digit of either case; -1 for any other
// character.
int hex_value(char c);
