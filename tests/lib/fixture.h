// The GoogleTest half of the test library: a fresh folder per test in
// which to run the program, and the checks the suites share.
#pragma once

#include "lib/console.h"
#include "lib/demo_bytes.h"
#include "lib/files.h"
#include "lib/run.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace testlib {

// A fresh empty temporary folder per test, removed afterwards.
class temp_dir_test : public ::testing::Test {
protected:
    std::string dir;                                   // absolute, no trailing '/'
    std::string path(const std::string& name) const;   // dir + "/" + name
    run_result tavorin(const std::vector<std::string>& args, long long fsize_limit = -1);
    run_result tavorin(const std::vector<std::string>& args, const run_options& how);
    // A file of the folder with bytes and time t as access and modification time.
    void put(const std::string& name, const std::string& bytes, mtime t);
    // The file of the folder holds bytes and has modification time t.
    void expect_file(const std::string& name, const std::string& bytes, mtime t);
    void SetUp() override;
    void TearDown() override;
};

// Equal bytes, or the sizes and where they first differ.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want);

// The report of a write that the file-size limit stopped: exactly "File too
// large" on POSIX. Under wine the C runtime names some other error (wine has
// no error of its own for the limit, and a short write leaves the last one
// recorded, such as "File exists" after Out was replaced), so on Windows only
// the text before it and the single line end are checked.
void expect_size_limit_report(const std::string& err);

// The system's reason for a file that could not be opened, created or
// written, as it follows the message on standard error: "name: reason",
// one line. Under wine the C runtime words some reasons its own way, so on
// Windows, or for an empty reason, only the name and the single line are
// checked.
void expect_reason(const std::string& err, const std::string& name, const std::string& reason);

// File times in failure messages.
void PrintTo(const mtime& t, std::ostream* os);

}  // namespace testlib
