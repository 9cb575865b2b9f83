#include "lmp/check.h"

#include <cstdio>

namespace {

// One range test of a header field.
struct field_rule {
    int header_layout::*field;
    const char* what;
    int low;
    int high;
    bool map_of_episode;  // episode 1 allows maps up to 32, the others 9
};

constexpr field_rule new_rules[] = {
    {&header_layout::version, "LMP version number", 104, 109, false},
    {&header_layout::skill, "skill level", 0, 4, false},
    {&header_layout::episode, "episode", 1, 4, false},
    {&header_layout::map, "map", 1, 9, true},
    {&header_layout::mode, "play mode", 0, 2, false},
    {&header_layout::viewer, "recording player", 0, 3, false},
};

constexpr field_rule old_rules[] = {
    {&header_layout::skill, "skill level", 0, 4, false},
    {&header_layout::episode, "episode", 1, 3, false},
    {&header_layout::map, "map", 1, 9, false},
};

std::optional<std::string> check_field(const unsigned char* header, const header_layout& layout,
                                       const field_rule& rule)
{
    const int offset = layout.*rule.field;
    const int value = header[offset];
    if (rule.map_of_episode) {
        const int e = header[layout.episode];
        if (within(value, rule.low, e == 1 ? 32 : rule.high))
            return std::nullopt;
        char text[128];
        std::snprintf(text, sizeof text, "Invalid map for episode %d, offset %d - \"%d\"\n", e, offset, value);
        return std::string(text);
    }
    if (within(value, rule.low, rule.high))
        return std::nullopt;
    char text[128];
    std::snprintf(text, sizeof text, "Invalid %s, offset %d - \"%d\"\n", rule.what, offset, value);
    return std::string(text);
}

template <std::size_t N>
std::optional<std::string> check_fields(const unsigned char* header, const header_layout& layout,
                                        const field_rule (&rules)[N])
{
    for (const field_rule& rule : rules) {
        if (auto failed = check_field(header, layout, rule))
            return failed;
    }
    return std::nullopt;
}

// The presence flags must be 0 or 1, and at least one 1.
std::optional<std::string> check_players(const unsigned char* header, const header_layout& layout)
{
    const int first = layout.players;
    bool any = false;
    for (int p = 0; p < max_players; p++) {
        const int flag = header[first + p];
        if (!within(flag, 0, 1)) {
            char text[128];
            std::snprintf(text, sizeof text, "Invalid %s player indicator, offset %d - \"%d\"\n", player[p],
                          first + p, flag);
            return std::string(text);
        }
        any = any || flag == 1;
    }
    if (!any) {
        char text[128];
        std::snprintf(text, sizeof text, "No active player found! Offset %d, %d, %d, %d.\n", first, first + 1,
                      first + 2, first + 3);
        return std::string(text);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> check_header(const unsigned char* header, const header_layout& layout)
{
    const bool is_new = layout.size == new_layout.size;
    if (auto failed = is_new ? check_fields(header, layout, new_rules) : check_fields(header, layout, old_rules))
        return failed;
    if (auto failed = check_players(header, layout))
        return failed;
    if (is_new) {
        const int viewer = header[layout.viewer];
        if (header[layout.players + viewer] == 0) {
            char text[128];
            std::snprintf(text, sizeof text, "Recording player not active, offset %d - \"%d\"\n", layout.viewer,
                          viewer);
            return std::string(text);
        }
    }
    return std::nullopt;
}
