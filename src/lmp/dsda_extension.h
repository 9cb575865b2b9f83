// The extension that dsda-doom writes before a demo header, and the action
// byte that follows each input in the records after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lmp/layout.h"

// The extension: byte 0 255, a signature, its version 1 to 3, then the
// offset of the end marker and the count of tic records, each 4 bytes
// big-endian, then a byte of flags in versions 2 and 3 and a UDMF version
// in 3. Tic records of varying length follow the demo header after it.
struct dsda_extension {
    int version;
    int size;                // 16, 17 or 18: where the demo header starts
    std::int64_t marker_at;
    std::int64_t count;
};
constexpr int largest_extension = 18;

// The bytes every extension begins with: byte 0, the signature, the
// version, the end marker's offset and the count; the bytes after them
// (flags, UDMF version) are the version's own.
constexpr int extension_fixed_bytes = 16;
// The size of an extension of a version, 1 to 3.
constexpr int extension_size(int version)
{
    return 15 + version;
}
// The first extension_fixed_bytes of an extension of a version, with the
// end marker's offset and the count 0.
std::string extension_start(int version);

// The extension that bytes begin with, if they do.
std::optional<dsda_extension> read_extension(std::string_view bytes);
// Rewrite the end marker's offset and the count of an extension at the
// start of bytes.
void rewrite_extension(std::string& bytes, std::int64_t marker_at, std::int64_t count);

// A layout standing after an extension of size bytes: every offset counts
// from the start of the file, -ver may not change it, and each input is
// followed by an action byte.
header_layout after_extension(const header_layout& layout, const dsda_extension& e);

// The bits of an action byte. Save and load each ask for one byte more
// after the action byte (the slot), more_bytes for two more, in that
// order: the save slot, the load slot, then the two.
namespace dsda_action {
constexpr int jump = 0x01;
constexpr int save = 0x02;
constexpr int load = 0x04;
constexpr int god = 0x08;
constexpr int noclip = 0x10;
constexpr int more_bytes = 0x20;
// The bits that ask for bytes after the action byte.
constexpr int asking = save | load | more_bytes;
}  // namespace dsda_action

// The bytes an action byte asks for after itself.
constexpr int action_extra(unsigned char action)
{
    return ((action & dsda_action::save) ? 1 : 0) + ((action & dsda_action::load) ? 1 : 0) +
           ((action & dsda_action::more_bytes) ? 2 : 0);
}
// The most bytes an action byte and what it asks for take.
constexpr int largest_action = 1 + 4;
