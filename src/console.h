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

// Whole lines on standard error, after flushing standard output.
void report_lines(const std::string& lines);

// Why a file could not be opened, created or written, as one line for
// standard error: "name: <the system's description of error>", or that
// the name leads to no regular file. Empty when there is nothing to say.
std::string reason_line(const std::string& path, int error);

// The marks of the job and edit lines: the code page 437 bytes 254, 175
// and 179, or the same characters in UTF-8 for a console that takes it.
struct line_marks {
    const char* square;     // begins a line of a job or of the edit
    const char* guillemet;  // between In and Out, or an old and a new value
    const char* bar;        // between the version part and the viewpoint part
};
extern const line_marks cp437_marks;
extern const line_marks utf8_marks;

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
