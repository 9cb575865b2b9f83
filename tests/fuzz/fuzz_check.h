// A check inside a fuzz target: a broken rule is a finding, reported like
// a crash so that the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Under a sanitizer the report goes where the sanitizer's own reports go,
// which stays open when the fuzzer closes standard error (-close_fd_mask).
extern "C" void __sanitizer_report_error_summary(const char* text) __attribute__((weak));

// What the run was doing, told with a failed check.
inline std::string fuzz_context;
// What a target removes before it ends with a failed check.
inline void (*fuzz_cleanup)() = nullptr;

[[noreturn]] inline void fuzz_failed(const char* file, int line, const char* condition)
{
    const std::string text = std::string(file) + ":" + std::to_string(line) + ": check failed: " +
                             condition + (fuzz_context.empty() ? "" : "; " + fuzz_context);
    if (__sanitizer_report_error_summary)
        __sanitizer_report_error_summary(text.c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
    if (void (*cleanup)() = fuzz_cleanup) {
        fuzz_cleanup = nullptr;
        cleanup();
    }
    std::abort();
}

// Where a target keeps its scratch files: the targets write files for every
// input, and a memory file system, where there is one, makes that faster.
inline std::string fuzz_scratch_base()
{
    if (access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

#define FUZZ_CHECK(condition)                                   \
    do {                                                        \
        if (!(condition))                                       \
            fuzz_failed(__FILE__, __LINE__, #condition);        \
    } while (0)
