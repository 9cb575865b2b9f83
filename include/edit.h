// Writing and editing demos.
#pragma once

#include <cstdio>
#include <string>

#include "stream.h"

// The new demo a job writes. Every write is checked: a failure reports the
// system error, removes the incomplete file and ends with exit code 3.
struct demo_out {
    std::FILE* file = nullptr;
    std::string name;
    bool regular = false;  // only a regular file is ever removed
    demo_out() = default;
    demo_out(const demo_out&) = delete;
    demo_out& operator=(const demo_out&) = delete;
    ~demo_out();
};

// Create or empty Out; "Cannot create Out.LMP" and exit code 3 on failure.
void open_out(demo_out& out, const std::string& name);
void put_bytes(demo_out& out, const void* data, std::size_t count);
void flush_out(demo_out& out);
void close_out(demo_out& out);
[[noreturn]] void abandon_out(demo_out& out, const char* text, int error);

// The frame shared by the file-to-file jobs.
// Open and load In in single-file mode; "Cannot open In.LMP" and exit code 3
// when it cannot be opened.
unique_stream load_in(const std::string& name);
// Put In at its first tic.
void seek_first_tic(std::FILE* in, demo_out& out);
// Print one progress dot, at once.
void dot();
// Write the end marker, close both files, give Out In's time, "[done]".
void finish_job(unique_stream& in, demo_out& out);

// Copy count tics (a real count: as many passes as its value rounded up)
// from In's position to Out.
void copy_tics(double count, std::FILE* in, demo_out& out);

// Append count idle tics to Out, completing a partial last tic first.
void write_wait(double count, demo_out& out);

void cut_it(double start, double end, const std::string& in_name, const std::string& out_name);
void chop_it(double count, const std::string& in_name, const std::string& out_name);
void wait_it(double count, const std::string& in_name, const std::string& out_name);
void convert(const std::string& in_name, const std::string& out_name);

// The in-place edit of every demo that matches in_lmp.
void wild_change();
int ver_viewer(std::FILE* stream);
void change_ver(std::FILE* stream, int digit);
void record_player(std::FILE* stream, int index);
