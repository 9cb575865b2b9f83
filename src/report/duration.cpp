// The duration text of a tic count: HH:MM:SS, rounded up to whole seconds.
#include <cmath>
#include <cstdint>
#include <cstdio>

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

std::string tick_to_time(double tics)
{
    const std::int64_t s = seconds_of(tics);
    char out[32];
    std::snprintf(out, sizeof out, "%02lld:%02d:%02d", static_cast<long long>(s / 3600),
                  static_cast<int>(s % 3600 / 60), static_cast<int>(s % 60));
    return out;
}
