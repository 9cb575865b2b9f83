// Command-line settings and the helpers of the command line.
#pragma once

#include <string>

extern std::string in_lmp;
extern std::string out_lmp;
extern int tic_size;      // 4, or 6 after -heretic
extern double version;    // requested version digit, 0 = none
extern int option;        // 0 none, 10 cycle, 1 to 4 a player
extern int multi;         // batch flag
extern int display_only;  // build the active-player text

// Put every program-wide setting and the loaded-demo state back to their
// start values.
void reset_state();

// The whole program: walk the arguments, run the job, return the exit code.
int tavorin_main(int argc, char** argv);

void display_help();

// The listing job: the report of every demo that matches in_lmp.
void listing();

// Copy a name argument into dst, adding ".lmp" when it holds no '.'.
// A name longer than the host can open ends the program with code 1.
void process_ext(const char* src, std::string& dst);

// Lower-case letters A to Z; every other byte is kept.
void all_lower(const char* src, std::string& dst);

// The directory part of a pattern joined with a found name.
std::string found_path(const std::string& pattern, const std::string& found);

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
