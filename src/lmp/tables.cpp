// Names of the header values.
#include "lmp/format.h"

const char* const skill[5] = {
    "I'm too young to die", "Hey, not too rough", "Hurt me plenty", "Ultra-Violence", "NIGHTMARE",
};

const char* const mode[3] = {"Cooperative", "Original DeathMatch", "DeathMatch 2.0"};

// Yes stands at 0 and No at 1, so a true condition used directly as the index gives "No".
const char* const choice[2] = {"Yes", "No"};

const char* const player[4] = {"Green", "Indigo", "Brown", "Red"};

// Entry 0 is the 32-map game, so episodes 1 to 4 index this directly, without taking 1 off.
const char* const episode[5] = {
    "Hell on Earth", "Knee-Deep in the Dead", "The Shores of Hell", "Inferno", "Thy Flesh Consumed",
};

// Nine maps for each of four episodes, end to end: map m of episode e is at (e - 1) * 9 + m - 1.
// Episode 2 map 1 gives 9, "Deimos Anomaly".
const char* const lev[36] = {
    "Hangar", "Nuclear Plant", "Toxin Refinery", "Command Control", "Phobos Lab",
    "Central Processing", "Computer Station", "Phobos Anomaly", "Military Base",
    "Deimos Anomaly", "Containment Area", "Refinery", "Deimos Lab", "Command Center",
    "Halls of the Damned", "Spawning Vats", "Tower of Babel", "Fortress of Mystery",
    "Hell Keep", "Slough of Despair", "Pandemonium", "House of Pain", "Unholy Cathedral",
    "Mt. Erebus", "Limbo", "Dis", "Warrens",
    "Ep4Lv1", "Ep4Lv2", "Ep4Lv3", "Ep4Lv4", "Ep4Lv5", "Ep4Lv6", "Ep4Lv7", "Ep4Lv8", "Ep4Lv9",
};

// Map m is at m - 1, with no episode involved: map 31 is entry 30, "Wolfenstein".
const char* const lev2[32] = {
    "Entryway", "Underhalls", "The Gantlet", "The Focus", "The Waste Tunnels", "The Crusher",
    "Dead Simple", "Tricks and Trap", "The Pit", "Refueling Base", "'O' of Destruction",
    "The Factory", "Downtown", "The Inmost Dens", "Industrial Zone", "Suburbs", "Tenements",
    "The Courtyard", "The Citadel", "Gotcha!", "Nirvana", "The Catacombs", "Barrels O' Fun",
    "The Chasm", "Bloodfalls", "The Abandoned Mines", "Monster Condo", "The Spirit World",
    "The Living End", "Icon of Sin", "Wolfenstein", "Grosse",
};
