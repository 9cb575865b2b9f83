// The program's console lines as the tests expect them, and the text
// helpers of failure messages. Plain C++ with no test framework.
#pragma once

#include <string>
#include <vector>

namespace testlib {

// Code page 437 bytes used in output
inline constexpr char square = '\xFE', guillemet = '\xAF', bar = '\xB3', backspace = '\x08';

// The line of -cut, -chop or -wait up to its dots: byte 254, In, byte 175,
// Out, the job's texts ("00:00:01 to 00:00:02", "adding 00:00:01").
std::string progress(const std::string& in, const std::string& out, const std::string& texts);
// The line of -convert to version 1.digit up to its dots.
std::string converting(const std::string& in, const std::string& out, int digit);
// What follows a finished job's line: -cut prints five dots before
// ". [done]", -chop and -wait four, -convert three.
inline const std::string cut_done = "...... [done]\n";
inline const std::string done = "..... [done]\n";
inline const std::string convert_done = ".... [done]\n";

// A file's line of the in-place edit, after the name: its rest through
// the line end. The closing count of the in-place edit.
std::string edit_line(const std::string& name, const std::string& rest);
std::string summary(int processed, int skipped);

// The report of a 13-byte header with header13's defaults but the players,
// up to and including its last line.
std::string report13(const std::string& name, const std::string& play_mode, const std::string& active,
                     const std::string& tics_line, const std::string& duration);

// The report of a failed write to Out, for the system's error number.
inline const std::string write_error_start = "Unable to write destination file: ";
std::string write_error(int error);

// Arguments as a failure message shows them: 'a' 'b c' ''.
std::string joined(const std::vector<std::string>& args);

// The lines of a text, without their line ends; a last line without one
// counts too.
std::vector<std::string> lines_of(const std::string& text);

bool ends_with(const std::string& s, const std::string& end);

// "" when got equals want, else the sizes and the first offset at which
// they differ, short enough to read for files of any size.
std::string first_difference(const std::string& got, const std::string& want);

}  // namespace testlib
