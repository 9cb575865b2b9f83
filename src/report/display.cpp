// The information report of a loaded demo. The lines are put together in
// memory and written at once: a listing of thousands of demos spends its
// time here.
#include <cstdio>
#include <string>

#include "report/report.h"

namespace {

// One report line: its label, already padded to the colon, and its text.
struct report_text {
    std::string text;

    report_text& line(const char* label, const std::string& value = std::string())
    {
        text += label;
        text += value.empty() ? ":" : ": ";  // an empty field has no blank after its colon
        text += value;
        text += '\n';
        return *this;
    }
    report_text& line(const char* label, const char* value) { return line(label, std::string(value)); }
};

std::string number_and_name(int n, const char* name)
{
    return std::to_string(n) + ", " + name;
}

const char* yes_no(int flag)
{
    return choice[flag != 0 ? 0 : 1];
}

// Episode 1 is shared by the 32-map game and the first episode of the
// four-episode game: maps 1 to 9 name both.
void episode_and_map(report_text& r, int e, int m)
{
    if (e >= 2) {
        r.line("Episode       ", number_and_name(e, episode[e]));
        r.line("Map           ", number_and_name(m, lev[9 * (e - 1) + (m - 1)]));
    } else if (m >= 10) {
        r.line("Episode       ", number_and_name(e, episode[0]));
        r.line("Map           ", number_and_name(m, lev2[m - 1]));
    } else {
        r.line("Episode       ", number_and_name(e, episode[0]) + " / " + episode[1]);
        r.line("Map           ", number_and_name(m, lev2[m - 1]) + " / " + lev[m - 1]);
    }
}

void new_header_lines(report_text& r, const demo& d)
{
    const int version = d.field(&header_layout::version);
    const int level = d.field(&header_layout::skill);
    const int play_mode = d.field(&header_layout::mode);
    r.line("LMP Version   ", "1." + std::to_string(version - 100));
    r.line("Skill Level   ", number_and_name(level + 1, skill[level]));
    episode_and_map(r, d.field(&header_layout::episode), d.field(&header_layout::map));
    r.line("Play Mode     ", play_mode == 0 && d.players == 1 ? "Single" : mode[play_mode]);
    r.line("-respawn      ", yes_no(d.field(&header_layout::respawn)));
    r.line("-fast         ", yes_no(d.field(&header_layout::fast)));
    r.line("-nomonsters   ", yes_no(d.field(&header_layout::nomonsters)));
    r.line("Recorded by   ", player[d.field(&header_layout::viewer)]);
}

// The old header has no version, play mode, flags or viewpoint.
void old_header_lines(report_text& r, const demo& d)
{
    const int level = d.field(&header_layout::skill);
    const int e = d.field(&header_layout::episode);
    const int m = d.field(&header_layout::map);
    r.line("LMP Version   ");
    r.line("Skill Level   ", number_and_name(level + 1, skill[level]));
    r.line("Episode       ", number_and_name(e, episode[e]));
    r.line("Map           ", number_and_name(m, lev[9 * (e - 1) + (m - 1)]));
    r.line("Play Mode     ").line("-respawn      ").line("-fast         ").line("-nomonsters   ");
    r.line("Recorded by   ");
}

// A real count as %.0f or %.2f prints it.
std::string real_text(const char* format, double value)
{
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string tics_text(const demo& d)
{
    if (d.missing != 0)
        return real_text("%.2f", d.tick) + " <- file missing " + std::to_string(d.missing) + " byte(s).";
    // A whole count prints as its digits.
    if (d.tick >= 0 && d.tick < 1e15)
        return std::to_string(static_cast<long long>(d.tick));
    return real_text("%.0f", d.tick);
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
    report_text r;
    r.text.reserve(1024);
    r.line("LMP file      ", std::string(shown));
    if (d.is_new())
        new_header_lines(r, d);
    else
        old_header_lines(r, d);
    r.line("Active Player ", present_players(d));
    r.line("Game Tics     ", tics_text(d));
    r.line("Duration      ", tick_to_time(d.tick));
    if (!d.footer.empty())
        r.text += footer_report(d.footer, d.footer_layout);
    std::fwrite(r.text.data(), 1, r.text.size(), stdout);
}
