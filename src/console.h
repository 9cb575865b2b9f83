// The console: messages on standard output, error reports on standard
// error.
#pragma once

// Print "text: <the system's description of error>\n" on standard error,
// after flushing standard output.
void report_error(const char* text, int error);

// Print one progress dot, at once.
void dot();

// Flush standard output at the end of the run. When anything written to
// it was lost, report it and return exit code 3; otherwise code.
int finish_console(int code);
