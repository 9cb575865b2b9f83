// Header validation: a fixed series of range tests; the first that fails
// gives the verdict.
#pragma once

#include <optional>
#include <string>

#include "lmp/format.h"

// The message of the first failed test, or nothing when the header passes.
// header holds layout.size bytes.
std::optional<std::string> check_header(const unsigned char* header, const header_layout& layout);
