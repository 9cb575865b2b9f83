// Header validation: the layout's rules in their order; the first that
// fails gives the verdict.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lmp/layout.h"

// The message of the first failed rule, or nothing when the header passes.
// header holds at least layout.size() bytes.
std::optional<std::string> check_header(std::string_view header, const header_layout& layout);
