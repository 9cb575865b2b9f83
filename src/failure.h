// How a run fails: one value that says what to print and with which exit
// code the program ends, printed in one place.
#pragma once

#include <string>
#include <utility>
#include <optional>
#include <variant>

enum class exit_code : int {
    success = 0,
    usage = 1,     // a command-line error, or a listing that matches nothing
    rejected = 2,  // a demo the checks refuse, in a file-to-file job
    failed = 3,    // a file-to-file job or an edit that could not be done
};

struct failure {
    exit_code code = exit_code::failed;
    std::string message;            // for standard output, as it stands
    const char* report = nullptr;   // an error report for standard error: "report: <error>"
    int error = 0;                  // the system error of the report; 0: the report alone
    const char* why = nullptr;      // what the report says in place of a system error
    std::string note;               // whole lines for standard error after the message: a hint, a reason
};

// The reports of the file services that fail a job.
constexpr const char* read_failed = "Unable to read source file";
constexpr const char* write_failed = "Unable to write destination file";
constexpr const char* time_failed = "Unable to set time of destination file";

// A message on standard output, then the exit code.
inline failure refusal(exit_code code, std::string message)
{
    failure f;
    f.code = code;
    f.message = std::move(message);
    return f;
}

// An error report on standard error for a system error.
inline failure system_failure(const char* report, int error)
{
    failure f;
    f.report = report;
    f.error = error;
    return f;
}

// Print the failure: its message on standard output, then its report on
// standard error. Returns its exit code.
exit_code print_failure(const failure& f);

// A value, or the failure that stands in its place.
template <class T>
class outcome {
public:
    outcome(T value) : v_(std::move(value)) {}
    outcome(failure f) : v_(std::move(f)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const failure& error() const { return std::get<1>(v_); }

private:
    std::variant<T, failure> v_;
};

// What a job ends with: nothing, or its failure.
using job_result = std::optional<failure>;
