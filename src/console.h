// The console: messages on standard output, error reports on standard
// error.
#pragma once

#include <string>
#include <string_view>

// Print "text: <the system's description of error>\n" on standard error,
// after flushing standard output; "text\n" for an error of 0.
void report_error(const char* text, int error);

// Print one progress dot, at once.
void dot();

// Flush standard output at the end of the run. When anything written to
// it was lost, report it and return exit code 3; otherwise code.
int finish_console(int code);

// The line of a match that the listing or the edit cannot open.
std::string cannot_open_line(std::string_view shown);
