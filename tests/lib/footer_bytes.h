// The footers engines write after a demo's end marker, byte by byte: a
// small PWAD, or lines of text. Plain C++, like the demo bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testlib {

// A little-endian 32-bit value, as a PWAD holds its numbers (taken
// modulo 2^32).
std::string le32(std::int64_t v);

// One 16-byte directory entry: offset, size, name padded with NUL bytes.
std::string pwad_entry(std::int64_t offset, std::int64_t size, const std::string& name);

struct lump_spec {
    std::string name;
    std::string data;
};

// A PWAD: its header, the lumps' data one after another, the directory.
std::string pwad(const std::vector<lump_spec>& lumps);

// The footer dsda-doom 0.25.6 wrote on a recording of Freedoom's MAP01:
// three lumps, with line ends between them; 190 bytes.
extern const std::string dsda_footer;

// The footer woof 10.5.1 wrote on the same recording; 70 bytes.
extern const std::string woof_footer;

}  // namespace testlib
