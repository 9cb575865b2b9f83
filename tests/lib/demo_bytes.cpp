#include "lib/demo_bytes.h"

namespace testlib {

namespace {

char byte(int value)
{
    return static_cast<char>(static_cast<unsigned char>(value));
}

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

std::string demo(const header13& h, int count, int tic_size)
{
    return bytes_of(h) + tics(count, tic_size * present(h)) + end_marker;
}

std::string demo(const header7& h, int count, int tic_size)
{
    return bytes_of(h) + tics(count, tic_size * present(h)) + end_marker;
}

std::string tic_range(const std::string& bytes, std::size_t offset, int tic_bytes, int first, int last)
{
    if (last < first)
        return "";
    return bytes.substr(offset + static_cast<std::size_t>((first - 1) * tic_bytes),
                        static_cast<std::size_t>((last - first + 1) * tic_bytes));
}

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
    for (int p = 3; p >= 0; p--)
        if (old.players[static_cast<std::size_t>(p)] == 1)
            h.viewer = p;
    h.players = old.players;
    return h;
}

}  // namespace testlib
