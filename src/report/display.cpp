// The information report of a loaded demo, its lines put together in
// memory: a listing of thousands of demos spends its time here.
#include <string>
#include <utility>

#include "report/footer_report.h"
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

// "3, Hurt me plenty": a value and its name; the value alone where there
// is no name.
void number_and_name(report_text& r, const char* label, int n, const char* name)
{
    r.line(label).number(n);
    if (name != nullptr)
        r.part(", ").part(name);
    r.end();
}

// The same with two names, the 32-map game's first.
void number_and_names(report_text& r, const char* label, int n, const char* first, const char* second)
{
    r.line(label).number(n).part(", ").part(first).part(" / ").part(second).end();
}

const char* yes_no(int flag)
{
    return flag != 0 ? "Yes" : "No";
}

// A name from a table of count names, or none beyond it.
const char* name_in(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? names[index] : nullptr;
}

// Episode 1 of a layout that DOOM II shares with DOOM is either game: its
// maps 1 to 9 name both, the 32-map game first.
void episode_and_map(report_text& r, const demo& d)
{
    const value_names& names = doom_names();
    const int e = d.field(field::episode);
    const int m = d.field(field::map);
    if (e >= 2 || !d.layout.doom2_episode) {
        number_and_name(r, "Episode       ", e, name_in(names.episode, 5, e < 1 ? -1 : e));
        const bool known = e >= 1 && e <= 4 && m >= 1 && m <= 9;
        number_and_name(r, "Map           ", m, known ? names.lev[9 * (e - 1) + (m - 1)] : nullptr);
    } else if (m >= 10) {
        number_and_name(r, "Episode       ", e, names.episode[0]);
        number_and_name(r, "Map           ", m, name_in(names.lev2, 32, m - 1));
    } else {
        number_and_names(r, "Episode       ", e, names.episode[0], names.episode[1]);
        number_and_names(r, "Map           ", m, names.lev2[m - 1], names.lev[m - 1]);
    }
}

// A field's line: its value by rule, or the bare label where the layout
// has no such field.
void field_line(report_text& r, const char* label, const demo& d, field f, const char* (*shown)(int))
{
    r.line(label);
    if (d.layout.has(f))
        r.part(shown(d.field(f)));
    r.end();
}

void header_lines(report_text& r, const demo& d)
{
    const value_names& names = doom_names();
    const header_layout& layout = d.layout;
    r.line("LMP Version   ");
    if (layout.has(field::version))
        r.part(version_text(layout, d.field(field::version)));
    r.end();
    const int level = d.field(field::skill);
    number_and_name(r, "Skill Level   ", level + 1, names.skill[level]);
    episode_and_map(r, d);
    r.line("Play Mode     ");
    if (layout.has(field::mode)) {
        const int play_mode = d.field(field::mode);
        r.part(play_mode == 0 && d.players == 1 ? "Single" : names.mode[play_mode]);
    }
    r.end();
    field_line(r, "-respawn      ", d, field::respawn, yes_no);
    field_line(r, "-fast         ", d, field::fast, yes_no);
    field_line(r, "-nomonsters   ", d, field::nomonsters, yes_no);
    field_line(r, "Recorded by   ", d, field::viewer, player_name);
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
    const double tick = d.tics.count();
    if (d.tics.missing() != 0)
        r.part(real_text("%.2f", tick)).part(" <- file missing ").number(d.tics.missing()).part(" byte(s).");
    else if (tick >= 0 && tick < 1e15)
        r.number(static_cast<long long>(tick));  // a whole count prints as its digits
    else
        r.part(real_text("%.0f", tick));
    r.end();
}

}  // namespace

std::string present_players(const demo& d)
{
    std::string names;
    for (int p = 0; p < max_players; p++) {
        if (!d.present[p])
            continue;
        if (!names.empty())
            names += ", ";
        names += player_name(p);
    }
    return names;
}

std::string display(const demo& d, std::string_view shown)
{
    report_text r;
    r.text.reserve(1024);
    r.line("LMP file      ", shown);
    header_lines(r, d);
    r.line("Active Player ", present_players(d));
    game_tics(r, d);
    r.line("Duration      ", tick_to_time(d.tics.count()));
    if (const int level = complevel_of(d.layout, d.header))
        r.line("-complevel    ").number(level).end();
    if (d.layout.long_tics())
        r.line("-longtics     ", "Yes");
    if (d.layout.extension != 0)
        r.line("DSDA format   ").number(d.layout.extension).end();
    if (d.after)
        r.text += footer_report(*d.after);
    return std::move(r.text);
}
