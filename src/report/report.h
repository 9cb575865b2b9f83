// The information report and the duration text.
#pragma once

#include <string>
#include <string_view>

#include "lmp/demo.h"

// HH:MM:SS of a tic count: 35.003 tics a second, rounded up to whole
// seconds; hours take as many digits as they need.
std::string tick_to_time(double tics);

// The names of the present players, joined by ", ".
std::string present_players(const demo& d);

// The report of a loaded demo, under the name shown: its text, to be
// written at once.
std::string display(const demo& d, std::string_view shown);
