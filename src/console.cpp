#include "console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void report_error(const char* text, int error)
{
    std::fflush(stdout);
    if (error != 0)
        std::fprintf(stderr, "%s: %s\n", text, std::strerror(error));
    else
        std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

void dot()
{
    std::fputc('.', stdout);
    std::fflush(stdout);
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
    std::fprintf(stderr, "Unable to write standard output: %s\n", std::strerror(error != 0 ? error : EIO));
    std::fflush(stderr);
    return 3;
}

std::string cannot_open_line(std::string_view shown)
{
    return "Cannot open LMP file - \"" + std::string(shown) + "\"\n";
}
