#include <cstring>

#include <gtest/gtest.h>

#include "report.h"

TEST(tick_to_time, rounds_up_to_whole_seconds_of_35_003_tics)
{
    struct row {
        double tics;
        const char* text;
    };
    const row rows[] = {
        {0, "00:00:00"},          {1, "00:00:01"},          {35, "00:00:01"},
        {36, "00:00:02"},         {35003, "00:16:40"},      {35004, "00:16:41"},
        {126010, "01:00:00"},     {126011, "01:00:01"},     {1146943, "09:06:07"},
        {-0.25, "00:00:01"},      {2100.5, "00:01:01"},     {350, "00:00:10"},
        {700, "00:00:20"},
        // Past 32,767 seconds the hours grow.
        {35.003 * 36000, "10:00:00"}, {35.003 * 3600 * 123, "123:00:00"},
    };
    for (const row& r : rows) {
        char out[duration_size];
        std::memset(out, 'x', sizeof out);
        tick_to_time(r.tics, out);
        EXPECT_STREQ(out, r.text) << r.tics;
    }
}

TEST(tick_to_time, stays_inside_its_buffer_for_any_count)
{
    const double counts[] = {1e300, -1e300, 1.0 / 0.0, -1.0 / 0.0, 9.2e18};
    for (double count : counts) {
        char out[duration_size];
        tick_to_time(count, out);
        EXPECT_LT(std::strlen(out), sizeof out) << count;
    }
}
