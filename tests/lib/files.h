// Files of a test: whole contents and file times (POSIX).
#pragma once

#include <string>
#include <vector>

namespace testlib {

// Throw std::runtime_error when the file cannot be written or read.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
// The name exists, whatever it names (a symbolic link is not followed).
bool file_exists(const std::string& path);

// The names in a folder, hidden ones too, without "." and "..", sorted.
std::vector<std::string> folder_names(const std::string& dir);

// Make path a file that a listing finds but cannot open: bytes without
// read permission, or, for root (who opens any file), a symbolic link to a
// write-only kernel attribute. The reason when neither can be had here.
std::string make_unopenable(const std::string& path, const std::string& bytes);

// A file time to the nanosecond.
struct mtime {
    long long sec;
    long nsec;
};
bool operator==(mtime a, mtime b);
bool operator!=(mtime a, mtime b);

// The file's modification, access and change (status change) time.
mtime get_mtime(const std::string& path);
mtime get_atime(const std::string& path);
mtime get_ctime(const std::string& path);
void set_mtime(const std::string& path, mtime t);   // access and modification time

}  // namespace testlib
