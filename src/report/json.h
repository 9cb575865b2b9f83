// The JSON listing: one object per listed file, each on a line of its own
// (JSON Lines), made from the same values as the text report.
#pragma once

#include <string>
#include <string_view>

#include "lmp/demo.h"

struct analysis_values;

// The object of a valid demo, opened as file, with its analysis where
// there is one.
std::string json_demo(std::string_view file, const demo& d, const analysis_values* analysis = nullptr);

// The object of a file that is no valid demo or cannot be opened, or of a
// pattern that matches nothing: error is the message the text listing
// prints for it, without its line end.
std::string json_invalid(std::string_view file, std::string_view error);

// bytes as a JSON string, quotes included: UTF-8 as it stands, every byte
// that is not part of valid UTF-8 written as \u00XX.
void append_json_string(std::string& out, std::string_view bytes);
