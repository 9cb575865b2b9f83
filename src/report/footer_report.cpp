#include "report/footer_report.h"

#include <vector>

namespace {

// The lines of a text as the report shows them: up to the first NUL, line
// ends dropped, each line trimmed of blanks, empty lines left out, every
// byte outside 32 to 126 a '?'.
std::vector<std::string> shown_lines(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    std::string line;
    auto keep = [&lines](std::string& l) {
        const std::size_t first = l.find_first_not_of(' ');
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

std::string footer_report(const footer& f)
{
    std::string report = "Footer        : " + std::to_string(f.bytes.size()) + " bytes\n";
    add_line(report, "Source port   : ", joined(shown_lines(f.portname)));
    add_line(report, "Command line  : ", joined(shown_lines(f.cmdline)));
    const std::vector<std::string> features = shown_lines(f.features);
    if (!features.empty())
        add_line(report, "Features      : ", features.front());
    return report;
}
