#include "console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "names.h"

void report_error(const char* text, int error)
{
    std::fflush(stdout);
    if (error != 0)
        std::fprintf(stderr, "%s: %s\n", text, std::strerror(error));
    else
        std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

void report_text(const char* text, const char* why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", text, why);
    std::fflush(stderr);
}

void report_lines(const std::string& lines)
{
    std::fflush(stdout);
    std::fwrite(lines.data(), 1, lines.size(), stderr);
    std::fflush(stderr);
}

std::string reason_line(const std::string& path, int error)
{
    file_status status;
    const int saved = error;
    if (host_status(path, status) && !status.regular)
        return printable(path) + ": Not a regular file\n";
    if (saved == 0)
        return std::string();
    return printable(path) + ": " + std::strerror(saved) + "\n";
}

const line_marks cp437_marks = {"\xFE", "\xAF", "\xB3"};
const line_marks utf8_marks = {"\xE2\x96\xA0", "\xC2\xBB", "\xE2\x94\x82"};

const char* const stdout_failed = "Unable to write standard output";

bool put(std::string_view text)
{
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && !std::ferror(stdout);
    if (!written && errno == 0)
        errno = EIO;
    return written;
}

bool say(std::string_view text)
{
    // What was put before goes first; the text then goes at once, without
    // a copy into the buffer.
    errno = 0;
    if (host_write_out(text.data(), text.size()))
        return true;
    if (errno == 0)
        errno = EIO;
    return false;
}

int finish_console(int code)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout))
        return code;
    // A failed flush leaves its error in errno. A C library that dropped
    // the output of an earlier failed write (as Windows' does) has kept no
    // error: one more byte, on output already cut short, finds it again.
    int error = flushed ? 0 : errno;
    if (error == 0) {
        std::clearerr(stdout);
        errno = 0;
        if (std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0)
            error = errno;
    }
    std::fprintf(stderr, "%s: %s\n", stdout_failed, std::strerror(error != 0 ? error : EIO));
    std::fflush(stderr);
    return 3;
}

std::string cannot_open_line(std::string_view shown)
{
    return "Cannot open LMP file - \"" + std::string(shown) + "\"\n";
}
