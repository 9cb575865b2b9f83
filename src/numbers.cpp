// Numbers typed on the command line.
#include "numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <limits>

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

namespace {

// ---- Unsigned integers of fixed size, for exact arithmetic on the text

// Up to 1,320 words of 32 bits, the least significant first: enough for
// the division of 12,001 decimal digits by 5^16,952 (the smallest values
// read) to 68 bits of quotient.
constexpr int big_words = 1320;

struct big {
    std::uint32_t word[big_words];
    int size = 0;  // words in use; the top one is never 0
};

void trim(big& a)
{
    while (a.size > 0 && a.word[a.size - 1] == 0)
        a.size--;
}

void set(big& a, std::uint64_t v)
{
    a.word[0] = static_cast<std::uint32_t>(v);
    a.word[1] = static_cast<std::uint32_t>(v >> 32);
    a.size = 2;
    trim(a);
}

// a = a x m + add
void mul_add(big& a, std::uint32_t m, std::uint32_t add)
{
    std::uint64_t carry = add;
    for (int i = 0; i < a.size; i++) {
        const std::uint64_t t = std::uint64_t(a.word[i]) * m + carry;
        a.word[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0 && a.size < big_words)
        a.word[a.size++] = static_cast<std::uint32_t>(carry);
    trim(a);
}

void mul_pow5(big& a, long k)
{
    for (; k >= 13; k -= 13)
        mul_add(a, 1220703125, 0);  // 5^13
    std::uint32_t m = 1;
    for (; k > 0; k--)
        m *= 5;
    mul_add(a, m, 0);
}

long bit_length(const big& a)
{
    if (a.size == 0)
        return 0;
    long n = 32L * (a.size - 1);
    for (std::uint32_t top = a.word[a.size - 1]; top != 0; top >>= 1)
        n++;
    return n;
}

void shift_left(big& a, long bits)
{
    if (a.size == 0 || bits <= 0)
        return;
    const int words = static_cast<int>(bits / 32);
    const int rest = static_cast<int>(bits % 32);
    const int size = std::min(a.size + words + 1, big_words);
    for (int i = size - 1; i >= 0; i--) {
        const int from = i - words;
        std::uint64_t v = 0;
        if (from >= 0 && from < a.size)
            v = std::uint64_t(a.word[from]) << rest;
        if (rest != 0 && from - 1 >= 0 && from - 1 < a.size)
            v |= a.word[from - 1] >> (32 - rest);
        a.word[i] = static_cast<std::uint32_t>(v);
    }
    a.size = size;
    trim(a);
}

void shift_right_one(big& a)
{
    for (int i = 0; i < a.size; i++) {
        a.word[i] >>= 1;
        if (i + 1 < a.size)
            a.word[i] |= a.word[i + 1] << 31;
    }
    trim(a);
}

int compare(const big& a, const big& b)
{
    if (a.size != b.size)
        return a.size < b.size ? -1 : 1;
    for (int i = a.size - 1; i >= 0; i--) {
        if (a.word[i] != b.word[i])
            return a.word[i] < b.word[i] ? -1 : 1;
    }
    return 0;
}

// a = a - b, for a >= b
void subtract(big& a, const big& b)
{
    std::int64_t borrow = 0;
    for (int i = 0; i < a.size; i++) {
        std::int64_t t = std::int64_t(a.word[i]) - borrow - (i < b.size ? std::int64_t(b.word[i]) : 0);
        borrow = t < 0;
        a.word[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    trim(a);
}

void add(big& a, const big& b)
{
    std::uint64_t carry = 0;
    const int size = std::max(a.size, b.size);
    for (int i = 0; i < size; i++) {
        const std::uint64_t t = (i < a.size ? a.word[i] : 0) + std::uint64_t(i < b.size ? b.word[i] : 0) + carry;
        a.word[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    a.size = size;
    if (carry != 0 && a.size < big_words)
        a.word[a.size++] = static_cast<std::uint32_t>(carry);
}

bool bit(const big& a, long i)
{
    return i >= 0 && i / 32 < a.size && (a.word[i / 32] >> (i % 32) & 1) != 0;
}

// Is any of the bits below bit i set?
bool any_below(const big& a, long i)
{
    for (int w = 0; w < a.size && 32L * w < i; w++) {
        const long bits = std::min(32L, i - 32L * w);
        const std::uint32_t mask = bits == 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << bits) - 1;
        if ((a.word[w] & mask) != 0)
            return true;
    }
    return false;
}

// The 64 bits of a from bit lo up.
std::uint64_t bits_from(const big& a, long lo)
{
    std::uint64_t v = 0;
    for (int k = 63; k >= 0; k--)
        v = v << 1 | (bit(a, lo + k) ? 1 : 0);
    return v;
}

// ---- Rounding to a binary format

struct binary_format {
    int precision;  // bits of the significand
    int lowest;     // exponent of the smallest step (of the subnormals)
    int limit;      // values from 2^limit on are infinities
};
constexpr binary_format extended_format{64, -16445, 16384};
constexpr binary_format double_format{53, -1074, 1024};

int bit_length(std::uint64_t v)
{
    int n = 0;
    for (; v != 0; v >>= 1)
        n++;
    return n;
}

extended make_zero(bool negative)
{
    extended x;
    x.negative = negative;
    return x;
}

extended make_infinity(bool negative)
{
    extended x;
    x.negative = negative;
    x.infinite = true;
    return x;
}

// n x 2^e, n > 0, rounded to the nearest value of the format, a tie to the
// even significand.
extended round_to(const big& n, long e, bool negative, binary_format f)
{
    const long top = bit_length(n) - 1 + e;
    const long lsb = std::max(top - (f.precision - 1), long(f.lowest));
    const long cut = lsb - e;  // the bits of n below the last one kept
    std::uint64_t m;
    long exponent;
    if (cut <= 0) {
        m = bits_from(n, 0);
        exponent = e;
    } else {
        m = bits_from(n, cut);
        exponent = lsb;
        if (bit(n, cut - 1) && (any_below(n, cut - 1) || (m & 1) != 0)) {
            m++;
            if (m == 0) {  // past 2^64
                m = 1;
                exponent += 64;
            }
        }
    }
    if (m == 0)
        return make_zero(negative);
    while ((m & 1) == 0) {
        m >>= 1;
        exponent++;
    }
    if (bit_length(m) + exponent > f.limit)
        return make_infinity(negative);
    extended x;
    x.negative = negative;
    x.significand = m;
    x.exponent = static_cast<int>(exponent);
    return x;
}

// ---- Reading the text

// Significant digits read as they are; past them a digit 1 stands for the
// rest when that is not all zeros. Two texts that agree in their first
// 12,000 significant digits have no tie of the extended format between
// them (a tie has at most about 11,520), so that rounds them alike.
constexpr std::size_t kept_digits = 12000;
constexpr long long exponent_cap = 1000000000;

// count digits x 10^power lie below 10^(count + power) and from a tenth of
// it on. From 10^4933 on a value is past the largest extended value (about
// 1.19 x 10^4932); below 10^-4951, less than half the smallest one (about
// 3.6 x 10^-4951), so it rounds to a zero.
constexpr long long largest_power = 4933;
constexpr long long smallest_power = -4951;

// The decimal number of length n at text, read exactly and rounded once.
extended read_number(const char* text, std::size_t n)
{
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '+' || text[0] == '-')
        i++;
    char digits[kept_digits + 1];
    std::size_t count = 0;
    long long power = 0;  // the value is digits x 10^power
    bool dropped = false;
    bool fraction = false;
    for (; i < n; i++) {
        const char c = text[i];
        if (c == '.') {
            fraction = true;
            continue;
        }
        if (c == 'e' || c == 'E')
            break;
        if (count < kept_digits && (count > 0 || c != '0')) {
            digits[count++] = c;
            if (fraction)
                power--;
        } else if (count == 0) {  // a leading zero
            if (fraction)
                power--;
        } else {  // past the digits kept
            dropped = dropped || c != '0';
            if (!fraction)
                power++;
        }
    }
    if (i < n) {  // the exponent, which has digits
        i++;
        const bool below = text[i] == '-';
        if (text[i] == '+' || text[i] == '-')
            i++;
        long long e = 0;
        for (; i < n; i++)
            e = std::min(e * 10 + (text[i] - '0'), exponent_cap);
        power += below ? -e : e;
    }
    if (dropped) {
        digits[count++] = '1';
        power--;
    }
    if (count == 0)
        return make_zero(negative);
    const long long magnitude = static_cast<long long>(count) + power;
    if (magnitude > largest_power)
        return make_infinity(negative);
    if (magnitude < smallest_power)
        return make_zero(negative);

    big num;
    set(num, 0);
    for (std::size_t k = 0; k < count; k++)
        mul_add(num, 10, static_cast<std::uint32_t>(digits[k] - '0'));
    if (power >= 0) {
        mul_pow5(num, static_cast<long>(power));
        return round_to(num, static_cast<long>(power), negative, extended_format);
    }
    // num / 5^-power x 2^power: 68 bits of the quotient and a last one for
    // a remainder are more than the rounding looks at.
    big den;
    set(den, 1);
    mul_pow5(den, static_cast<long>(-power));
    const long shift = bit_length(den) - bit_length(num) + 67;
    shift_left(num, std::max(shift, 0L));
    shift_left(den, std::max(-shift, 0L) + 68);  // 2^68 x the divisor, halved at each bit
    std::uint32_t quotient[3] = {0, 0, 0};
    for (long k = 67; k >= 0; k--) {
        shift_right_one(den);
        if (compare(num, den) >= 0) {
            subtract(num, den);
            quotient[k / 32] |= std::uint32_t(1) << (k % 32);
        }
    }
    big q;
    for (int k = 0; k < 3; k++)
        q.word[k] = quotient[k];
    q.size = 3;
    trim(q);
    shift_left(q, 1);
    if (num.size != 0)
        q.word[0] |= 1;
    return round_to(q, static_cast<long>(power) - shift - 1, negative, extended_format);
}

// ---- Arithmetic on extended values

extended minus_one(const extended& x)
{
    if (x.infinite)
        return x;
    if (x.significand == 0) {
        extended one;
        one.negative = true;
        one.significand = 1;
        return one;
    }
    const long e = std::min(x.exponent, 0);
    big a, b;
    set(a, x.significand);
    shift_left(a, x.exponent - e);
    set(b, 1);
    shift_left(b, -e);
    if (x.negative) {
        add(a, b);
        return round_to(a, e, true, extended_format);
    }
    const int order = compare(a, b);
    if (order == 0)
        return make_zero(false);
    if (order < 0) {
        subtract(b, a);
        return round_to(b, e, true, extended_format);
    }
    subtract(a, b);
    return round_to(a, e, false, extended_format);
}

extended times_ten(const extended& x)
{
    if (x.infinite || x.significand == 0)
        return x;
    big n;
    set(n, x.significand);
    mul_add(n, 10, 0);
    return round_to(n, x.exponent, x.negative, extended_format);
}

// Beyond the largest double, an extended value becomes an infinity; below
// it, the nearest double.
double to_double(const extended& x)
{
    const double sign = x.negative ? -1.0 : 1.0;
    if (x.infinite)
        return sign * std::numeric_limits<double>::infinity();
    if (x.significand == 0)
        return sign * 0.0;
    const int top = bit_length(x.significand) + x.exponent;  // x < 2^top
    const std::uint64_t largest = ((std::uint64_t(1) << 53) - 1) << 11;  // of 2^1024, in 64 bits
    if (top > 1024 || (top == 1024 && x.significand << (64 - bit_length(x.significand)) > largest))
        return sign * std::numeric_limits<double>::infinity();
    big n;
    set(n, x.significand);
    const extended d = round_to(n, x.exponent, x.negative, double_format);
    return sign * std::ldexp(static_cast<double>(d.significand), d.exponent);
}

}  // namespace

extended read_real(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        text++;
    const std::size_t n = number_length(text);
    if (n == 0)
        return extended();
    return read_number(text, n);
}

double read_double(const char* text)
{
    return to_double(read_real(text));
}

double version_from_text(const char* text)
{
    return to_double(times_ten(minus_one(read_real(text))));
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

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
