/*
 * Turns a demo's footer into report lines, and picks files and options out of a command line. For
 * the report, each footer text is cut into cleaned lines, which are joined or reduced to the first
 * before they get their labels. The command-line functions split the text into words first and
 * then search those, so quoting is settled before an option is matched. No state is kept between
 * calls.
 */
#include "report/footer_report.h"

#include <utility>
#include <vector>

namespace {

// The lines of a text as the report shows them: up to the first NUL, line
// ends dropped, each line trimmed of blanks, empty lines left out, every
// byte outside 32 to 126 a '?'.
std::vector<std::string> shown_lines(std::string_view text)
{
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    std::string line;
    auto keep = [&lines](std::string& l) {
        const std::size_t first = l.find_first_not_of(' ');
        // A line of blanks alone has no such position and is dropped. A tab is not a blank here:
        // it stays and becomes '?'.
        if (first != std::string::npos) {
            const std::size_t last = l.find_last_not_of(' ');
            std::string shown = l.substr(first, last - first + 1);
            for (char& c : shown) {
                const auto u = static_cast<unsigned char>(c);
                if (u < 32 || u > 126)
                    c = '?';
            }
            lines.push_back(shown);
        }
        l.clear();
    };
    for (char c : text) {
        if (c == '\n')
            keep(line);
        else if (c != '\r')
            line.push_back(c);
    }
    // The last line may have no line end, so it is still waiting here.
    keep(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines, std::size_t from = 0)
{
    std::string text;
    for (std::size_t i = from; i < lines.size(); i++) {
        if (!text.empty())
            text += ' ';
        text += lines[i];
    }
    return text;
}

void add_line(std::string& report, const char* label, const std::string& text)
{
    if (!text.empty())
        report += std::string(label) + text + "\n";
}

}  // namespace

footer_values footer_values_of(const footer& f)
{
    footer_values v;
    v.bytes = f.size;
    // Only the size is filled in for this kind; the empty texts then get no line in the report.
    if (f.kind == footer_kind::unknown)
        return v;
    v.source_port = joined(shown_lines(f.portname));
    v.command_line = joined(shown_lines(f.cmdline));
    const std::vector<std::string> features = shown_lines(f.features);
    if (!features.empty())
        v.features = features.front();
    return v;
}

std::string footer_report(const footer& f)
{
    const footer_values v = footer_values_of(f);
    std::string report = "Footer        : " + std::to_string(v.bytes) + " bytes\n";
    add_line(report, "Source port   : ", v.source_port);
    add_line(report, "Command line  : ", v.command_line);
    add_line(report, "Features      : ", v.features);
    return report;
}

namespace {

// The words of a command line: runs of bytes between blanks, a pair of
// double quotes keeping its blanks and dropped.
std::vector<std::string> words_of(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // Set at the quote itself, so that "" still makes a word, an empty one. An unclosed
            // quote keeps blanks to the end of the line.
            in_word = true;
        } else if (c == ' ' && !quoted) {
            if (in_word)
                words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is cleared before reuse.
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(std::move(word));
    return words;
}

bool is_option(const std::string& word)
{
    return !word.empty() && word[0] == '-';
}

// Engines take their options in any letter case.
bool is_word(const std::string& word, std::string_view option)
{
    if (word.size() != option.size())
        return false;
    for (std::size_t i = 0; i < word.size(); i++) {
        // Only the word is lowered; option must be given in lower case.
        const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
        if (c != option[i])
            return false;
    }
    return true;
}

}  // namespace

named_files files_of(std::string_view command_line)
{
    named_files named;
    const std::vector<std::string> words = words_of(command_line);
    for (std::size_t i = 0; i < words.size(); i++) {
        // The first -iwad with a value wins; one followed by another option is passed over.
        if (is_word(words[i], "-iwad") && !named.iwad && i + 1 < words.size() && !is_option(words[i + 1])) {
            named.iwad = words[i + 1];
        } else if (is_word(words[i], "-file")) {
            // Moves i to the last file taken. With "-file a.wad b.wad -iwad c.wad" it stops at 2,
            // and the outer loop goes on at -iwad.
            for (; i + 1 < words.size() && !is_option(words[i + 1]); i++)
                named.files.push_back(words[i + 1]);
        }
    }
    return named;
}

option_found option_in(std::string_view command_line, std::string_view option)
{
    option_found found;
    const std::vector<std::string> words = words_of(command_line);
    for (std::size_t i = 0; i < words.size() && !found.present; i++) {
        if (!is_word(words[i], option))
            continue;
        found.present = true;
        // The search ends at the first match, even without a value. A value such as -1 counts as
        // an option and is not taken.
        if (i + 1 < words.size() && !is_option(words[i + 1]))
            found.value = words[i + 1];
    }
    return found;
}
