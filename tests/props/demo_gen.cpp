/*
 * Draws random demos from a seeded source and gives tests their bytes, whole or in parts. A set of
 * present players is picked first, since it decides the header's player flags and the length of a
 * tic; header, whole tics and perhaps a partial tic follow. Each pick advances the one shared
 * source, so adding, removing or reordering picks changes the demos a seed gives.
 */
#include "demo_gen.h"

#include "lib/demo_bytes.h"

#include <array>
#include <cstdlib>
#include <sstream>

namespace props {

namespace {

char byte(int value)
{
    return static_cast<char>(static_cast<unsigned char>(value));
}

// A start flag: mostly off, sometimes any byte at all.
int flag(random_source& random)
{
    return random.one_in(3) ? random.below(256) : 0;
}

// The present flags as a nonempty set of four bits; the recording player
// is one of them.
int present_set(random_source& random)
{
    return random.between(1, 15);
}

// Draws until it hits a player in the set, so 0b1010 gives 1 or 3. An empty set would loop
// forever.
int first_present(int set, random_source& random)
{
    int p;
    do
        p = random.below(4);
    while (!(set & (1 << p)));
    return p;
}

// Bit p becomes entry p: 5 gives 1, 0, 1, 0.
std::array<int, 4> flags_of(int set)
{
    std::array<int, 4> flags;
    for (int p = 0; p < 4; p++)
        flags[static_cast<std::size_t>(p)] = (set >> p) & 1;
    return flags;
}

std::string new_header(random_source& random, int set)
{
    testlib::header13 h;
    h.episode = random.between(1, 4);
    h.version = random.between(104, 109);
    h.skill = random.between(0, 4);
    // The range depends on the episode, which must therefore be drawn before the map.
    h.map = random.between(1, h.episode == 1 ? 32 : 9);
    h.mode = random.between(0, 2);
    h.respawn = flag(random);
    h.fast = flag(random);
    h.nomonsters = flag(random);
    h.viewer = first_present(set, random);
    h.players = flags_of(set);
    return testlib::bytes_of(h);
}

std::string old_header(random_source& random, int set)
{
    testlib::header7 h;
    h.skill = random.between(0, 4);
    h.episode = random.between(1, 3);
    h.map = random.between(1, 9);
    h.players = flags_of(set);
    return testlib::bytes_of(h);
}

// One input byte in the demo's style: 0 any byte, a quarter of them 128;
// 1 the same with every tic ending in 128; 2 every byte 128. The first
// byte of an input is never 128: there it would end the tics.
char tic_byte(random_source& random, int style, bool last_of_tic, bool first_of_input)
{
    if (first_of_input) {
        // 255 values are spread around the gap at 128: 127 stays, 128 becomes 129 and 254 becomes
        // 255.
        const int b = random.below(255);
        return byte(b < 128 ? b : b + 1);
    }
    if (style == 2 || (style == 1 && last_of_tic) || random.one_in(4))
        return testlib::end_marker;
    return byte(random.below(256));
}

}  // namespace

std::string demo::tic_range(int first, int last) const
{
    // The offset is 0 because tics holds no header.
    return testlib::tic_range(tics, 0, tic_bytes(), first, last);
}

std::string demo::file() const
{
    return header + tics + testlib::end_marker;
}

std::string demo::partial_bytes() const
{
    // With 4-byte tics and 10 bytes, this starts at 8. When all tics are whole it starts at the
    // end and gives an empty string.
    return tics.substr(static_cast<size_t>(whole() * tic_bytes()));
}

std::string demo::describe() const
{
    std::ostringstream s;
    s << header_size << "-byte header, " << players << " player(s) of " << tic_size
      << " bytes, " << whole() << " whole tic(s)";
    if (partial() != 0)
        s << " and " << partial() << " byte(s) of a partial tic";
    s << "; header bytes";
    // Read as unsigned char, so bytes from 128 up do not print as negative numbers.
    for (unsigned char c : header)
        s << ' ' << static_cast<int>(c);
    return s.str();
}

demo random_demo(random_source& random, const demo_shape& shape)
{
    demo d;
    const int set = present_set(random);
    // One player per set bit: 0b1011 gives 3.
    d.players = __builtin_popcount(static_cast<unsigned>(set));
    d.tic_size = random.one_in(3) ? 6 : 4;
    d.header_size = shape.old_layout && random.one_in(2) ? 7 : 13;
    d.header = d.header_size == 13 ? new_header(random, set) : old_header(random, set);

    const int style = random.below(3);
    const int count = random.between(0, shape.max_tics);
    const int tb = d.tic_bytes();
    // With two 4-byte inputs in a tic, bytes 0 and 4 start an input and byte 7 ends the tic.
    for (int t = 0; t < count; t++)
        for (int i = 0; i < tb; i++)
            d.tics += tic_byte(random, style, i == tb - 1, i % d.tic_size == 0);
    if (shape.partial && random.one_in(2)) {
        // At most one byte short of a tic, so it cannot become a whole one. A single extra byte is
        // both first and last, and tic_byte lets first win, so it is not 128.
        const int extra = random.between(1, tb - 1);
        for (int i = 0; i < extra; i++)
            d.tics += tic_byte(random, style, i == extra - 1, i % d.tic_size == 0);
    }
    return d;
}

std::uint32_t seed()
{
    const char* text = std::getenv("TAVORIN_PROPS_SEED");
    // Base 0 also accepts hexadecimal with 0x; text without a number gives seed 0.
    if (text != nullptr && *text != '\0')
        return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0));
    return 0x7a40e1u;
}

int cases(int default_count)
{
    const char* text = std::getenv("TAVORIN_PROPS_CASES");
    // Text without a number gives 0 cases.
    if (text != nullptr && *text != '\0')
        return std::atoi(text);
    return default_count;
}

}  // namespace props
