// The console: messages on standard output, error reports on standard
// error.
#pragma once

#include <string>
#include <string_view>

// Print "text: <the system's description of error>\n" on standard error,
// after flushing standard output.
void report_error(const char* text, int error);

// Print one progress dot, at once.
void dot();

// Flush standard output at the end of the run. When anything written to
// it was lost, report it and return exit code 3; otherwise code.
int finish_console(int code);

// The messages of the listing and the edit, which run over every match:
// no file matches the pattern (printed at once), and the line of a match
// that cannot be opened.
void say_not_found(const std::string& pattern);
std::string cannot_open_line(std::string_view shown);
