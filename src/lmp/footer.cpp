// The footer after a demo's end marker: finding it and reporting it.
#include "lmp/footer.h"

#include <algorithm>

#include "lmp/layout.h"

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

// A PWAD footer and the first lump of each name it reports, its directory
// walked once; nothing when bytes are no PWAD whose directory lies within
// them and whose lumps all lie before it. Bytes after the directory (a
// note appended later) are the footer's too: the engines read the PWAD by
// its directory and never look past it.
std::optional<footer> read_pwad(std::string_view bytes)
{
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (size < pwad_header_size || bytes.substr(0, 4) != "PWAD")
        return std::nullopt;
    const std::int64_t count = int32_at(bytes, 4);
    const std::int64_t directory = int32_at(bytes, 8);
    if (count < 1 || directory < pwad_header_size || count > size / entry_size ||
        directory + entry_size * count > size)
        return std::nullopt;
    footer f;
    bool port = false, cmdline = false, features = false;
    for (std::int64_t i = 0; i < count; i++) {
        const lump l = entry_at(bytes, directory + i * entry_size);
        if (l.offset < 0 || l.size < 0 || l.offset + l.size > directory)
            return std::nullopt;
        const auto take = [&](const char* name, bool& taken, std::string& text) {
            if (!taken && l.name == name) {
                taken = true;
                text = bytes.substr(static_cast<std::size_t>(l.offset), static_cast<std::size_t>(l.size));
            }
        };
        take("PORTNAME", port, f.portname);
        take("CMDLINE", cmdline, f.cmdline);
        take("FEATURES", features, f.features);
        f.has_features = features;
    }
    f.bytes = std::string(bytes);
    f.size = size;
    return f;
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

// A text's first line that is not blank, and the lines after it.
void read_lines(std::string_view text, footer& into)
{
    text = text.substr(0, text.find('\0'));
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = text.find('\n', at);
        if (next == std::string_view::npos)
            next = text.size();
        const std::string_view line = text.substr(at, next - at);
        if (line.find_first_not_of(" \r") != std::string_view::npos) {
            into.portname = std::string(line);
            into.cmdline = std::string(text.substr(std::min(next + 1, text.size())));
            return;
        }
        at = next + 1;
    }
}

}  // namespace

std::optional<footer> footer_of(std::string_view bytes)
{
    if (bytes.size() > static_cast<std::size_t>(max_footer_size))
        return std::nullopt;
    if (std::optional<footer> f = read_pwad(bytes))
        return f;
    if (is_text_footer(bytes))
        return read_footer(std::string(bytes), footer_kind::text);
    return std::nullopt;
}

footer read_footer(std::string bytes, footer_kind kind)
{
    footer f;
    if (kind == footer_kind::pwad) {
        if (std::optional<footer> whole = read_pwad(bytes))
            f = std::move(*whole);
    } else {
        read_lines(bytes, f);
    }
    f.kind = kind;
    f.bytes = std::move(bytes);
    f.size = static_cast<std::int64_t>(f.bytes.size());
    return f;
}

footer footer_after(std::string bytes, std::int64_t size)
{
    if (static_cast<std::int64_t>(bytes.size()) == size) {
        if (std::optional<footer> f = footer_of(bytes))
            return std::move(*f);
    }
    footer unknown;
    unknown.kind = footer_kind::unknown;
    unknown.bytes = std::move(bytes);
    unknown.size = size;
    return unknown;
}
