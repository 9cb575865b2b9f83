// Rules for the names of demos: the default extension, the name shown to
// the user, and which names a pattern matches. The same on every host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a name as typed already names, where that decides its extension.
enum class typed_name {
    nothing,       // no file (a folder counts as none)
    regular_file,  // a file on disk, or a link to one
    other_file,    // a device or a FIFO
};

// The name with ".lmp" added when its last component (from last_at on)
// holds no '.'. Where only a folder part holds one, a regular file of
// exactly that name keeps it as typed; a device or FIFO always does.
// Nothing when the result is longer than max_length bytes.
std::optional<std::string> process_ext(std::string_view name, std::size_t last_at, typed_name as_typed,
                                       std::size_t max_length);

// True when the name's last component (from last_at on) holds no '.', so
// that what the name already names decides its extension.
bool needs_ext(std::string_view name, std::size_t last_at);

// A name as text output shows it: every control byte (0 to 31, 127) a
// '?', so that no name can send a terminal its escapes.
std::string printable(std::string_view name);

// True when the name ends in ".lmp", in any letter case.
bool has_lmp_ending(std::string_view name);

// The name shown for a found file: letters A to Z lowered, every other
// byte kept.
std::string all_lower(std::string_view name);

// True when the pattern holds '*' or '?'.
bool has_wildcards(std::string_view pattern);

// '*' matches any run of characters, '?' one character, letter case
// ignored; as on a DOS prompt, a final ".*" also matches a name without a
// dot. Names that begin with '.' match only a pattern that does.
bool name_matches(std::string_view pattern, std::string_view name);

// Names sorted by byte order, as std::sort sorts them, in less time: a
// folder of thousands of demos is sorted on every run.
void sort_by_bytes(std::vector<std::string>& names);

// The entries of a folder that the last component of a pattern picks,
// sorted by byte order. A pattern without wildcards picks the entry of
// exactly its name when there is one, and only otherwise every entry that
// differs from it in letter case alone.
std::vector<std::string> pick_matches(std::string_view pattern, std::vector<std::string> entries);
