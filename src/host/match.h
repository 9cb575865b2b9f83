// Matching a found name against the last component of a pattern, the
// same on every host.
#pragma once

#include <string>

// '*' matches any run of characters, '?' one character, letter case
// ignored; as on a DOS prompt, a final ".*" also matches a name without
// a dot.
bool name_matches(const std::string& pattern, const std::string& name);
