// The information report of a loaded demo, its lines put together in
// memory: a listing of thousands of demos spends its time here.
#include <cstdio>
#include <string>
#include <utility>

#include "report/analysis.h"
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
        if (value.empty())
            return *this;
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
    // A line whose value may be missing: then the label alone.
    report_text& line_of(const char* label, const char* value) { return line(label, value ? value : ""); }
};

// "3, Hurt me plenty": a value and its name; the value alone where there
// is no name.
void number_and_name(report_text& r, const char* label, int n, std::string_view name)
{
    r.line(label).number(n);
    if (!name.empty())
        r.part(", ").part(name);
    r.end();
}

const char* yes_no(const std::optional<bool>& flag)
{
    return flag ? (*flag ? "Yes" : "No") : nullptr;
}

// A name from a table of count names, or none beyond it.
const char* name_in(const char* const* names, int count, int index)
{
    return names != nullptr && index >= 0 && index < count ? names[index] : nullptr;
}

std::string text_of(const char* name)
{
    return name != nullptr ? name : "";
}

// "first / second": both games, the 32-map game first.
std::string both_names(const char* first, const char* second)
{
    return std::string(first) + " / " + second;
}

// Episode 1 of a layout that DOOM II shares with DOOM is either game: its
// maps 1 to 9 name both, the 32-map game first.
void episode_and_map(report_values& v, const demo& d, const value_names& names)
{
    const int e = d.field(field::episode);
    const int m = d.field(field::map);
    v.episode = e;
    v.map = m;
    if (e >= 2 || !d.layout.doom2_episode) {
        v.episode_name = text_of(name_in(names.episode, names.episodes + 1, e < 1 ? -1 : e));
        const bool known = e >= 1 && e <= names.episodes && m >= 1 && m <= maps_per_episode;
        v.map_name = text_of(known ? names.lev[maps_per_episode * (e - 1) + (m - 1)] : nullptr);
    } else if (m >= 10) {
        v.episode_name = names.episode[0];
        v.map_name = text_of(name_in(names.lev2, 32, m - 1));
    } else {
        v.episode_name = both_names(names.episode[0], names.episode[1]);
        v.map_name = both_names(names.lev2[m - 1], names.lev[m - 1]);
    }
}

// A flag's value, where the layout has the flag.
std::optional<bool> flag_of(const demo& d, field f)
{
    if (!d.layout.has(f))
        return std::nullopt;
    return d.field(f) != 0;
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
    const double tick = d.tics.count();
    if (d.tics.missing() != 0)
        return real_text("%.2f", tick);
    if (tick >= 0 && tick < 1e15)
        return std::to_string(static_cast<long long>(tick));  // a whole count prints as its digits
    return real_text("%.0f", tick);
}

void header_lines(report_text& r, const report_values& v)
{
    r.line("LMP Version   ", v.version);
    r.line("Skill Level   ").number(v.skill);
    if (v.skill_name != nullptr)
        r.part(", ").part(v.skill_name);
    r.end();
    number_and_name(r, "Episode       ", v.episode, v.episode_name);
    number_and_name(r, "Map           ", v.map, v.map_name);
    r.line_of("Play Mode     ", v.mode);
    r.line_of("-respawn      ", yes_no(v.respawn));
    r.line_of("-fast         ", yes_no(v.fast));
    r.line_of("-nomonsters   ", yes_no(v.nomonsters));
    r.line_of("Recorded by   ", v.recorded_by);
}

std::string joined_players(const report_values& v)
{
    std::string names;
    for (const char* name : v.players) {
        if (name == nullptr)
            break;
        if (!names.empty())
            names += ", ";
        names += name;
    }
    return names;
}

void game_tics(report_text& r, const report_values& v)
{
    r.line("Game Tics     ").part(v.tics);
    if (v.missing != 0)
        r.part(" <- file missing ").number(v.missing).part(" byte(s).");
    r.end();
}

}  // namespace

report_values values_of(const demo& d)
{
    const value_names& names = names_of(d.layout.names);
    const header_layout& layout = d.layout;
    report_values v;
    if (layout.has(field::version))
        v.version = version_text(layout, d.field(field::version));
    v.complevel = complevel_of(layout, d.header);
    v.long_tics = layout.long_tics();
    const int level = d.field(field::skill);
    v.skill = level + 1;
    v.skill_name = name_in(names.skill, 5, level);
    episode_and_map(v, d, names);
    if (layout.has(field::mode)) {
        const int play_mode = d.field(field::mode);
        v.mode = play_mode == 0 && d.players == 1 ? "Single" : name_in(names.mode, 3, play_mode);
    }
    v.respawn = flag_of(d, field::respawn);
    v.fast = flag_of(d, field::fast);
    v.nomonsters = flag_of(d, field::nomonsters);
    if (layout.has(field::viewer))
        v.recorded_by = within(d.field(field::viewer), 0, layout.players.count - 1)
                            ? player_name(layout, d.field(field::viewer))
                            : nullptr;
    std::size_t n = 0;
    for (int p = 0; p < layout.players.count; p++) {
        if (d.present[p])
            v.players[n++] = player_name(layout, p);
    }
    v.tics = tics_text(d);
    v.missing = d.tics.missing();
    v.seconds = duration_seconds(d.tics.count());
    v.duration = tick_to_time(d.tics.count());
    v.dsda_format = layout.extension;
    return v;
}

std::string present_players(const demo& d)
{
    return joined_players(values_of(d));
}

std::string display(const demo& d, std::string_view shown, const analysis_values* analysis)
{
    const report_values v = values_of(d);
    report_text r;
    r.text.reserve(1024);
    r.line("LMP file      ", shown);
    header_lines(r, v);
    r.line("Active Player ", joined_players(v));
    game_tics(r, v);
    r.line("Duration      ", v.duration);
    if (v.complevel != 0)
        r.line("-complevel    ").number(v.complevel).end();
    if (v.long_tics)
        r.line("-longtics     ", "Yes");
    if (v.dsda_format != 0)
        r.line("DSDA format   ").number(v.dsda_format).end();
    if (d.after)
        r.text += footer_report(*d.after);
    if (analysis != nullptr)
        r.text += analysis_lines(*analysis);
    return std::move(r.text);
}
