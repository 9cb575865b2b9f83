// Demo files byte by byte: the two header layouts, tics, the end marker and
// whole demos. Plain C++ with no test framework, so that any test program
// (GoogleTest suites, fuzz targets, host tests) can build its demos here.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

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

// The headers of byte 0 = 200 and up, byte by byte. The four layouts:
//   boom200  301 bytes: 0 version, 1-6 signature, 7 compatibility flag,
//            8-12 skill, episode, map, play mode, recording player,
//            19-21 -respawn -fast -nomonsters, 269-272 presence
//   boom     109 bytes (201, 202, 203 MBF, 210 to 214): as boom200, the
//            presence at 77-80
//   lxdoom   108 bytes (203 with the Boom signature): boom without byte 7,
//            so 7-11 the five fields, 18-20 the flags, 76-79 presence
//   mbf21    65 + c bytes (221): 7-11 the five fields, 15-17 the flags,
//            32 the option count c, 33+c to 36+c presence
// Every byte that the layout gives no field (options, reserved player
// bytes) holds a fixed pattern that is never 0, 1 or 128, so that a read
// at the wrong offset shows.
enum class layout { boom200, boom, lxdoom, mbf21 };

inline const std::string boom_signature("\x1d" "Boom" "\xe6", 6);
inline const std::string mbf_signature("\x1d" "MBF" "\xe6\x00", 6);

struct header_boom {
    layout kind = layout::boom;
    int version = 202;
    std::string signature = boom_signature;   // bytes 1 to 6, as many bytes as given
    int compatibility = 0;                    // byte 7 of boom200 and boom
    int skill = 2, episode = 1, map = 1, mode = 0, viewer = 0;
    int respawn = 0, fast = 0, nomonsters = 0;
    int options = 25;                         // mbf21: byte 32, c
    std::array<int, 4> players = {1, 0, 0, 0};
};

// The headers the engines write, with header_boom's defaults otherwise.
header_boom boom_header(int version);        // 200 to 202: boom200 or boom, Boom signature
header_boom mbf_header(int version);         // 203, 210 to 214: boom, MBF signature
header_boom lxdoom_header();                 // 203, Boom signature, lxdoom
header_boom mbf21_header(int options = 25);  // 221, MBF signature, mbf21

std::string bytes_of(const header_boom& h);
int present(const header_boom& h);
// Offsets of the layout: its size, the recording player, the first
// presence byte, the skill (the first of the five fields).
int header_size(const header_boom& h);
int viewer_offset(const header_boom& h);
int presence_offset(const header_boom& h);
int skill_offset(const header_boom& h);

// Header, count tics of input bytes (4 or 5; 6 or 7 for Heretic) per
// present player, end marker.
std::string demo(const header_boom& h, int count, int input);
// Any header bytes, count tics of record bytes each, end marker.
std::string demo_of(const std::string& header, int record, int count);

// The DSDA extension that may come first (byte 0 = 255): signature, its
// version v, the end marker's offset and the tic count (both big-endian),
// then a flags byte for v 2 and 3 and a UDMF byte for v 3 alone.
inline const std::string dsda_signature("\x1d" "DSDA" "\xe6", 6);

struct dsda_extension {
    int version = 2;
    std::string signature = dsda_signature;
    long long end_offset = 0;   // taken modulo 2^32
    long long count = 0;        // taken modulo 2^32
    int flags = 0, udmf = 0;
};

std::string bytes_of(const dsda_extension& e);
int extension_size(int version);   // 16, 17 or 18 for v 1, 2, 3
std::string be32(long long v);

// One player's part of a DSDA tic record: input bytes of a pattern from
// seed (never 128 unless input_128, when the first is), the action byte
// and the bytes it calls for: one for 0x02, one for 0x04, two for 0x20.
std::string dsda_input(int input, int action, int seed, bool input_128 = false);
// The idle record: for each of players, input zeros and action 0.
std::string dsda_idle(int players, int input);
// count records of players, the actions taken in turn from actions
// (record r, player p: actions[(r * players + p) % size]).
std::string dsda_records(int count, int players, int input, const std::vector<int>& actions, int seed = 1);

// A whole DSDA demo: the extension of version v whose stored offset and
// count fit records (count of them) behind inner, then the end marker
// and after. The stored values are the real ones plus offset_shift and
// count_shift.
std::string dsda_demo(int version, const std::string& inner, const std::string& records, int count,
                      const std::string& after = "", long long offset_shift = 0, long long count_shift = 0);

}  // namespace testlib
