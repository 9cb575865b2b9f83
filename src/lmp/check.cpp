/*
 * Walks a layout's rules over the raw header and turns the first failure into a message; an empty
 * result is a pass. Offsets and limits come from the layout, so one switch serves the whole table
 * of layouts. The order of the rules matters: the viewer's value indexes the presence bytes, and
 * in the shown tables its range rule, 0 to 3, stands before that lookup.
 */
#include "lmp/check.h"

#include <cstdio>

namespace {

// A message with its numbers filled in.
template <class... Values>
std::string message(const char* format, Values... values)
{
    // snprintf cuts a longer text to fit and still ends it with a NUL.
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Unsigned, so a byte of 200 reads as 200 and not as -56. The offset goes unchecked: the header
// must already hold the whole layout.
int byte_at(std::string_view header, int offset)
{
    return static_cast<unsigned char>(header[static_cast<std::size_t>(offset)]);
}

std::optional<std::string> check_rule(std::string_view header, const header_layout& layout, const value_rule& rule)
{
    const int first = layout.offset(field::players);
    switch (rule.kind) {
    case rule_kind::version: {
        const int at = layout.offset(field::version);
        const int version = byte_at(header, at);
        // The accepted range can be narrower than the one that chose the row: byte 0 of 110 picks
        // "1.x", which accepts 104 to 109, and fails here.
        if (within(version, layout.by.accept_low, layout.by.accept_high))
            return std::nullopt;
        return message("Invalid LMP version number, offset %d - \"%d\"\n", at, version);
    }
    case rule_kind::signature:
        if (header.substr(signature_at, layout.by.signature.size()) == layout.by.signature)
            return std::nullopt;
        return message("Invalid LMP signature! Offset %d to %d.\n", signature_at,
                       signature_at + static_cast<int>(layout.by.signature.size()) - 1);
    case rule_kind::option_count: {
        const size_rule& length = layout.length;
        // A layout without a count of options has nothing to test.
        if (length.count_at < 0)
            return std::nullopt;
        const int count = byte_at(header, length.count_at);
        if (count <= length.count_max)
            return std::nullopt;
        return message("Invalid %s option count, offset %d - \"%d\"\n", layout.version_text, length.count_at, count);
    }
    case rule_kind::range: {
        const int at = layout.offset(rule.what);
        const int value = byte_at(header, at);
        if (within(value, rule.low, rule.high))
            return std::nullopt;
        return message("Invalid %s, offset %d - \"%d\"\n", rule.name, at, value);
    }
    case rule_kind::map_of_episode: {
        const int at = layout.offset(rule.what);
        const int value = byte_at(header, at);
        const int e = byte_at(header, layout.offset(field::episode));
        // Episode 1 has its own upper limit: under the DOS rules map 30 passes in episode 1 (up to
        // 32) and fails in episode 2 (up to 9).
        if (within(value, rule.low, e == 1 ? rule.high_first : rule.high))
            return std::nullopt;
        return message("Invalid map for episode %d, offset %d - \"%d\"\n", e, at, value);
    }
    case rule_kind::presence:
        for (int p = 0; p < max_players; p++) {
            const int flag = byte_at(header, first + p);
            if (!presence_valid(layout, p, flag))
                return message("Invalid %s player indicator, offset %d - \"%d\"\n", player_name(p), first + p, flag);
        }
        return std::nullopt;
    case rule_kind::any_player:
        for (int p = 0; p < max_players; p++) {
            if (player_present(layout, header, p))
                return std::nullopt;
        }
        return message("No active player found! Offset %d, %d, %d, %d.\n", first, first + 1, first + 2, first + 3);
    case rule_kind::viewer_present: {
        const int at = layout.offset(field::viewer);
        const int viewer = byte_at(header, at);
        if (byte_at(header, first + viewer) != 0)
            return std::nullopt;
        return message("Recording player not active, offset %d - \"%d\"\n", at, viewer);
    }
    }
    // Each case above returns; this answers a kind that is none of them.
    return std::nullopt;
}

}  // namespace

std::optional<std::string> check_header(std::string_view header, const header_layout& layout)
{
    for (const value_rule& rule : layout.rules) {
        if (auto failed = check_rule(header, layout, rule))
            return failed;
    }
    return std::nullopt;
}
