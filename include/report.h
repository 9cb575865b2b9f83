// The information report and the duration text.
#pragma once

#include <cstddef>

// Room for "HH:MM:SS" with hours of any width a tic count can reach.
constexpr std::size_t duration_size = 32;

extern char lmp_length[duration_size];

void tick_to_time(double tics, char (&out)[duration_size]);
void display(const char* name);
void display12(const char* name);
