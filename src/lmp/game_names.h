// The games whose demos the program reads, and the names of their header
// values.
#pragma once

// Which game's demos these are: the game adds to each player's input, and
// in the old layout its engines keep their own rules and names.
enum class game { doom, heretic };

// The names of the header values, indexed from 0.
struct value_names {
    const char* const* skill;    // 5
    const char* const* mode;     // 3
    const char* const* player;   // players of them
    const char* const* episode;  // episodes + 1: 0 the 32-map game (DOOM II), 1 on the episodes
    int episodes;                // 4 for DOOM, 5 for Heretic
    const char* const* lev;      // 9 maps of each episode
    const char* const* lev2;     // 32: maps 1 to 32 of the 32-map game; nullptr for Heretic
    int players;                 // the names in player
};
constexpr int maps_per_episode = 9;
// The names of a game's values: DOOM's, or Heretic's.
const value_names& names_of(game g);

// The colour of player p of DOOM's four, 0 to 3.
const char* player_name(int p);
