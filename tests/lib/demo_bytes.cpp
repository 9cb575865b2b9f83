/*
 * Builds demo files in memory from header structures, with tic data that is a fixed function of
 * the arguments, so equal calls give equal bytes. A header is turned into bytes, the tic records
 * follow, and the end marker closes them. In plain demos the record length is the bytes per player
 * times the players marked present, so a header's flags also set the size of the data. Demos with
 * an extension put it before the inner header and use records of varying length instead.
 */
#include "lib/demo_bytes.h"

namespace testlib {

namespace {

char byte(int value)
{
    return static_cast<char>(static_cast<unsigned char>(value));
}

// Only the value 1 counts as present; a flag of 2 or a filler byte adds no player and so no tic
// data.
template <typename Header>
int count_present(const Header& h)
{
    int n = 0;
    for (int p : h.players)
        n += p == 1;
    return n;
}

}  // namespace

std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += byte(v);
    return s;
}

std::string bytes_of(const header13& h)
{
    return bytes({h.version, h.skill, h.episode, h.map, h.mode, h.respawn, h.fast, h.nomonsters,
                  h.viewer, h.players[0], h.players[1], h.players[2], h.players[3]});
}

std::string bytes_of(const header7& h)
{
    return bytes({h.skill, h.episode, h.map, h.players[0], h.players[1], h.players[2], h.players[3]});
}

int present(const header13& h)
{
    return count_present(h);
}

int present(const header7& h)
{
    return count_present(h);
}

// Neighbouring bytes and tics differ, so a shifted or dropped tic shows: with seed 1 the first tic
// starts 37, 66, 95 and the second starts at 48. A computed 128 becomes 127, which leaves 128 to
// the last byte of each tic, and there only on request.
std::string tics(int count, int tic_bytes, int seed, bool last_byte_128)
{
    std::string s;
    for (int t = 0; t < count; t++) {
        for (int i = 0; i < tic_bytes; i++) {
            int b = (seed * 37 + t * 11 + i * 29) & 0xFF;
            if (b == 128)
                b = 127;
            if (last_byte_128 && i == tic_bytes - 1)
                b = 128;
            s += byte(b);
        }
    }
    return s;
}

std::string zeros(std::size_t n)
{
    return std::string(n, '\0');
}

// tic_size is per player: two players, 4 bytes each and 3 tics give 13 + 24 + 1 = 38 bytes.
std::string demo(const header13& h, int count, int tic_size)
{
    return bytes_of(h) + tics(count, tic_size * present(h)) + end_marker;
}

std::string demo(const header7& h, int count, int tic_size)
{
    return bytes_of(h) + tics(count, tic_size * present(h)) + end_marker;
}

// Tics count from 1 and last is included: offset 13, 4-byte tics and the range 2 to 3 give the 8
// bytes from offset 17. An empty range gives an empty string.
std::string tic_range(const std::string& bytes, std::size_t offset, int tic_bytes, int first, int last)
{
    if (last < first)
        return "";
    return bytes.substr(offset + static_cast<std::size_t>((first - 1) * tic_bytes),
                        static_cast<std::size_t>((last - first + 1) * tic_bytes));
}

// Needs at least 7 bytes; at() throws on a shorter text.
header7 header7_of(const std::string& bytes)
{
    auto at = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes.at(i))); };
    header7 h;
    h.skill = at(0);
    h.episode = at(1);
    h.map = at(2);
    for (std::size_t p = 0; p < 4; p++)
        h.players[p] = at(3 + p);
    return h;
}

header13 converted(const header7& old, int version)
{
    header13 h;
    h.version = version;
    h.skill = old.skill;
    h.episode = old.episode;
    h.map = old.map;
    h.viewer = 0;
    // Counting down lets the lowest present player win: flags 0, 1, 0, 1 give viewer 1. With
    // nobody present the viewer stays 0.
    for (int p = 3; p >= 0; p--)
        if (old.players[static_cast<std::size_t>(p)] == 1)
            h.viewer = p;
    h.players = old.players;
    return h;
}

namespace {

// The byte of the pattern at offset i of a header: never 0, 1 or 128.
int filler(int i)
{
    int b = (i * 13 + 70) & 0xFF;
    // Offset 34 computes 0 and becomes 2, offset 162 computes 128 and becomes 130, so filler
    // cannot pass for a flag of 0 or 1.
    return b < 2 || b == 128 ? b + 2 : b;
}

}  // namespace

header_boom boom_header(int version)
{
    header_boom h;
    h.kind = version == 200 ? layout::boom200 : layout::boom;
    h.version = version;
    h.signature = boom_signature;
    return h;
}

header_boom mbf_header(int version)
{
    header_boom h;
    h.kind = layout::boom;
    h.version = version;
    h.signature = mbf_signature;
    return h;
}

header_boom lxdoom_header()
{
    header_boom h;
    h.kind = layout::lxdoom;
    h.version = 203;
    h.signature = boom_signature;
    return h;
}

header_boom mbf21_header(int options)
{
    header_boom h;
    h.kind = layout::mbf21;
    h.version = 221;
    h.signature = mbf_signature;
    h.options = options;
    return h;
}

int header_size(const header_boom& h)
{
    switch (h.kind) {
    case layout::boom200: return 301;
    case layout::boom: return 109;
    case layout::lxdoom: return 108;
    case layout::mbf21: return 65 + (h.options & 0xFF);
    }
    return 0;
}

int skill_offset(const header_boom& h)
{
    return h.kind == layout::lxdoom || h.kind == layout::mbf21 ? 7 : 8;
}

int viewer_offset(const header_boom& h)
{
    return skill_offset(h) + 4;
}

// The flags start 32 bytes before the end of the header in each layout, for example 109 - 32 = 77.
// In mbf21 the low byte of options moves both the flags and the end, so this must change together
// with header_size.
int presence_offset(const header_boom& h)
{
    switch (h.kind) {
    case layout::boom200: return 269;
    case layout::boom: return 77;
    case layout::lxdoom: return 76;
    case layout::mbf21: return 33 + (h.options & 0xFF);
    }
    return 0;
}

std::string bytes_of(const header_boom& h)
{
    const int size = header_size(h);
    std::string s;
    // The whole header is filled first and the known fields then overwrite it, so bytes that no
    // field sets keep the pattern. The writes are not bounds-checked: every offset must lie below
    // header_size.
    for (int i = 0; i < size; i++)
        s += byte(filler(i));
    auto put = [&s](int at, int value) { s[static_cast<std::size_t>(at)] = byte(value); };
    put(0, h.version);
    for (std::size_t i = 0; i < h.signature.size() && i < 6; i++)
        s[1 + i] = h.signature[i];
    const int k = skill_offset(h);
    // Where the skill is at 8, offset 7 holds the compatibility byte; in the other layouts 7 is
    // the skill itself.
    if (k == 8)
        put(7, h.compatibility);
    put(k, h.skill);
    put(k + 1, h.episode);
    put(k + 2, h.map);
    put(k + 3, h.mode);
    put(k + 4, h.viewer);
    const int flags = h.kind == layout::mbf21 ? 15 : h.kind == layout::lxdoom ? 18 : 19;
    put(flags, h.respawn);
    put(flags + 1, h.fast);
    put(flags + 2, h.nomonsters);
    if (h.kind == layout::mbf21)
        put(32, h.options);
    const int p = presence_offset(h);
    for (int i = 0; i < 4; i++)
        put(p + i, h.players[static_cast<std::size_t>(i)]);
    return s;
}

int present(const header_boom& h)
{
    return count_present(h);
}

std::string demo(const header_boom& h, int count, int input)
{
    return demo_of(bytes_of(h), input * present(h), count);
}

std::string demo_of(const std::string& header, int record, int count)
{
    return header + tics(count, record) + end_marker;
}

// Negative values wrap to two's complement: -1 gives four bytes of 255, and 300 gives 0, 0, 1, 44.
std::string be32(long long v)
{
    const auto u = static_cast<unsigned long long>(v) & 0xFFFFFFFFull;
    return bytes({static_cast<int>(u >> 24 & 0xFF), static_cast<int>(u >> 16 & 0xFF),
                  static_cast<int>(u >> 8 & 0xFF), static_cast<int>(u & 0xFF)});
}

// One lead byte, six of signature, one of version and two 4-byte numbers make 16; version 2 adds
// the flags byte and version 3 the udmf byte as well. It must agree with what bytes_of writes,
// since dsda_demo computes the marker's offset from it.
int extension_size(int version)
{
    return version == 1 ? 16 : version == 2 ? 17 : 18;
}

std::string bytes_of(const dsda_extension& e)
{
    std::string s = byte(255) + e.signature.substr(0, 6) + byte(e.version) + be32(e.end_offset) + be32(e.count);
    if (e.version == 2 || e.version == 3)
        s += byte(e.flags);
    if (e.version == 3)
        s += byte(e.udmf);
    return s;
}

std::string dsda_input(int input, int action, int seed, bool input_128)
{
    std::string s = tics(1, input, seed);
    if (input_128 && input > 0)
        s[0] = end_marker;
    s += byte(action);
    // Bits 0x02 and 0x04 each add one byte and 0x20 adds two, so action 0x26 is followed by four.
    // For a seed of 0 or more their values stay between 64 and 116, never 128.
    int extra = ((action & 0x02) != 0) + ((action & 0x04) != 0) + ((action & 0x20) != 0) * 2;
    for (int i = 0; i < extra; i++)
        s += byte(0x40 + seed % 50 + i);
    return s;
}

// An action byte of 0 brings no extra bytes, so an idle player takes input + 1 zeros.
std::string dsda_idle(int players, int input)
{
    return zeros(static_cast<std::size_t>(players * (input + 1)));
}

std::string dsda_records(int count, int players, int input, const std::vector<int>& actions, int seed)
{
    std::string s;
    for (int r = 0; r < count; r++)
        for (int p = 0; p < players; p++) {
            // The actions are dealt out across players and tics in turn: with two players and
            // three actions, the first tic takes actions 0 and 1, the second 2 and 0.
            const std::size_t i = static_cast<std::size_t>(r * players + p);
            s += dsda_input(input, actions.empty() ? 0 : actions[i % actions.size()], seed + r * 5 + p);
        }
    return s;
}

std::string dsda_demo(int version, const std::string& inner, const std::string& records, int count,
                      const std::string& after, long long offset_shift, long long count_shift)
{
    dsda_extension e;
    e.version = version;
    // The offset counts from the first byte of the extension to the end marker: version 1 with 13
    // bytes of header and 10 of records gives 39. A nonzero shift makes the extension disagree
    // with the bytes that follow, while the records and the marker stay where they are.
    e.end_offset = extension_size(version) + static_cast<long long>(inner.size() + records.size()) + offset_shift;
    e.count = count + count_shift;
    return bytes_of(e) + inner + records + end_marker + after;
}

}  // namespace testlib
