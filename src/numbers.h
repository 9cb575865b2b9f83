// Numbers typed on the command line.
#pragma once

// Decimal text to number: leading blanks, then the longest prefix of sign,
// digits, point and exponent; 0 when there is none.
long double read_real(const char* text);

// The same, held as a double (an infinity beyond its range).
double read_double(const char* text);

// (v - 1) x 10 in extended precision, stored as a double.
double version_from_text(const char* text);

// The version digit of a version value, truncated toward zero; -1 when the
// value is far out of range.
int version_digit(double value);

// True when text, after leading blanks, is one decimal number in full as
// read_real reads it: a sign, digits with an optional point, an optional
// exponent, and nothing after them. No hexadecimal, infinity or NaN.
bool is_number(const char* text);
