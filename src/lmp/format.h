// The LMP demo format: the two header layouts, the tic records and the
// names of the header values.
#pragma once

constexpr unsigned char end_marker = 128;
constexpr int doom_tic_size = 4;     // bytes of one player's input in a tic
constexpr int heretic_tic_size = 6;
constexpr int max_players = 4;
constexpr int max_header_size = 13;

// Where each field of a header layout stands; -1 for a field the layout
// does not have.
struct header_layout {
    int size;
    int version;
    int skill;
    int episode;
    int map;
    int mode;
    int respawn;
    int fast;
    int nomonsters;
    int viewer;   // the recording player, from whose view the demo plays
    int players;  // the first of the four presence flags
};

// Versions 1.4 to 1.9.
inline constexpr header_layout new_layout = {13, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
// Versions 1.0 to 1.2: skill, episode, map, presence flags.
inline constexpr header_layout old_layout = {7, -1, 0, 1, 2, -1, -1, -1, -1, -1, 3};

// A first byte that is a skill (0 to 4) means the old layout.
constexpr const header_layout& layout_of(unsigned char first_byte)
{
    return first_byte <= 4 ? old_layout : new_layout;
}

// Names of the header values.
extern const char* const skill[5];
extern const char* const mode[3];
extern const char* const choice[2];
extern const char* const player[4];
extern const char* const episode[5];
extern const char* const lev[36];
extern const char* const lev2[32];

// Inclusive range test.
constexpr bool within(int value, int low, int high)
{
    return value >= low && value <= high;
}
