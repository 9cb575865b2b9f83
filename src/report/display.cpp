// The information report of a loaded demo.
#include <cstdio>

#include "report/report.h"

namespace {

const char* yes_no(int flag)
{
    return choice[flag != 0 ? 0 : 1];
}

// Episode 1 is shared by the 32-map game and the first episode of the
// four-episode game: maps 1 to 9 name both.
void episode_and_map(int e, int m)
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

void new_header_lines(const demo& d)
{
    const int version = d.field(&header_layout::version);
    const int level = d.field(&header_layout::skill);
    const int play_mode = d.field(&header_layout::mode);
    std::printf("LMP Version   : 1.%d\n", version - 100);
    std::printf("Skill Level   : %d, %s\n", level + 1, skill[level]);
    episode_and_map(d.field(&header_layout::episode), d.field(&header_layout::map));
    if (play_mode == 0 && d.players == 1)
        std::printf("Play Mode     : Single\n");
    else
        std::printf("Play Mode     : %s\n", mode[play_mode]);
    std::printf("-respawn      : %s\n", yes_no(d.field(&header_layout::respawn)));
    std::printf("-fast         : %s\n", yes_no(d.field(&header_layout::fast)));
    std::printf("-nomonsters   : %s\n", yes_no(d.field(&header_layout::nomonsters)));
    std::printf("Recorded by   : %s\n", player[d.field(&header_layout::viewer)]);
}

// The old header has no version, play mode, flags or viewpoint.
void old_header_lines(const demo& d)
{
    const int level = d.field(&header_layout::skill);
    const int e = d.field(&header_layout::episode);
    const int m = d.field(&header_layout::map);
    std::printf("LMP Version   :\n");
    std::printf("Skill Level   : %d, %s\n", level + 1, skill[level]);
    std::printf("Episode       : %d, %s\n", e, episode[e]);
    std::printf("Map           : %d, %s\n", m, lev[9 * (e - 1) + (m - 1)]);
    std::printf("Play Mode     :\n");
    std::printf("-respawn      :\n");
    std::printf("-fast         :\n");
    std::printf("-nomonsters   :\n");
    std::printf("Recorded by   :\n");
}

}  // namespace

std::string present_players(const demo& d)
{
    std::string names;
    for (int p = 0; p < max_players; p++) {
        if (!d.present(p))
            continue;
        if (!names.empty())
            names += ", ";
        names += player[p];
    }
    return names;
}

void display(const demo& d, std::string_view shown)
{
    std::printf("LMP file      : %.*s\n", static_cast<int>(shown.size()), shown.data());
    if (d.is_new())
        new_header_lines(d);
    else
        old_header_lines(d);
    std::printf("Active Player : %s\n", present_players(d).c_str());
    if (d.missing == 0)
        std::printf("Game Tics     : %.0f\n", d.tick);
    else
        std::printf("Game Tics     : %.2f <- file missing %d byte(s).\n", d.tick, d.missing);
    std::printf("Duration      : %s\n", tick_to_time(d.tick).c_str());
    if (!d.footer.empty())
        std::fputs(footer_report(d.footer, d.footer_layout).c_str(), stdout);
}
