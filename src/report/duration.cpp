// The duration text of a tic count: HH:MM:SS, rounded up to whole seconds.
#include <cmath>
#include <cstdint>

#include "report/report.h"

// 35 tics make a second; the divisor is a little more than 35.
static constexpr double tics_per_second = 35.003;

// The count of seconds, rounded up; a whole quotient is not raised.
// Counts beyond any demo's reach are held at a large bound.
static std::int64_t seconds_of(double tics)
{
    const double q = tics / tics_per_second;
    if (!(q > -1e15 && q < 1e15))  // a NaN included
        return q > 0 ? static_cast<std::int64_t>(1e15) : 0;
    auto s = static_cast<std::int64_t>(q);  // truncated toward zero
    if (q != static_cast<double>(s))
        s++;
    return s < 0 ? 0 : s;
}

// Two digits, or more for the hours.
static void put_number(std::string& out, std::int64_t n)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    if (count < 2)
        digits[count++] = '0';
    while (count > 0)
        out += digits[--count];
}

std::int64_t duration_seconds(double tics)
{
    return seconds_of(tics);
}

std::string tick_to_time(double tics)
{
    const std::int64_t s = seconds_of(tics);
    std::string out;
    put_number(out, s / 3600);
    out += ':';
    put_number(out, s % 3600 / 60);
    out += ':';
    put_number(out, s % 60);
    return out;
}
