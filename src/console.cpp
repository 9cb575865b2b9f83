#include "console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void report_error(const char* text, int error)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", text, std::strerror(error));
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
    // An earlier failure whose error is gone reads as an I/O error.
    const int error = !flushed && errno != 0 ? errno : EIO;
    std::fprintf(stderr, "Unable to write standard output: %s\n", std::strerror(error));
    std::fflush(stderr);
    return 3;
}
