/*
 * Runs a layout's rules over the raw header bytes and turns the first broken one into a message
 * that gives the offset and mostly the value found there. check_header walks the rules in order
 * and hands each to check_rule, which finds the bytes through the layout and answers nullopt for a
 * pass. Nothing after the first failure is looked at, so the order of the rules decides which
 * message the user sees.
 */
#include "lmp/check.h"

#include <cstdio>

#include "lmp/field_codec.h"

namespace {

// A message with its numbers filled in.
template <class... Values>
std::string message(const char* format, Values... values)
{
    // snprintf cuts a longer message at 159 characters and still ends it with a null.
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

int byte_at(std::string_view header, int offset)
{
    // Without the cast, a byte such as 200 would come out as -56 where char is signed.
    return static_cast<unsigned char>(header[static_cast<std::size_t>(offset)]);
}

std::optional<std::string> check_rule(std::string_view header, const header_layout& layout, const value_rule& rule)
{
    switch (rule.kind) {
    case rule_kind::version: {
        const int at = layout.offset(field::version);
        const int version = byte_at(header, at);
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
        // A negative offset marks a layout with no option count, which passes.
        if (length.count_at < 0)
            return std::nullopt;
        const int count = byte_at(header, length.count_at);
        if (count <= length.count_max)
            return std::nullopt;
        return message("Invalid %s option count, offset %d - \"%d\"\n", layout.version.text, length.count_at, count);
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
        // The upper bound depends on the episode, whose byte is taken raw here; a bad episode gets
        // its own message only if its rule stands earlier in the layout.
        const int e = byte_at(header, layout.offset(field::episode));
        if (within(value, rule.low, e == 1 ? rule.high_first : rule.high))
            return std::nullopt;
        return message("Invalid map for episode %d, offset %d - \"%d\"\n", e, at, value);
    }
    case rule_kind::presence:
        for (int p = 0; p < layout.players.count; p++) {
            const int at = presence_offset(layout, p);
            const int flag = byte_at(header, at);
            if (!presence_valid(layout, p, flag))
                return message("Invalid %s player indicator, offset %d - \"%d\"\n", player_name(layout, p), at, flag);
        }
        return std::nullopt;
    case rule_kind::any_player: {
        // Offsets gather while no player is found, so the list is complete when the loop runs out:
        // four players at 9 to 12 give "9, 10, 11, 12".
        std::string offsets;
        for (int p = 0; p < layout.players.count; p++) {
            if (player_present(layout, header, p))
                return std::nullopt;
            offsets += (p == 0 ? "" : ", ") + std::to_string(presence_offset(layout, p));
        }
        return "No active player found! Offset " + offsets + ".\n";
    }
    case rule_kind::viewer_present: {
        const int at = layout.offset(field::viewer);
        const int viewer = byte_at(header, at);
        const int present_at = presence_offset(layout, viewer);
        // no_field is ruled out first, since it is no offset to index the header with; such a
        // viewer fails the rule.
        if (present_at != no_field && byte_at(header, present_at) != 0)
            return std::nullopt;
        return message("Recording player not active, offset %d - \"%d\"\n", at, viewer);
    }
    }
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
