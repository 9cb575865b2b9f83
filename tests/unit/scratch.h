// What the unit tests share beyond the demo bytes of the test library: a
// scratch folder of their own for every file they make, checked file
// helpers, and standard output caught in a file of that folder. Everything
// here works the same on POSIX and on Windows.
#pragma once

#include <gtest/gtest.h>

#include "host/host.h"
#include "lmp/tic_records.h"

#include <functional>
#include <string>
#include <vector>

namespace unit {

// A fresh, empty folder per test under the system's temporary folder,
// made under a new name (never an existing folder) and removed with
// everything in it afterwards.
class scratch_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The path of name in the scratch folder.
    std::string path(const std::string& name) const;
    // Write bytes to name (created or emptied); fails the test when any
    // step fails.
    void write_file(const std::string& name, const std::string& bytes) const;
    // The bytes of name; fails the test when it cannot be read.
    std::string read_file(const std::string& name) const;
    // The names in the scratch folder, sorted.
    std::vector<std::string> names() const;
    // name as a new, empty file (any file of that name replaced), open
    // for writing only.
    host_file open_new(const std::string& name) const;
    // Make name read-only (the read-only attribute on Windows).
    void make_read_only(const std::string& name) const;

    // What run printed on standard output, caught in a file of the scratch
    // folder.
    std::string stdout_of(const std::function<void()>& run) const;

    std::string dir;  // no trailing separator
};

// A reader of bytes held in memory, as a file's reader reads a file; bytes
// must outlive it.
file_reader memory_reader(const std::string& bytes);

}  // namespace unit
