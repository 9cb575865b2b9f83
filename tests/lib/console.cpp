/*
 * Builds the console text the tests expect and the helper strings their failure messages show.
 * Each function works only from its arguments and the header's constants and returns a new string,
 * so calls need no order. The job-line builders stop after a trailing space, where one of the
 * header's done strings can be appended, while the summary, error and report builders end in a
 * newline themselves.
 */
#include "lib/console.h"

#include <cstring>

namespace testlib {

std::string progress(const std::string& in, const std::string& out, const std::string& texts)
{
    return std::string(1, square) + " \"" + in + "\" " + guillemet + " \"" + out + "\" : " + texts + " ";
}

std::string converting(const std::string& in, const std::string& out, int digit)
{
    return "Converting \"" + in + "\" " + guillemet + " \"" + out + "\" v1." + std::to_string(digit) + " ";
}

std::string edit_line(const std::string& name, const std::string& rest)
{
    return std::string(1, square) + " " + name + " : " + rest;
}

std::string summary(int processed, int skipped)
{
    return "     " + std::to_string(processed) + " file(s) processed, " + std::to_string(skipped) +
           " file(s) skipped.\n";
}

std::string write_error(int error)
{
    return write_error_start + std::strerror(error) + "\n";
}

// The quotes go in even for an empty argument, so s is empty only before the first one and the
// separator test holds: an empty string followed by b gives '' 'b'.
std::string joined(const std::vector<std::string>& args)
{
    std::string s;
    for (const std::string& a : args)
        s += (s.empty() ? "'" : " '") + a + "'";
    return s;
}

// Blank lines are kept but a final newline opens no further line: "a\n\nb" gives a, an empty line
// and b, "a\n" gives only a, and an empty text gives none.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

bool ends_with(const std::string& s, const std::string& end)
{
    // The size test comes first because the unsigned subtraction would wrap when end is the longer
    // string.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string first_difference(const std::string& got, const std::string& want)
{
    if (got == want)
        return "";
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        i++;
    // The cast prints byte 254 as 254 and not as a negative number where char is signed. When one
    // string is a prefix of the other, the shorter reads "end": got "ab", want "abc" differ at
    // offset 2, end where 99 was due.
    auto at = [&](const std::string& s) {
        return i < s.size() ? std::to_string(static_cast<unsigned char>(s[i])) : std::string("end");
    };
    return "got " + std::to_string(got.size()) + " bytes, want " + std::to_string(want.size()) +
           "; first difference at offset " + std::to_string(i) + ": " + at(got) + " where " + at(want) +
           " was due";
}

std::string report13(const std::string& name, const std::string& play_mode, const std::string& active,
                     const std::string& tics_line, const std::string& duration)
{
    return "LMP file      : " + name + "\n"
           "LMP Version   : 1.9\n"
           "Skill Level   : 3, Hurt me plenty\n"
           "Episode       : 1, Hell on Earth / Knee-Deep in the Dead\n"
           "Map           : 1, Entryway / Hangar\n"
           "Play Mode     : " + play_mode + "\n"
           "-respawn      : No\n"
           "-fast         : No\n"
           "-nomonsters   : No\n"
           "Recorded by   : Green\n"
           "Active Player : " + active + "\n"
           "Game Tics     : " + tics_line + "\n"
           "Duration      : " + duration + "\n";
}

}  // namespace testlib
