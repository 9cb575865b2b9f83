// Header validation: a fixed series of range tests, the first failure
// reported and the rest skipped.
#include <cstdio>

#include "exit.h"
#include "lmp.h"
#include "settings.h"

int within(int value, int low, int high)
{
    if (value < low)
        return 0;
    if (value > high)
        return 0;
    return 1;
}

int reject()
{
    if (!multi)
        end_program(2);
    return 2;
}

// Present flags at first..first+3 must be 0 or 1, and at least one 1.
static int check_players(int first, const char* none_message)
{
    for (int offset = first; offset < first + 4; offset++) {
        if (!within(header[offset], 0, 1)) {
            std::printf("Invalid %s player indicator, offset %d - \"%d\"\n",
                        player[offset - first], offset, header[offset]);
            return reject();
        }
    }
    if (header[first] == 0 && header[first + 1] == 0 && header[first + 2] == 0 && header[first + 3] == 0) {
        std::fputs(none_message, stdout);
        return reject();
    }
    return 0;
}

int check()
{
    if (!within(header[0], 104, 109)) {
        std::printf("Invalid LMP version number, offset 0 - \"%d\"\n", header[0]);
        return reject();
    }
    if (!within(header[1], 0, 4)) {
        std::printf("Invalid skill level, offset 1 - \"%d\"\n", header[1]);
        return reject();
    }
    if (!within(header[2], 1, 4)) {
        std::printf("Invalid episode, offset 2 - \"%d\"\n", header[2]);
        return reject();
    }
    if (!within(header[3], 1, header[2] == 1 ? 32 : 9)) {
        std::printf("Invalid map for episode %d, offset 3 - \"%d\"\n", header[2], header[3]);
        return reject();
    }
    if (!within(header[4], 0, 2)) {
        std::printf("Invalid play mode, offset 4 - \"%d\"\n", header[4]);
        return reject();
    }
    if (!within(header[8], 0, 3)) {
        std::printf("Invalid recording player, offset 8 - \"%d\"\n", header[8]);
        return reject();
    }
    if (check_players(9, "No active player found! Offset 9, 10, 11, 12.\n"))
        return 2;
    if (header[9 + header[8]] == 0) {
        std::printf("Recording player not active, offset 8 - \"%d\"\n", header[8]);
        return reject();
    }
    return 0;
}

int check12()
{
    if (!within(header[0], 0, 4)) {
        std::printf("Invalid skill level, offset 0 - \"%d\"\n", header[0]);
        return reject();
    }
    if (!within(header[1], 1, 3)) {
        std::printf("Invalid episode, offset 1 - \"%d\"\n", header[1]);
        return reject();
    }
    if (!within(header[2], 1, 9)) {
        std::printf("Invalid map, offset 2 - \"%d\"\n", header[2]);
        return reject();
    }
    return check_players(3, "No active player found! Offset 3, 4, 5, 6.\n");
}
