// Demo files byte by byte: the two header layouts, tics, the end marker and
// whole demos. Plain C++ with no test framework, so that any test program
// (GoogleTest suites, fuzz targets, host tests) can build its demos here.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace testlib {

// The byte after the last tic.
inline constexpr char end_marker = '\x80';

// The 13-byte header (versions 1.4 to 1.9), field by field in file order.
// Fields are bytes: values are taken modulo 256.
struct header13 {
    int version = 109, skill = 2, episode = 1, map = 1, mode = 0,
        respawn = 0, fast = 0, nomonsters = 0, viewer = 0;
    std::array<int, 4> players = {1, 0, 0, 0};   // presence flags, Green to Red
};

// The 7-byte header of the oldest demos.
struct header7 {
    int skill = 2, episode = 1, map = 1;
    std::array<int, 4> players = {1, 0, 0, 0};
};

std::string bytes_of(const header13& h);   // 13 bytes
std::string bytes_of(const header7& h);    // 7 bytes
// Any bytes by value, such as a header cut short: bytes({3, 1, 1, 1, 0}).
std::string bytes(std::initializer_list<int> values);

// The players whose flag is exactly 1; each gives a tic tic_size bytes.
int present(const header13& h);
int present(const header7& h);

// count tics of tic_bytes bytes each; the byte values follow a simple
// deterministic pattern from seed and are never 128, unless last_byte_128,
// when every tic's last byte is 128.
std::string tics(int count, int tic_bytes, int seed = 1, bool last_byte_128 = false);

// n zero bytes: what idle tics and the completion of a partial tic hold.
std::string zeros(std::size_t n);

// Header, count tics of tic_size bytes (4, or 6 for Heretic) per present
// player, end marker.
std::string demo(const header13& h, int count, int tic_size = 4);
std::string demo(const header7& h, int count, int tic_size = 4);

// Tics first to last (numbered from 1) of the tics that start at offset
// in bytes; empty when last < first.
std::string tic_range(const std::string& bytes, std::size_t offset, int tic_bytes, int first, int last);

// The first 7 bytes of bytes read as an old header.
header7 header7_of(const std::string& bytes);

// What conversion makes of an old header: the given version byte, the old
// skill, episode and map, no play mode and no start flags, the first
// present player (Green when none is) as recording player, the same flags.
header13 converted(const header7& old, int version);

}  // namespace testlib
