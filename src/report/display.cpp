// The information report of the loaded demo.
#include <cstdio>

#include "lmp.h"
#include "report.h"

static const char* yes_no(unsigned char flag)
{
    return choice[flag != 0 ? 0 : 1];
}

// Episode 1 is shared by the 32-map game and the first episode of the
// four-episode game: maps 1 to 9 name both.
static void episode_and_map(int e, int m)
{
    if (e >= 2) {
        std::printf("Episode       : %d, %s\n", e, episode[e]);
        std::printf("Map           : %d, %s\n", m, lev[9 * (e - 1) + (m - 1)]);
    } else if (m >= 10) {
        std::printf("Episode       : %d, %s\n", e, episode[0]);
        std::printf("Map           : %d, %s\n", m, lev2[m - 1]);
    } else {
        std::printf("Episode       : %d, %s / %s\n", e, episode[0], episode[1]);
        std::printf("Map           : %d, %s / %s\n", m, lev2[m - 1], lev[m - 1]);
    }
}

// The last three lines, the same for both layouts.
static void players_and_length()
{
    std::printf("Active Player : %s\n", active);
    if (missing == 0)
        std::printf("Game Tics     : %.0f\n", tick);
    else
        std::printf("Game Tics     : %.2f <- file missing %d byte(s).\n", tick, missing);
    std::printf("Duration      : %s\n", lmp_length);
}

void display(const char* name)
{
    tick_to_time(tick, lmp_length);
    std::printf("LMP file      : %s\n", name);
    std::printf("LMP Version   : 1.%d\n", header[0] - 100);
    std::printf("Skill Level   : %d, %s\n", header[1] + 1, skill[header[1]]);
    episode_and_map(header[2], header[3]);
    if (header[4] == 0 && act_player == 1)
        std::printf("Play Mode     : Single\n");
    else
        std::printf("Play Mode     : %s\n", mode[header[4]]);
    std::printf("-respawn      : %s\n", yes_no(header[5]));
    std::printf("-fast         : %s\n", yes_no(header[6]));
    std::printf("-nomonsters   : %s\n", yes_no(header[7]));
    std::printf("Recorded by   : %s\n", player[header[8]]);
    players_and_length();
}

void display12(const char* name)
{
    tick_to_time(tick, lmp_length);
    std::printf("LMP file      : %s\n", name);
    std::printf("LMP Version   :\n");
    std::printf("Skill Level   : %d, %s\n", header[0] + 1, skill[header[0]]);
    std::printf("Episode       : %d, %s\n", header[1], episode[header[1]]);
    std::printf("Map           : %d, %s\n", header[2], lev[9 * (header[1] - 1) + (header[2] - 1)]);
    std::printf("Play Mode     :\n");
    std::printf("-respawn      :\n");
    std::printf("-fast         :\n");
    std::printf("-nomonsters   :\n");
    std::printf("Recorded by   :\n");
    players_and_length();
}
