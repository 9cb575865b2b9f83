/*
 * Finds a lump by reading the directory from disk one entry at a time; every read goes through one
 * helper that throws when the file ends early, so false means the whole directory was read without
 * a match.
 */
#include "wad.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace wad {

namespace {

std::uint32_t le32(const unsigned char* p)
{
    // The top byte is cast first because shifting 128 or more left by 24 would not fit a signed
    // int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void read_at(std::ifstream& f, const std::string& path, std::uint64_t offset,
             unsigned char* buf, std::size_t size)
{
    f.seekg(static_cast<std::streamoff>(offset));
    f.read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(size));
    // One test covers both calls, since a failed seek makes the read fail too.
    if (!f)
        throw std::runtime_error(path + ": ends before byte " + std::to_string(offset + size));
}

}  // namespace

bool read_lump(const std::string& path, const std::string& name, std::string& bytes)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot open " + path);
    unsigned char head[12];
    read_at(f, path, 0, head, sizeof head);
    std::string magic(reinterpret_cast<char*>(head), 4);
    if (magic != "IWAD" && magic != "PWAD")
        throw std::runtime_error(path + ": no WAD (begins with \"" + magic + "\")");
    std::uint32_t count = le32(head + 4);
    std::uint64_t dir = le32(head + 8);
    for (std::uint32_t i = 0; i < count; i++) {
        unsigned char entry[16];
        read_at(f, path, dir + 16ull * i, entry, sizeof entry);
        std::string entry_name(reinterpret_cast<char*>(entry + 8), 8);
        // A name of full eight characters has no zero: find gives npos and substr keeps all eight.
        entry_name = entry_name.substr(0, entry_name.find('\0'));
        if (entry_name != name)
            continue;
        std::uint32_t size = le32(entry + 4);
        bytes.assign(size, '\0');
        // An empty lump counts as found, and its offset is not used.
        if (size > 0)
            read_at(f, path, le32(entry), reinterpret_cast<unsigned char*>(&bytes[0]), size);
        return true;
    }
    return false;
}

}  // namespace wad
