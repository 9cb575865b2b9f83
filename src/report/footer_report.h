// The report lines of a demo's footer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lmp/footer.h"

// What the report says of a footer: its length, then what it names as far
// as it holds a text that is not blank for each; an empty text has no
// line. Every byte of the texts is 32 to 126. A footer of no known kind
// has its length alone.
struct footer_values {
    std::int64_t bytes = 0;
    std::string source_port;
    std::string command_line;
    std::string features;
};
footer_values footer_values_of(const footer& f);

// Its lines, every one ending in a line end.
std::string footer_report(const footer& f);

// The files a command line names: the word after -iwad, and the words
// after -file up to the next option. Words are separated by blanks; double
// quotes keep blanks in a word and are dropped.
struct named_files {
    std::optional<std::string> iwad;
    std::vector<std::string> files;
};
named_files files_of(std::string_view command_line);

// An option of a command line (letter case ignored): whether it stands
// there, and the word after its first mention when that is no option.
struct option_found {
    bool present = false;
    std::optional<std::string> value;
};
option_found option_in(std::string_view command_line, std::string_view option);
