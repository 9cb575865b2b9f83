#include "cmdline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "host/host.h"
#include "names.h"
#include "numbers.h"

namespace {

// The first line doubles as the version line: display_version prints up to and including the first
// newline, so that newline must stay.
const char* const usage_text =
    "Tavorin 1.0.0 2026-12-21\n"
    "Copyright (c) 2026 The Tavorin developers, MIT License\n"
    "\n"
    "Usage : Tavorin <File[.LMP]> | [options]\n"
    "\n"
    "Options can start with '-' or '/'.\n"
    "-ver <version>\n"
    "  Change LMP file version. Version can be 1.4 - 1.9\n"
    "-viewer [player #]\n"
    "  Cycle viewpoint, or, 1=Green, 2=Indigo, 3=Brown, 4=Red\n"
    "-convert <In[.LMP]> <Out[.LMP]> [version]\n"
    "  Converts 1.0 - 1.2 LMP to 1.4 - 1.9 LMP format\n"
    "-heretic\n"
    "  Must be used with Heretic LMP for -chop or -wait\n"
    "-chop <tics> <In[.LMP]> <Out[.LMP]>\n"
    "  Remove some tics at the end of LMP, 35 gametics = 1 second\n"
    "-wait <tics> <In[.LMP]> <Out[.LMP]>\n"
    "  Append some idle tics at the end of LMP\n";

// After the usage text's first line: every option, what -heretic changes,
// the formats, patterns, exit codes and how Out is written. 40 lines at
// most in all, of 80 columns at most, ASCII.
const char* const help_text =
    "Lists, edits, cuts and converts DOOM, DOOM II and Heretic demos (LMP files).\n"
    "\n"
    "Usage: tavorin [options] <file, pattern or folder>...\n"
    "  <file or pattern>...       report of every demo named, in the order given\n"
    "  --json <file or pattern>   the same as JSON Lines, one object per file\n"
    "  -analysis                  the report adds turbo, pauses, saves, joins, the\n"
    "                             signature, -complevel and category (also --json)\n"
    "  -r | --recursive           a folder's sub-folders too\n"
    "  -ver <version>             set the version (1.4 to 1.9) in place\n"
    "  -viewer [player #]         next present player's view, or 1=Green 2=Indigo\n"
    "                             3=Brown 4=Red, in place\n"
    "  -cut <start> <end> <In> <Out>  remove tics start to end (counted from 1)\n"
    "  -chop <tics> <In> <Out>    remove tics at the end (35 tics = 1 second)\n"
    "  -wait <tics> <In> <Out>    append idle tics at the end\n"
    "  -convert <In> <Out> [version]  7-byte-header demo to version 1.4 to 1.9\n"
    "                             (1.9, or an earlier -ver, by default)\n"
    "  -totext <In> <Out>         the demo as text (Out .txt by default)\n"
    "  -fromtext <In> <Out>       the demo a text describes (In .txt by default)\n"
    "  -heretic                   Heretic demos: 6-byte inputs; 7-byte headers get\n"
    "                             Heretic's names, episodes 1 to 5, -respawn,\n"
    "                             -nomonsters and long tics (7-byte inputs)\n"
    "  -? | -h | -help            the classic usage text; --help this text\n"
    "  --version, --              the version line; every word after -- is a file\n"
    "Options start with - or /; any other word starting with / is a path on Unix.\n"
    "Jobs of In and Out take exactly their words, after -heretic. A name whose last\n"
    "part has no dot gets .lmp. Tics and versions are decimal numbers (1e1 = 10).\n"
    "A pattern picks the regular files of one folder: * any run of characters,\n"
    "? one character, letter case ignored; names starting with . match only a\n"
    "pattern that does. A folder means its .lmp files. All in byte order.\n"
    "Reads 7-byte (1.0 to 1.2) and 13-byte (1.4 to 1.9) headers, 1.91, Boom, MBF,\n"
    "LxDoom, PrBoom, MBF21 and DSDA demos, and the footers engines write.\n"
    "Out is written under a hidden temporary name in its folder, then renamed\n"
    "over Out: a failed job leaves Out as it was. In is never changed.\n"
    "\n"
    "Exit codes: 0 success, also a listing or edit that skipped files; 1 a\n"
    "command-line error or a listing with a word that matches nothing; 2 a\n"
    "rejected demo or text in a file-to-file job; 3 a failed file-to-file job,\n"
    "or an edit with a word that matches nothing.\n"
    "More in README.md and in man tavorin.\n";

struct walk;

// A setting counts for some jobs: one bit per job.
constexpr unsigned bit(job j)
{
    return 1u << static_cast<unsigned>(j);
}
constexpr unsigned file_jobs =
    bit(job::cut) | bit(job::chop) | bit(job::wait) | bit(job::convert) | bit(job::totext) | bit(job::fromtext);
constexpr unsigned every_job = bit(job::listing) | bit(job::edit) | file_jobs;

// How a file-to-file job takes its words after its option, by position,
// whatever they look like: its numbers, In and Out, and for -convert an
// optional target version. Nothing may follow them.
struct file_form {
    job what = job::usage;
    int numbers = 0;                  // before In and Out
    bool version_after = false;       // a target version may follow Out
    const char* too_few = nullptr;    // "...%s..." when In or Out is missing; else the count of what is
    bool text_in = false;             // In is a text: .txt where .lmp would be added
    bool text_out = false;            // Out is a text
};

// One option of the table.
struct option_row {
    const char* name;     // after its '-' (or '/'), such as "ver"; or the whole word, such as "--json"
    bool slash;           // may also be written with '/'
    bool (*take)(walk&, const option_row&);
    unsigned used_by;     // a setting: the jobs it counts for
    file_form form;       // a file-to-file job
};

// The parse: the arguments, where it stands, and what it found so far.
struct walk {
    int argc;
    const char* const* argv;
    int i;
    options& o;
    std::optional<failure> failed;
    bool words_only = false;   // after "--"
    // The settings given, as typed: each must count for the job.
    std::vector<std::pair<const option_row*, std::string>> settings;
    std::string edit_option;   // the first -ver or -viewer, as typed

    // Arguments from the current one to the end, the current one included.
    int left() const { return argc - i; }
    // There is no bounds check: k must be below left(), so handlers test left() before they read
    // ahead.
    const char* arg(int k = 0) const { return argv[i + k]; }

    // Stop with a message and an exit code.
    bool fail(const std::string& message, std::string note = std::string())
    {
        failed = refusal(exit_code::usage, message);
        failed->note = std::move(note);
        return false;
    }

    // Stop with a job.
    bool stop(job what)
    {
        o.what = what;
        return false;
    }

    // A setting, taken with count words.
    bool set(const option_row& row, int count)
    {
        settings.emplace_back(&row, arg());
        i += count;
        return true;
    }
};

// A message with its %s filled in; a name in it shows no control byte.
std::string message_of(const char* format, const std::string& value)
{
    const char* at = std::strstr(format, "%s");
    return std::string(format, at) + printable(value) + (at + 2);
}

// --json lists and does nothing else.
bool json_conflict(walk& w)
{
    return w.fail("--json lists demos only.\n");
}

// A name with its default extension: what an existing file of the name
// is decides it where the last component has no dot.
bool take_name(walk& w, const char* arg, std::string& dst, bool text = false)
{
    const std::string typed = arg;
    const std::size_t last_at = host_dir_part(typed).size();
    typed_name as_typed = typed_name::nothing;
    if (needs_ext(typed, last_at)) {
        const path_kind kind = host_path_info(typed).kind;
        if (kind == path_kind::regular || kind == path_kind::link)
            as_typed = typed_name::regular_file;
        else if (kind == path_kind::other)
            as_typed = typed_name::other_file;
    }
    auto name = process_ext(typed, last_at, as_typed, std::string::npos);
    if (name && text && name->size() == typed.size() + 4)
        name->replace(typed.size(), 4, ".txt");
    if (name && host_name_length(*name) <= host_max_path()) {
        dst = std::move(*name);
        return true;
    }
    return w.fail(message_of("File name too long - \"%s\"\n", arg));
}

// A number in full, or "Invalid number".
bool take_number(walk& w, const char* arg, double& value)
{
    if (!is_number(arg))
        return w.fail(message_of("Invalid number - \"%s\"\n", arg));
    value = read_double(arg);
    return true;
}

bool take_version(walk& w, const char* arg, const char* invalid)
{
    if (!is_number(arg))
        return w.fail(message_of("Invalid number - \"%s\"\n", arg));
    w.o.version = version_from_text(arg);
    if (within(version_digit(w.o.version), 4, 9))
        return true;
    return w.fail(message_of(invalid, arg));
}

bool help_option(walk& w, const option_row&)
{
    return w.stop(job::usage);
}

bool full_help_option(walk& w, const option_row&)
{
    return w.stop(job::help);
}

bool version_option(walk& w, const option_row&)
{
    return w.stop(job::version);
}

bool json_option(walk& w, const option_row& row)
{
    if (w.o.viewer != viewer_request::none || w.o.version != 0)
        return json_conflict(w);
    w.o.json = true;
    return w.set(row, 1);
}

bool analysis_option(walk& w, const option_row& row)
{
    w.o.analysis = true;
    return w.set(row, 1);
}

bool recursive_option(walk& w, const option_row& row)
{
    w.o.recursive = true;
    return w.set(row, 1);
}

bool heretic_option(walk& w, const option_row& row)
{
    w.o.game = game::heretic;
    return w.set(row, 1);
}

// -viewer [player #]: a next argument of one character that reads as 1 to
// 4 is taken; 0 or a non-digit is left for the walk; 5 to 9 is an error.
bool viewer_option(walk& w, const option_row& row)
{
    if (w.o.json)
        return json_conflict(w);
    if (w.edit_option.empty())
        w.edit_option = w.arg();
    w.o.viewer = viewer_request::cycle;
    if (w.left() < 2 || std::strlen(w.arg(1)) != 1)
        return w.set(row, 1);
    const char c = w.arg(1)[0];
    const int n = (c >= '0' && c <= '9') ? c - '0' : 0;
    if (n == 0)
        return w.set(row, 1);
    if (n > max_players)
        return w.fail(message_of("Invalid viewpoint - %s.\n", w.arg(1)));
    w.o.viewer = viewer_request::player;
    w.o.viewer_player = n - 1;
    return w.set(row, 2);
}

bool ver_option(walk& w, const option_row& row)
{
    if (w.o.json)
        return json_conflict(w);
    if (w.left() < 2)
        return w.fail(message_of("LMP version required for %s.\n", w.arg()));
    if (!take_version(w, w.arg(1), "Invalid LMP version - \"%s\"\n"))
        return false;
    if (w.edit_option.empty())
        w.edit_option = w.arg();
    return w.set(row, 2);
}

// Every setting given must count for the job, named as typed.
bool settings_count_for(walk& w, job what, const std::string& job_option)
{
    for (const auto& [row, typed] : w.settings) {
        if ((row->used_by & bit(what)) == 0)
            return w.fail(printable(typed) + " cannot be used with " + printable(job_option) + ".\n");
    }
    return true;
}

// In and Out of a file-to-file job: default extension, then they must not
// lead to one file.
bool file_pair(walk& w, const char* in, const char* out, const file_form& form)
{
    if (!take_name(w, in, w.o.file, form.text_in) || !take_name(w, out, w.o.out, form.text_out))
        return false;
    if (w.o.file == w.o.out || host_same_file(w.o.file, w.o.out))
        return w.fail("In.LMP and Out.LMP must be different files.\n");
    return true;
}

// A file-to-file job: its words all there, no file word before it, the
// settings before it its own, In and Out, its numbers, and nothing after.
bool file_job_option(walk& w, const option_row& row)
{
    const file_form& form = row.form;
    if (w.o.json)
        return json_conflict(w);
    const int needed = form.numbers + 2;  // after the option
    if (w.left() - 1 < needed) {
        if (form.too_few != nullptr)
            return w.fail(message_of(form.too_few, w.arg()));
        char text[64];
        std::snprintf(text, sizeof text, "%d more parameter(s) required for ", needed + 1 - w.left());
        return w.fail(text + printable(w.arg()) + ".\n");
    }
    if (!w.o.words.empty())
        return w.fail(message_of("Unexpected argument - \"%s\"\n", w.o.words.front().typed));
    if (!settings_count_for(w, form.what, w.arg()))
        return false;
    if (!file_pair(w, w.arg(form.numbers + 1), w.arg(form.numbers + 2), form))
        return false;
    double* const numbers[] = {form.numbers == 2 ? &w.o.start : &w.o.tics, &w.o.tics};
    for (int k = 0; k < form.numbers; k++) {
        if (!take_number(w, w.arg(1 + k), *numbers[k]))
            return false;
    }
    int taken = 1 + needed;
    if (form.version_after && w.left() > taken) {
        if (!take_version(w, w.arg(taken), "Invalid target version - \"%s\"\n"))
            return false;
        taken++;
    }
    if (w.left() > taken)
        return w.fail(message_of("Unexpected argument - \"%s\"\n", w.arg(taken)));
    return w.stop(form.what);
}

// The options. A new one is a row here and its routine; a new job also a
// file_form, its place in program.cpp and a line of the help.
const option_row option_table[] = {
    {"?", true, help_option, 0, {}},
    {"h", true, help_option, 0, {}},
    {"help", true, help_option, 0, {}},
    {"--help", false, full_help_option, 0, {}},
    {"--version", false, version_option, 0, {}},
    {"--json", false, json_option, bit(job::listing), {}},
    {"analysis", false, analysis_option, bit(job::listing), {}},
    {"r", false, recursive_option, bit(job::listing) | bit(job::edit), {}},
    {"--recursive", false, recursive_option, bit(job::listing) | bit(job::edit), {}},
    {"heretic", true, heretic_option, every_job, {}},
    {"ver", true, ver_option, bit(job::edit) | bit(job::convert), {}},
    {"viewer", true, viewer_option, bit(job::edit), {}},
    {"convert", true, file_job_option, 0, {job::convert, 0, true, "In.LMP and Out.LMP required for %s.\n"}},
    {"cut", true, file_job_option, 0, {job::cut, 2, false, nullptr}},
    {"chop", true, file_job_option, 0, {job::chop, 1, false, nullptr}},
    {"wait", true, file_job_option, 0, {job::wait, 1, false, nullptr}},
    {"totext", true, file_job_option, 0, {job::totext, 0, false, nullptr, false, true}},
    {"fromtext", true, file_job_option, 0, {job::fromtext, 0, false, nullptr, true, false}},
};

bool is_long(const option_row& row)
{
    return row.name[0] == '-';
}

// The option a word names: "-name", "/name" where the row allows it, or
// the whole word of a "--" option.
const option_row* find_option(const char* word)
{
    for (const option_row& row : option_table) {
        if (is_long(row) ? std::strcmp(word, row.name) == 0
                         : (word[0] == '-' || (word[0] == '/' && row.slash)) && std::strcmp(word + 1, row.name) == 0)
            return &row;
    }
    return nullptr;
}

// A word is an option when it begins with '-'; with '/' only where it
// names an option or where no path begins with '/'. After "--" none is.
bool is_option(const walk& w, const char* word)
{
    if (w.words_only)
        return false;
    if (word[0] == '-')
        return true;
    return word[0] == '/' && (!host_slash_starts_paths() || find_option(word) != nullptr);
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The edits, letter case aside, that make one text the other.
std::size_t distance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); j++)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); i++) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); j++) {
            const std::size_t above = row[j];
            const std::size_t change = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, change});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The hint for an unknown option: the nearest option, when it is close
// (two edits at most, and a third of the longer word), and the help.
std::string hint_for(const std::string& word)
{
    std::string nearest;
    std::size_t best = 3;
    for (const option_row& row : option_table) {
        const std::string spelled =
            is_long(row) ? row.name : std::string(word[0] == '/' && row.slash ? "/" : "-") + row.name;
        const std::size_t d = distance(word, spelled);
        if (d < best && d * 3 <= std::max(word.size(), spelled.size())) {
            best = d;
            nearest = spelled;
        }
    }
    std::string hint = nearest.empty() ? std::string() : "did you mean " + nearest + "?\n";
    return hint + "tavorin --help lists every option.\n";
}

bool take_option(walk& w)
{
    const option_row* row = find_option(w.arg());
    if (row == nullptr)
        return w.fail(message_of("Invalid parameter - \"%s\"\n", w.arg()), hint_for(w.arg()));
    return row->take(w, *row);
}

bool file_argument(walk& w)
{
    file_word word{w.arg(), std::string()};
    if (!take_name(w, w.arg(), word.name))
        return false;
    w.o.words.push_back(std::move(word));
    w.i += 1;
    return true;
}

}  // namespace

outcome<options> parse_command_line(int argc, const char* const* argv, const start_up& s)
{
    options o;
    o.marks = s.utf8_console ? &utf8_marks : &cp437_marks;
    if (argc < 2)
        return o;
    walk w{argc, argv, 1, o, std::nullopt, false, {}, std::string()};
    while (w.i < argc) {
        const char* arg = w.arg();
        if (!w.words_only && std::strcmp(arg, "--") == 0) {
            w.words_only = true;
            w.i += 1;
            continue;
        }
        const bool go_on = is_option(w, arg) ? take_option(w) : file_argument(w);
        if (!go_on) {
            if (w.failed)
                return std::move(*w.failed);
            return o;
        }
    }
    if (o.words.empty())
        return refusal(exit_code::usage, "You must specify a LMP file.\n");
    o.what = (o.viewer == viewer_request::none && o.version == 0) ? job::listing : job::edit;
    if (!settings_count_for(w, o.what, w.edit_option))
        return std::move(*w.failed);
    return o;
}

void display_help()
{
    std::fputs(usage_text, stdout);
}

void display_full_help()
{
    display_version();
    std::fputs(help_text, stdout);
}

void display_version()
{
    // The added 1 includes the newline in the count written.
    const char* end = std::strchr(usage_text, '\n');
    std::fwrite(usage_text, 1, static_cast<std::size_t>(end - usage_text + 1), stdout);
}
