// Numbers typed on the command line.
#include "numbers.h"

#include <cctype>
#include <cfloat>
#include <cstdlib>
#include <limits>
#include <string>

// Versions are worked out in 80-bit extended precision: 1.4 must give 4,
// not 3.999... as a 64-bit double would.
static_assert(LDBL_MANT_DIG == 64, "the version arithmetic needs an 80-bit long double");

// Length of the run of decimal digits at text.
static std::size_t digits_at(const char* text)
{
    std::size_t n = 0;
    while (std::isdigit(static_cast<unsigned char>(text[n])))
        n++;
    return n;
}

// Length of the longest prefix of text that is a decimal number: sign,
// digits with an optional point, an optional exponent. 0 when none.
static std::size_t number_length(const char* text)
{
    std::size_t n = 0;
    if (text[n] == '+' || text[n] == '-')
        n++;
    const std::size_t whole = digits_at(text + n);
    n += whole;
    std::size_t fraction = 0;
    if (text[n] == '.') {
        fraction = digits_at(text + n + 1);
        n += 1 + fraction;
    }
    if (whole == 0 && fraction == 0)
        return 0;
    if (text[n] == 'e' || text[n] == 'E') {
        std::size_t e = n + 1;
        if (text[e] == '+' || text[e] == '-')
            e++;
        const std::size_t exponent = digits_at(text + e);
        if (exponent > 0)
            n = e + exponent;
    }
    return n;
}

long double read_real(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        text++;
    const std::size_t n = number_length(text);
    if (n == 0)
        return 0;
    // The prefix holds nothing but a decimal number, so strtold cannot
    // take it for a hexadecimal number, an infinity or a NaN.
    const std::string number(text, n);
    return std::strtold(number.c_str(), nullptr);
}

// Beyond the range of a double, a value becomes an infinity.
static double to_double(long double value)
{
    if (value > std::numeric_limits<double>::max())
        return std::numeric_limits<double>::infinity();
    if (value < -std::numeric_limits<double>::max())
        return -std::numeric_limits<double>::infinity();
    return static_cast<double>(value);
}

double read_double(const char* text)
{
    return to_double(read_real(text));
}

double version_from_text(const char* text)
{
    const long double v = read_real(text);
    return to_double((v - 1) * 10);
}

int version_digit(double value)
{
    if (!(value > -1000 && value < 1000))
        return -1;
    return static_cast<int>(value);
}

bool is_number(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        text++;
    const std::size_t n = number_length(text);
    return n > 0 && text[n] == '\0';
}
