// The footer after a demo's end marker: finding it and reporting it.
#include "lmp/footer.h"

#include "lmp/format.h"

#include <vector>

namespace {

constexpr std::int64_t pwad_header_size = 12;
constexpr std::int64_t entry_size = 16;

unsigned char byte_at(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// A signed 32-bit little-endian number; the caller has checked the bounds.
std::int64_t int32_at(std::string_view bytes, std::size_t at)
{
    const std::uint32_t u = static_cast<std::uint32_t>(byte_at(bytes, at)) |
                            static_cast<std::uint32_t>(byte_at(bytes, at + 1)) << 8 |
                            static_cast<std::uint32_t>(byte_at(bytes, at + 2)) << 16 |
                            static_cast<std::uint32_t>(byte_at(bytes, at + 3)) << 24;
    return u < 0x80000000u ? static_cast<std::int64_t>(u) : static_cast<std::int64_t>(u) - 0x100000000;
}

// One directory entry of a PWAD footer.
struct lump {
    std::int64_t offset;
    std::int64_t size;
    std::string_view name;  // up to the first NUL of its 8 bytes
};

lump entry_at(std::string_view footer, std::int64_t at)
{
    const auto i = static_cast<std::size_t>(at);
    std::string_view name = footer.substr(i + 8, 8);
    name = name.substr(0, name.find('\0'));
    return {int32_at(footer, i), int32_at(footer, i + 4), name};
}

bool text_byte(unsigned char c)
{
    return c == '\t' || c == '\r' || c == '\n' || (c >= 32 && c <= 126);
}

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

// The data of the first lump named name; empty when there is none.
std::string_view lump_data(std::string_view footer, std::string_view name)
{
    const std::int64_t count = int32_at(footer, 4);
    const std::int64_t directory = int32_at(footer, 8);
    const auto size = static_cast<std::int64_t>(footer.size());
    for (std::int64_t i = 0; i < count; i++) {
        const std::int64_t at = directory + i * entry_size;
        if (at < 0 || at + entry_size > size)
            break;
        const lump l = entry_at(footer, at);
        if (l.name != name)
            continue;
        if (l.offset < 0 || l.size < 0 || l.offset + l.size > size)
            return {};
        return footer.substr(static_cast<std::size_t>(l.offset), static_cast<std::size_t>(l.size));
    }
    return {};
}

}  // namespace

std::int64_t footer_tail_offset(std::int64_t file_size, int header_size)
{
    const std::int64_t from = file_size - footer_tail_size;
    return from > header_size ? from : header_size;
}

bool is_pwad_footer(std::string_view bytes)
{
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (size < pwad_header_size || bytes.substr(0, 4) != "PWAD")
        return false;
    const std::int64_t count = int32_at(bytes, 4);
    const std::int64_t directory = int32_at(bytes, 8);
    if (count < 1 || directory < pwad_header_size || directory + entry_size * count != size)
        return false;
    for (std::int64_t i = 0; i < count; i++) {
        const lump l = entry_at(bytes, directory + i * entry_size);
        if (l.offset < 0 || l.size < 0 || l.offset + l.size > directory)
            return false;
    }
    return true;
}

bool is_text_footer(std::string_view bytes)
{
    if (bytes.empty() || bytes.back() != '\n' || bytes.find("-iwad") == std::string_view::npos)
        return false;
    for (char c : bytes)
        if (!text_byte(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::optional<footer_place> find_footer(std::string_view tail, std::int64_t tail_offset,
                                        int header_size, int step, std::int64_t file_size)
{
    if (step <= 0 || header_size < 0 || tail_offset < 0 ||
        tail_offset + static_cast<std::int64_t>(tail.size()) != file_size)
        return std::nullopt;

    // The first candidate: a record start in the tail, with at most
    // max_footer_size bytes after it.
    std::int64_t low = file_size - footer_tail_size;
    if (low < tail_offset)
        low = tail_offset;
    std::int64_t m = header_size;
    if (low > m)
        m += (low - m + step - 1) / step * step;

    // A text footer holds no byte 128, so it can only follow the last one.
    const std::size_t last_end = tail.rfind(static_cast<char>(end_marker));

    for (; m <= file_size - 2; m += step) {
        const auto at = static_cast<std::size_t>(m - tail_offset);
        if (byte_at(tail, at) != end_marker)
            continue;
        const std::string_view rest = tail.substr(at + 1);
        const auto size = static_cast<std::int64_t>(rest.size());
        if (is_pwad_footer(rest))
            return footer_place{m, footer_kind::pwad, m + 1, size};
        if (at == last_end && is_text_footer(rest))
            return footer_place{m, footer_kind::text, m + 1, size};
    }
    return std::nullopt;
}

std::string footer_report(std::string_view footer, footer_kind kind)
{
    std::string report = "Footer        : " + std::to_string(footer.size()) + " bytes\n";
    if (kind == footer_kind::pwad) {
        if (footer.size() < static_cast<std::size_t>(pwad_header_size))
            return report;
        add_line(report, "Source port   : ", joined(shown_lines(lump_data(footer, "PORTNAME"))));
        add_line(report, "Command line  : ", joined(shown_lines(lump_data(footer, "CMDLINE"))));
        const std::vector<std::string> features = shown_lines(lump_data(footer, "FEATURES"));
        if (!features.empty())
            add_line(report, "Features      : ", features.front());
    } else {
        const std::vector<std::string> lines = shown_lines(footer);
        if (!lines.empty()) {
            add_line(report, "Source port   : ", lines.front());
            add_line(report, "Command line  : ", joined(lines, 1));
        }
    }
    return report;
}
