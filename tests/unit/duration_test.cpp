/*
 * Checks tick_to_time, which turns a tic count into HH:MM:SS, rounding seconds up. One table fixes
 * exact texts; huge counts are checked only for their shape by well_formed, and negative or NaN
 * counts must give zero time.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "report/report.h"

TEST(tick_to_time, rounds_up_to_whole_seconds_of_35_003_tics)
{
    struct row {
        double tics;
        const char* text;
    };
    // 35003 tics are exactly 1000 seconds, 00:16:40, and one tic more starts the next second.
    const row rows[] = {
        {0, "00:00:00"},          {1, "00:00:01"},          {35, "00:00:01"},
        {36, "00:00:02"},         {35003, "00:16:40"},      {35004, "00:16:41"},
        {126010, "01:00:00"},     {126011, "01:00:01"},     {1146943, "09:06:07"},
        {-0.25, "00:00:01"},      {2100.5, "00:01:01"},     {350, "00:00:10"},
        {700, "00:00:20"},
        // Past 99 hours the hours grow.
        {35.003 * 36000, "10:00:00"}, {35.003 * 3600 * 123, "123:00:00"},
    };
    for (const row& r : rows)
        EXPECT_EQ(tick_to_time(r.tics), r.text) << r.tics;
}

// HH:MM:SS with at least two digits of hours.
bool well_formed(const std::string& text)
{
    // The length is tested first, because n - 6 would wrap around on a shorter string.
    const std::size_t n = text.size();
    if (n < 8 || text[n - 3] != ':' || text[n - 6] != ':')
        return false;
    for (std::size_t i = 0; i < n; i++) {
        if (i != n - 3 && i != n - 6 && !(text[i] >= '0' && text[i] <= '9'))
            return false;
    }
    // The tens digits of minutes and seconds.
    return text[n - 5] <= '5' && text[n - 2] <= '5';
}

TEST(tick_to_time, gives_a_time_for_any_count)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 9.2e18 lies just below the largest 64-bit integer, 1e300 far above it.
    for (const double count : {1e300, 9.2e18, 1e17, inf}) {
        const std::string text = tick_to_time(count);
        EXPECT_TRUE(well_formed(text)) << count << " -> " << text;
        EXPECT_LT(text.size(), 32u) << count;
    }
    for (const double count : {-100.0, -1e300, -inf, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(tick_to_time(count), "00:00:00") << count;
}
