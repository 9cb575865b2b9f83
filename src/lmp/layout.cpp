// The table of header layouts and the names of the header values.
#include "lmp/layout.h"

#include <algorithm>

namespace {

// The rules of the versions 1.4 to 1.9, in the order they are tested.
constexpr value_rule new_rules[] = {
    {rule_kind::range, field::version, 104, 109, 0, "LMP version number"},
    {rule_kind::range, field::skill, 0, 4, 0, "skill level"},
    {rule_kind::range, field::episode, 1, 4, 0, "episode"},
    {rule_kind::map_of_episode, field::map, 1, 9, 32, "map"},
    {rule_kind::range, field::mode, 0, 2, 0, "play mode"},
    {rule_kind::range, field::viewer, 0, 3, 0, "recording player"},
    {rule_kind::presence},
    {rule_kind::any_player},
    {rule_kind::viewer_present},
};

// The oldest demos know three episodes and nine maps each.
constexpr value_rule old_rules[] = {
    {rule_kind::range, field::skill, 0, 4, 0, "skill level"},
    {rule_kind::range, field::episode, 1, 3, 0, "episode"},
    {rule_kind::range, field::map, 1, 9, 0, "map"},
    {rule_kind::presence},
    {rule_kind::any_player},
};

template <std::size_t N>
constexpr std::size_t count_of(const value_rule (&)[N])
{
    return N;
}

constexpr int none = no_field;

// Offsets, in field order: version, skill, episode, map, mode, respawn,
// fast, nomonsters, viewer, players.
constexpr header_layout table[] = {
    // Versions 1.0 to 1.2: byte 0 is a skill.
    {"old", 0, 4, 7, {none, 0, 1, 2, none, none, none, none, none, 3}, 4, version_naming::none, nullptr, false,
     old_rules, count_of(old_rules)},
    // Versions 1.4 to 1.9, and every byte 0 no other row takes.
    {"1.x", 5, 255, 13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, version_naming::digit, nullptr, true, new_rules,
     count_of(new_rules)},
};

constexpr std::size_t old_row = 0;
constexpr std::size_t new_row = 1;

const char* const skill_names[5] = {
    "I'm too young to die", "Hey, not too rough", "Hurt me plenty", "Ultra-Violence", "NIGHTMARE",
};

const char* const mode_names[3] = {"Cooperative", "Original DeathMatch", "DeathMatch 2.0"};

const char* const player_names[4] = {"Green", "Indigo", "Brown", "Red"};

const char* const episode_names[5] = {
    "Hell on Earth", "Knee-Deep in the Dead", "The Shores of Hell", "Inferno", "Thy Flesh Consumed",
};

const char* const lev_names[36] = {
    "Hangar", "Nuclear Plant", "Toxin Refinery", "Command Control", "Phobos Lab",
    "Central Processing", "Computer Station", "Phobos Anomaly", "Military Base",
    "Deimos Anomaly", "Containment Area", "Refinery", "Deimos Lab", "Command Center",
    "Halls of the Damned", "Spawning Vats", "Tower of Babel", "Fortress of Mystery",
    "Hell Keep", "Slough of Despair", "Pandemonium", "House of Pain", "Unholy Cathedral",
    "Mt. Erebus", "Limbo", "Dis", "Warrens",
    "Ep4Lv1", "Ep4Lv2", "Ep4Lv3", "Ep4Lv4", "Ep4Lv5", "Ep4Lv6", "Ep4Lv7", "Ep4Lv8", "Ep4Lv9",
};

const char* const lev2_names[32] = {
    "Entryway", "Underhalls", "The Gantlet", "The Focus", "The Waste Tunnels", "The Crusher",
    "Dead Simple", "Tricks and Trap", "The Pit", "Refueling Base", "'O' of Destruction",
    "The Factory", "Downtown", "The Inmost Dens", "Industrial Zone", "Suburbs", "Tenements",
    "The Courtyard", "The Citadel", "Gotcha!", "Nirvana", "The Catacombs", "Barrels O' Fun",
    "The Chasm", "Bloodfalls", "The Abandoned Mines", "Monster Condo", "The Spirit World",
    "The Living End", "Icon of Sin", "Wolfenstein", "Grosse",
};

constexpr value_names doom = {skill_names, mode_names, player_names, episode_names, lev_names, lev2_names};

}  // namespace

layout_table layouts()
{
    return {table, sizeof table / sizeof table[0]};
}

const header_layout& old_layout()
{
    return table[old_row];
}

const header_layout& new_layout()
{
    return table[new_row];
}

int largest_header(layout_table rows)
{
    int largest = 0;
    for (const header_layout& row : rows)
        largest = std::max(largest, row.size);
    return largest;
}

const header_layout& recognise(std::string_view bytes, layout_table rows)
{
    const int first = bytes.empty() ? -1 : static_cast<unsigned char>(bytes[0]);
    for (const header_layout& row : rows) {
        if (first >= row.first_low && first <= row.first_high)
            return row;
    }
    return rows.rows[rows.count - 1];
}

int input_bytes(const header_layout& layout, game g)
{
    return layout.input_bytes + (g == game::heretic ? 2 : 0);
}

int field_value(const header_layout& layout, std::string_view header, field f)
{
    const int at = layout.offset(f);
    if (at == no_field || static_cast<std::size_t>(at) >= header.size())
        return -1;
    return static_cast<unsigned char>(header[static_cast<std::size_t>(at)]);
}

int set_field(const header_layout& layout, std::string& header, field f, int value)
{
    const int at = layout.offset(f);
    if (at == no_field || static_cast<std::size_t>(at) >= header.size())
        return -1;
    header[static_cast<std::size_t>(at)] = static_cast<char>(value);
    return at;
}

int presence_byte(const header_layout& layout, std::string_view header, int p)
{
    const int first = layout.offset(field::players);
    if (first == no_field || static_cast<std::size_t>(first + p) >= header.size())
        return -1;
    return static_cast<unsigned char>(header[static_cast<std::size_t>(first + p)]);
}

bool player_present(const header_layout& layout, std::string_view header, int p)
{
    return presence_byte(layout, header, p) == 1;
}

void set_presence(const header_layout& layout, std::string& header, int p, int value)
{
    const int first = layout.offset(field::players);
    if (first != no_field && static_cast<std::size_t>(first + p) < header.size())
        header[static_cast<std::size_t>(first + p)] = static_cast<char>(value);
}

std::string version_text(const header_layout& layout, int version_byte)
{
    switch (layout.naming) {
    case version_naming::none:
        return std::string();
    case version_naming::digit:
        return "1." + std::to_string(version_byte - 100);
    case version_naming::fixed:
        return layout.version_text;
    }
    return std::string();
}

const value_names& doom_names()
{
    return doom;
}

const char* player_name(int p)
{
    return player_names[p];
}
