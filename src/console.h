// The console: messages on standard output, error reports on standard
// error.
#pragma once

#include <string>
#include <string_view>

// Print "text: <the system's description of error>\n" on standard error,
// after flushing standard output; "text\n" for an error of 0.
void report_error(const char* text, int error);
// The same with what went wrong in words.
void report_text(const char* text, const char* why);

// The report of a failed write to standard output.
extern const char* const stdout_failed;

// Write text to standard output at once; false (errno set) when it, or
// anything before it, did not get there.
bool say(std::string_view text);

// Write text to standard output, buffered; false (errno set) when the
// buffer could not be written out.
bool put(std::string_view text);

// Flush standard output at the end of the run. When anything written to
// it was lost, report it and return exit code 3; otherwise code.
int finish_console(int code);

// The line of a match that the listing or the edit cannot open.
std::string cannot_open_line(std::string_view shown);
