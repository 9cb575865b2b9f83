// The information report and the duration text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lmp/demo.h"

// HH:MM:SS of a tic count: 35.003 tics a second, rounded up to whole
// seconds; hours take as many digits as they need.
std::string tick_to_time(double tics);
// The whole seconds of that text.
std::int64_t duration_seconds(double tics);

// The names of the present players, joined by ", ".
std::string present_players(const demo& d);

// What the report says of a demo, value by value. The text report and the
// JSON listing both print these, so the two always agree.
struct report_values {
    std::string version;            // empty where the layout has no version
    int complevel = 0;              // 0: none
    bool long_tics = false;
    int skill = 0;                  // as printed: the skill byte + 1
    const char* skill_name = nullptr;
    int episode = 0;
    std::string episode_name;       // what follows "N, "; empty: the number alone
    int map = 0;
    std::string map_name;
    const char* mode = nullptr;     // nullptr where the layout has no play mode
    std::optional<bool> respawn, fast, nomonsters;  // nothing where the layout has no such flag
    const char* recorded_by = nullptr;
    std::array<const char*, most_players> players{};  // the present players' colours, then nullptr
    std::string tics;               // the tic count as printed: two decimals when bytes are missing
    int missing = 0;
    std::int64_t seconds = 0;       // of the duration
    std::string duration;
    int dsda_format = 0;            // the DSDA extension's version, 0 for none
};
report_values values_of(const demo& d);

struct analysis_values;

// The report of a loaded demo, under the name shown: its text, to be
// written at once; the analysis's lines at its end where there is one.
std::string display(const demo& d, std::string_view shown, const analysis_values* analysis = nullptr);
