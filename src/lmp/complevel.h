// The -complevel that a demo of the DOS layouts plays at: their headers
// name no level of their own, so it follows from the version byte and
// from what the footer's command line names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lmp/layout.h"

// Nothing for a layout with a level of its own or without a version byte,
// and for a version byte no rule covers. A -complevel in the footer wins;
// else versions 1.4 to 1.6 play at 1, and 1.7 to 1.9 at 2, or at the
// level of the game that the footer's IWAD is: 3 for DOOM and The
// Ultimate DOOM, 4 for Final DOOM. iwad: the word after -iwad, a path or
// a bare name, in any letter case.
std::optional<int> dos_complevel(const header_layout& layout, std::string_view header,
                                 std::optional<int> footer_level, const std::optional<std::string>& iwad);
