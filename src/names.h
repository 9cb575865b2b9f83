// Rules for the names of demos: the default extension, the name shown to
// the user, and which names a pattern matches. The same on every host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The name argument with ".lmp" added when it holds no '.'; nothing when
// the result is longer than max_length bytes.
std::optional<std::string> process_ext(std::string_view name, std::size_t max_length);

// The name shown for a found file: letters A to Z lowered, every other
// byte kept.
std::string all_lower(std::string_view name);

// True when the pattern holds '*' or '?'.
bool has_wildcards(std::string_view pattern);

// '*' matches any run of characters, '?' one character, letter case
// ignored; as on a DOS prompt, a final ".*" also matches a name without a
// dot. Names that begin with '.' match only a pattern that does.
bool name_matches(std::string_view pattern, std::string_view name);

// The entries of a folder that the last component of a pattern picks,
// sorted by byte order. A pattern without wildcards picks the entry of
// exactly its name when there is one, and only otherwise every entry that
// differs from it in letter case alone.
std::vector<std::string> pick_matches(std::string_view pattern, std::vector<std::string> entries);
