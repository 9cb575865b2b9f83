/*
 * Builds small PWADs from a list of lumps and holds two ready-made footers as constants. pwad lays
 * out header, data and directory, with pwad_entry and le32 producing the directory entries and
 * numbers.
 */
#include "lib/footer_bytes.h"

namespace testlib {

std::string le32(std::int64_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8 & 0xFF), static_cast<char>(u >> 16 & 0xFF),
            static_cast<char>(u >> 24 & 0xFF)};
}

std::string pwad_entry(std::int64_t offset, std::int64_t size, const std::string& name)
{
    // name may have at most 8 bytes; with more, the unsigned subtraction wraps and std::string
    // throws.
    return le32(offset) + le32(size) + name + std::string(8 - name.size(), '\0');
}

std::string pwad(const std::vector<lump_spec>& lumps)
{
    std::string data, directory;
    for (const lump_spec& l : lumps) {
        // Data starts after the 12-byte header: lumps of 5 and 3 bytes get offsets 12 and 17, and
        // the directory starts at 20.
        directory += pwad_entry(12 + static_cast<std::int64_t>(data.size()), static_cast<std::int64_t>(l.data.size()),
                                l.name);
        data += l.data;
    }
    return "PWAD" + le32(static_cast<std::int64_t>(lumps.size())) + le32(12 + static_cast<std::int64_t>(data.size())) +
           data + directory;
}

// The explicit length is needed because the text contains NUL bytes. The literal is split before
// FEATURES and CMDLINE since F and C are hex digits and would extend the \x00 before them.
const std::string dsda_footer(
    "PWAD\x03\x00\x00\x00\x8e\x00\x00\x00\n\nTachyeres pteneres\n"
    "0x0000000000000000-9064804625ddc4979feb194079f29302\x00\x00\x00\x00\n"
    "dsda-doom 0.25.6\n-iwad \"freedoom2.wad\" -complevel 2 \n"
    "\x0e\x00\x00\x00J\x00\x00\x00"
    "FEATURESY\x00\x00\x00\x10\x00\x00\x00PORTNAME"
    "j\x00\x00\x00#\x00\x00\x00"
    "CMDLINE\x00",
    190);

const std::string woof_footer = "Woof 10.5.1\n-iwad \"freedoom2.wad\" -complevel vanilla -gameversion 1.9\n";

}  // namespace testlib
