// The information report of a loaded demo, its lines put together in
// memory: a listing of thousands of demos spends its time here.
#include <string>
#include <utility>

#include "report/report.h"

namespace {

// The report's text, a line at a time: its label, padded to the colon,
// then its parts.
struct report_text {
    std::string text;

    report_text& line(const char* label)
    {
        text += label;
        text += ':';
        return *this;
    }
    // The first part follows the colon after a blank; an empty field has
    // no blank after its colon.
    report_text& part(std::string_view value)
    {
        if (text.back() == ':')
            text += ' ';
        text += value;
        return *this;
    }
    report_text& number(long long n) { return part(std::to_string(n)); }
    report_text& end()
    {
        text += '\n';
        return *this;
    }
    report_text& line(const char* label, std::string_view value) { return line(label).part(value).end(); }
};

// "3, Hurt me plenty": a value and its name.
void number_and_name(report_text& r, const char* label, int n, const char* name)
{
    r.line(label).number(n).part(", ").part(name).end();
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
        number_and_name(r, "Episode       ", e, episode[e]);
        number_and_name(r, "Map           ", m, lev[9 * (e - 1) + (m - 1)]);
    } else if (m >= 10) {
        number_and_name(r, "Episode       ", e, episode[0]);
        number_and_name(r, "Map           ", m, lev2[m - 1]);
    } else {
        r.line("Episode       ").number(e).part(", ").part(episode[0]).part(" / ").part(episode[1]).end();
        r.line("Map           ").number(m).part(", ").part(lev2[m - 1]).part(" / ").part(lev[m - 1]).end();
    }
}

void new_header_lines(report_text& r, const demo& d)
{
    const int version = d.field(&header_layout::version);
    const int level = d.field(&header_layout::skill);
    const int play_mode = d.field(&header_layout::mode);
    r.line("LMP Version   ").part("1.").number(version - 100).end();
    number_and_name(r, "Skill Level   ", level + 1, skill[level]);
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
    r.line("LMP Version   ").end();
    number_and_name(r, "Skill Level   ", level + 1, skill[level]);
    number_and_name(r, "Episode       ", e, episode[e]);
    number_and_name(r, "Map           ", m, lev[9 * (e - 1) + (m - 1)]);
    r.line("Play Mode     ").end().line("-respawn      ").end().line("-fast         ").end();
    r.line("-nomonsters   ").end().line("Recorded by   ").end();
}

// A real count as %.0f or %.2f prints it.
std::string real_text(const char* format, double value)
{
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void game_tics(report_text& r, const demo& d)
{
    r.line("Game Tics     ");
    if (d.missing != 0)
        r.part(real_text("%.2f", d.tick)).part(" <- file missing ").number(d.missing).part(" byte(s).");
    else if (d.tick >= 0 && d.tick < 1e15)
        r.number(static_cast<long long>(d.tick));  // a whole count prints as its digits
    else
        r.part(real_text("%.0f", d.tick));
    r.end();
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

std::string display(const demo& d, std::string_view shown)
{
    report_text r;
    r.text.reserve(1024);
    r.line("LMP file      ", shown);
    if (d.is_new())
        new_header_lines(r, d);
    else
        old_header_lines(r, d);
    r.line("Active Player ", present_players(d));
    game_tics(r, d);
    r.line("Duration      ", tick_to_time(d.tick));
    if (!d.footer.empty())
        r.text += footer_report(d.footer, d.footer_layout);
    return std::move(r.text);
}
