// The host layer: what the program needs from the operating system beyond
// the C library's streams. One implementation per host lives in src/host/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A file time to the nanosecond (Windows keeps 100-nanosecond ticks).
struct file_time {
    std::int64_t sec = 0;
    std::int32_t nsec = 0;
};

inline bool operator==(const file_time& a, const file_time& b)
{
    return a.sec == b.sec && a.nsec == b.nsec;
}

// What the program reads of a file's status.
struct file_status {
    std::int64_t size = 0;
    file_time mtime;
};

// Set up the standard streams: binary mode where the host has text modes,
// and standard output fully buffered when it is not a terminal.
void host_init_console();

// The longest file name, in bytes, that the host can open.
std::size_t host_max_path();

// Length of the directory part of a pattern: everything up to and including
// its last directory separator, 0 when it has none.
std::size_t host_dir_part_length(const std::string& pattern);

// The names of the regular, non-hidden files that match the last component
// of the pattern ('*', '?', letter case ignored), sorted by byte order.
// The names are bare, as the directory holds them.
std::vector<std::string> host_find_files(const std::string& pattern);

// Open an existing file for reading and update ("rb+"). A read-only file
// (no write permission for anyone) fails with EACCES, whoever runs the
// program, as the read-only attribute does on DOS.
std::FILE* host_open_update(const std::string& path);

// Move up to count bytes from In's position to Out's position inside the
// kernel, where the host can, stopping short of In's final byte, which the
// caller reads itself. Out must have been flushed. Both streams then stand
// after the bytes moved. Returns the count moved: fewer, even none, when
// the host cannot or an error stops it; the caller's own reads and writes
// then go on from there and meet the error again. -1 (errno set) when the
// streams could not be put after the bytes moved.
std::int64_t host_copy_bytes(std::FILE* in, std::FILE* out, std::int64_t count);

// Leave nothing of an incomplete file: empty it and remove its name. A
// name that is a symbolic link stays, leading to the emptied file; another
// name of the same file keeps it, empty.
void host_discard_file(const std::string& path);

// Status of an open stream; false with the system error set on failure.
bool host_file_status(std::FILE* stream, file_status* status);

// Set a file's access and modification times; false on failure.
bool host_set_times(const std::string& path, const file_time& access, const file_time& modification);

// True when both names lead to one existing file.
bool host_same_file(const std::string& a, const std::string& b);

// True when the open stream is a regular file (not a device or FIFO).
bool host_is_regular_stream(std::FILE* stream);

// Print "text: <description of the error>\n" on standard error, after
// flushing standard output. error is an errno value; host calls that fail
// leave theirs in errno.
void host_report_error(const char* text, int error);
