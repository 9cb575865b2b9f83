/*
 * Takes the footer's level when there is one, else looks the version byte up in one table and,
 * where that row allows it, the IWAD's bare file name in another.
 */
#include "lmp/complevel.h"

#include "lmp/field_codec.h"

namespace {

struct version_level {
    int low, high;  // version bytes
    int level;
    bool by_iwad;   // the IWAD's game may raise it
};

constexpr version_level levels[] = {
    {104, 106, 1, false},
    {107, 109, 2, true},
};

struct iwad_level {
    std::string_view name;
    int level;
};

// Compared whole with what bare_name returns, so entries must be in lower case; a name given
// without .wad matches none.
constexpr iwad_level iwads[] = {
    {"doom.wad", 3}, {"doomu.wad", 3}, {"freedoom1.wad", 3}, {"tnt.wad", 4}, {"plutonia.wad", 4},
};

// The file name of a path, in lower case.
std::string bare_name(std::string_view path)
{
    // Backslash and colon end a directory or drive too, so C:\DOOM\TNT.WAD becomes tnt.wad.
    const std::size_t slash = path.find_last_of("/\\:");
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    std::string name(path);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

}  // namespace

std::optional<int> dos_complevel(const header_layout& layout, std::string_view header,
                                 std::optional<int> footer_level, const std::optional<std::string>& iwad)
{
    if (!layout.has(field::version) || layout.complevel.level != 0 || layout.complevel.compat_at >= 0)
        return std::nullopt;
    if (footer_level)
        return footer_level;
    const int version = field_value(layout, header, field::version);
    for (const version_level& v : levels) {
        if (!within(version, v.low, v.high))
            continue;
        // Version 109 with tnt.wad gives 4, and with an unlisted name falls through to 2; version
        // 106 gives 1 whatever the IWAD.
        if (v.by_iwad && iwad) {
            const std::string name = bare_name(*iwad);
            for (const iwad_level& i : iwads) {
                if (name == i.name)
                    return i.level;
            }
        }
        return v.level;
    }
    return std::nullopt;
}
