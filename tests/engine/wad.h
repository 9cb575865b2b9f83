// Reading one lump out of a WAD file: a 12-byte header ("IWAD" or "PWAD",
// the number of lumps, the offset of the directory), then the directory of
// 16-byte entries (offset, size, name of 8 bytes padded with zeros), all
// numbers 32-bit little-endian.
#pragma once

#include <string>

namespace wad {

// The bytes of the first lump named name (at most 8 characters) in the WAD
// at path. False when the WAD holds no such lump; throws std::runtime_error
// when the file cannot be read or is no WAD.
bool read_lump(const std::string& path, const std::string& name, std::string& bytes);

}  // namespace wad
