// A small reader of JSON values, for tests that check the program's JSON
// Lines: objects keep their keys in order, numbers and strings keep their
// text as written. Plain C++ with no test framework.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testlib {

struct json_value {
    enum class kind { null, boolean, number, string, array, object };
    kind type = kind::null;
    bool boolean = false;
    std::string text;  // a number's digits; a string's JSON text, quotes and escapes included
    std::string string;  // a string's value in UTF-8
    std::vector<json_value> items;  // of an array
    std::vector<std::pair<std::string, json_value>> members;  // of an object, in order

    bool is_null() const { return type == kind::null; }
    // The member of that key; throws std::out_of_range when there is none.
    const json_value& operator[](const std::string& key) const;
    std::vector<std::string> keys() const;
};

// The one JSON value that text holds, blanks around it allowed; throws
// std::runtime_error with the offset of the first fault.
json_value parse_json(const std::string& text);

}  // namespace testlib
