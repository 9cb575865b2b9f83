// The names of the header values of DOOM's and Heretic's demos.
#include "lmp/game_names.h"

namespace {

// Holds the display names of header values as constant tables and hands them out by game. Each
// game's tables are gathered in one value_names, which names_of returns by reference, so callers
// index the arrays themselves and must keep to the counts given there. The tables last as long as
// the program.
const char* const skill_names[5] = {
    "I'm too young to die", "Hey, not too rough", "Hurt me plenty", "Ultra-Violence", "NIGHTMARE",
};

// Both games' tables point to these modes and to the player names below.
const char* const mode_names[3] = {"Cooperative", "Original DeathMatch", "DeathMatch 2.0"};

const char* const player_names[4] = {"Green", "Indigo", "Brown", "Red"};

const char* const episode_names[5] = {
    "Hell on Earth", "Knee-Deep in the Dead", "The Shores of Hell", "Inferno", "Thy Flesh Consumed",
};

// Nine maps to an episode, in order: episode 2 map 3 is index (2 - 1) * 9 + (3 - 1) = 11,
// "Refinery".
const char* const lev_names[36] = {
    "Hangar", "Nuclear Plant", "Toxin Refinery", "Command Control", "Phobos Lab",
    "Central Processing", "Computer Station", "Phobos Anomaly", "Military Base",
    "Deimos Anomaly", "Containment Area", "Refinery", "Deimos Lab", "Command Center",
    "Halls of the Damned", "Spawning Vats", "Tower of Babel", "Fortress of Mystery",
    "Hell Keep", "Slough of Despair", "Pandemonium", "House of Pain", "Unholy Cathedral",
    "Mt. Erebus", "Limbo", "Dis", "Warrens",
    "Ep4Lv1", "Ep4Lv2", "Ep4Lv3", "Ep4Lv4", "Ep4Lv5", "Ep4Lv6", "Ep4Lv7", "Ep4Lv8", "Ep4Lv9",
};

// Indexed by map - 1: map 7 is index 6, "Dead Simple".
const char* const lev2_names[32] = {
    "Entryway", "Underhalls", "The Gantlet", "The Focus", "The Waste Tunnels", "The Crusher",
    "Dead Simple", "Tricks and Trap", "The Pit", "Refueling Base", "'O' of Destruction",
    "The Factory", "Downtown", "The Inmost Dens", "Industrial Zone", "Suburbs", "Tenements",
    "The Courtyard", "The Citadel", "Gotcha!", "Nirvana", "The Catacombs", "Barrels O' Fun",
    "The Chasm", "Bloodfalls", "The Abandoned Mines", "Monster Condo", "The Spirit World",
    "The Living End", "Icon of Sin", "Wolfenstein", "Grosse",
};

// Filled by position, so the order must match value_names: the first 4 is the episodes, the last
// the players.
constexpr value_names doom_tables = {skill_names, mode_names, player_names, episode_names, 4, lev_names, lev2_names, 4};

const char* const heretic_skill_names[5] = {
    "Thou needeth a wet-nurse", "Yellowbellies-r-us", "Bringest them oneth", "Thou art a smite-meister",
    "Black plague possesses thee",
};

// Heretic has no 32-map game.
const char* const heretic_episode_names[6] = {
    nullptr, "City of the Damned", "Hell's Maw", "The Dome of D'Sparil", "The Ossuary", "The Stagnant Demesne",
};

// Same order as lev_names, with five episodes: episode 5 map 1 is index 36, "Ochre Cliffs".
const char* const heretic_lev_names[45] = {
    "The Docks", "The Dungeons", "The Gatehouse", "The Guard Tower", "The Citadel",
    "The Cathedral", "The Crypts", "Hell's Maw", "The Graveyard",
    "The Crater", "The Lava Pits", "The River of Fire", "The Ice Grotto", "The Catacombs",
    "The Labyrinth", "The Great Hall", "The Portals of Chaos", "The Glacier",
    "The Storehouse", "The Cesspool", "The Confluence", "The Azure Fortress", "The Ophidian Lair",
    "The Halls of Fear", "The Chasm", "D'Sparil's Keep", "The Aquifer",
    "Catafalque", "Blockhouse", "Ambulatory", "Sepulcher", "Great Stair",
    "Halls of the Apostate", "Ramparts of Perdition", "Shattered Bridge", "Mausoleum",
    "Ochre Cliffs", "Rapids", "Quay", "Courtyard", "Hydratyr",
    "Colonnade", "Foetid Manse", "Field of Judgement", "Skein of D'Sparil",
};

// Here lev2 and the episode name at index 0 are null, so a caller must test them before using them
// as text.
constexpr value_names heretic_tables = {heretic_skill_names, mode_names, player_names, heretic_episode_names, 5,
                                        heretic_lev_names, nullptr, 4};

}  // namespace

const value_names& names_of(game g)
{
    // Any value other than heretic gets DOOM's tables.
    return g == game::heretic ? heretic_tables : doom_tables;
}

const char* player_name(int p)
{
    // No range check: p must be 0 to 3.
    return player_names[p];
}
