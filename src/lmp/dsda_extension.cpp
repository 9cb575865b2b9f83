// The DSDA extension before a demo header.
#include "lmp/dsda_extension.h"

namespace {

// Recognises the extension in front of a demo header, builds a new one and patches its two
// numbers, and shifts a header layout past it. read_extension yields the size that after_extension
// adds to the layout's offsets. For writing, extension_start comes first with zeroes, and
// rewrite_extension fills them in later. The literal is split because D is a hex digit and would
// otherwise join the \x1d escape.
constexpr std::string_view dsda_signature("\x1d" "DSDA\xe6", 6);
constexpr int dsda_first = 255;
constexpr int dsda_version_at = 7;
constexpr int dsda_marker_at = 8;
constexpr int dsda_count_at = 12;

int byte_at(std::string_view bytes, int at)
{
    // Where char is signed, 0xff would read as -1 and never equal dsda_first.
    return static_cast<unsigned char>(bytes[static_cast<std::size_t>(at)]);
}

std::int64_t big_endian_at(std::string_view bytes, int at)
{
    std::int64_t n = 0;
    for (int i = 0; i < 4; i++)
        n = n << 8 | byte_at(bytes, at + i);
    return n;
}

void put_big_endian(std::string& bytes, int at, std::int64_t n)
{
    // Goes from the last byte back: 258 puts 2 at at + 3 and 1 at at + 2. Bits above the 32nd are
    // dropped.
    for (int i = 3; i >= 0; i--, n >>= 8)
        bytes[static_cast<std::size_t>(at + i)] = static_cast<char>(n & 0xff);
}

}  // namespace

std::optional<dsda_extension> read_extension(std::string_view bytes)
{
    // The size test must come first, as byte_at checks no bounds.
    if (bytes.size() <= static_cast<std::size_t>(dsda_version_at) || byte_at(bytes, 0) != dsda_first ||
        bytes.substr(signature_at, dsda_signature.size()) != dsda_signature)
        return std::nullopt;
    const int version = byte_at(bytes, dsda_version_at);
    if (version < 1 || version > 3)
        return std::nullopt;
    // Version 2 adds a byte of flags, version 3 a UDMF version. A file that
    // ends before the counts is too short for any header after them.
    dsda_extension e{version, extension_size(version), 0, 0};
    if (bytes.size() >= static_cast<std::size_t>(dsda_count_at + 4)) {
        e.marker_at = big_endian_at(bytes, dsda_marker_at);
        e.count = big_endian_at(bytes, dsda_count_at);
    }
    return e;
}

std::string extension_start(int version)
{
    std::string bytes(extension_fixed_bytes, '\0');
    bytes[0] = static_cast<char>(dsda_first);
    bytes.replace(signature_at, dsda_signature.size(), dsda_signature);
    bytes[dsda_version_at] = static_cast<char>(version);
    return bytes;
}

void rewrite_extension(std::string& bytes, std::int64_t marker_at, std::int64_t count)
{
    // The string must already hold the 16 fixed bytes; nothing is grown here.
    put_big_endian(bytes, dsda_marker_at, marker_at);
    put_big_endian(bytes, dsda_count_at, count);
}

header_layout after_extension(const header_layout& layout, const dsda_extension& e)
{
    header_layout moved = layout;
    const auto move = [&](int& at) {
        // A negative offset marks an absent field and must stay negative. With a size of 17,
        // offset 1 becomes 18.
        if (at >= 0)
            at += e.size;
    };
    for (int& at : moved.at)
        move(at);
    moved.length.size += e.size;
    move(moved.length.count_at);
    moved.length.options_at += e.size;
    move(moved.complevel.compat_at);
    move(moved.longer_inputs.at);
    moved.version.editable = false;
    moved.version.converts = false;
    moved.extension = e.version;
    moved.input.actions = true;
    return moved;
}
