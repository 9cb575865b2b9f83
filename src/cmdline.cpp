#include "cmdline.h"

#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "names.h"
#include "numbers.h"

namespace {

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
    "Usage: tavorin [options] <file or pattern>\n"
    "  <file or pattern>          report of every matching demo\n"
    "  --json <file or pattern>   the same as JSON Lines, one object per file\n"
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
    "  -heretic                   Heretic demos: 6-byte inputs. With the 7-byte\n"
    "                             header also Heretic's names, episodes 1 to 5 and\n"
    "                             player 1's flag bits: -respawn, -nomonsters and\n"
    "                             long tics (7-byte inputs)\n"
    "  -? | -h | -help            the classic usage text\n"
    "  --help                     this text\n"
    "  --version                  the version line\n"
    "Options start with - or /. -cut, -chop, -wait and -convert run at once: put\n"
    "-heretic before them. A name without a dot gets .lmp; tics may have a fraction.\n"
    "\n"
    "Reads 7-byte (1.0 to 1.2) and 13-byte (1.4 to 1.9) headers, 1.91, Boom, MBF,\n"
    "LxDoom, PrBoom, MBF21 and DSDA demos, and the footers engines write.\n"
    "A pattern picks the regular files of one folder: * any run of characters,\n"
    "? one character, letter case ignored; names starting with . match only a\n"
    "pattern that does. Matches come in byte order. Quote it on a Unix shell.\n"
    "Out is written under a hidden temporary name in its folder, then renamed\n"
    "over Out: a failed job leaves Out as it was. In is never changed.\n"
    "\n"
    "Exit codes: 0 success, also a listing or edit that skipped files; 1 a\n"
    "command-line error or a listing that matches nothing; 2 a rejected demo or\n"
    "text in a job of In and Out; 3 a failed job of In and Out, or an edit that\n"
    "matches nothing.\n"
    "More in README.md and in man tavorin.\n";

// The walk: the arguments, where it stands, and what it found so far.
struct walk {
    int argc;
    const char* const* argv;
    int i;
    options& o;
    std::optional<failure> failed;

    // Arguments from the current one to the end, the current one included.
    int left() const { return argc - i; }
    const char* arg(int k = 0) const { return argv[i + k]; }

    // Stop with a message and an exit code.
    bool fail(const std::string& message)
    {
        failed = refusal(exit_code::usage, message);
        return false;
    }

    // Stop with a job.
    bool stop(job what)
    {
        o.what = what;
        return false;
    }
};

// --json lists and does nothing else.
bool json_conflict(walk& w)
{
    return w.fail("--json lists demos only.\n");
}

// A message with its %s filled in.
std::string message_of(const char* format, const std::string& value)
{
    const char* at = std::strstr(format, "%s");
    return std::string(format, at) + value + (at + 2);
}

bool take_name(walk& w, const char* arg, std::string& dst, bool text = false)
{
    auto name = process_ext(arg, std::string::npos);
    if (name && text && std::strchr(arg, '.') == nullptr)
        name->replace(name->size() - 4, 4, ".txt");
    if (name && host_name_length(*name) <= host_max_path()) {
        dst = std::move(*name);
        return true;
    }
    return w.fail(message_of("File name too long - \"%s\"\n", arg));
}

bool take_version(walk& w, const char* arg, const char* invalid)
{
    w.o.version = version_from_text(arg);
    if (within(version_digit(w.o.version), 4, 9))
        return true;
    return w.fail(message_of(invalid, arg));
}

// -viewer [player #]: a next argument of one character that reads as 1 to
// 4 is taken; 0 or a non-digit is left for the walk; 5 to 9 is an error.
bool viewer_option(walk& w)
{
    if (w.o.json)
        return json_conflict(w);
    w.o.viewer = viewer_request::cycle;
    w.i += 1;
    if (w.left() < 1 || std::strlen(w.arg()) != 1)
        return true;
    const char c = w.arg()[0];
    const int n = (c >= '0' && c <= '9') ? c - '0' : 0;
    if (n == 0)
        return true;
    if (n > max_players)
        return w.fail(message_of("Invalid viewpoint - %s.\n", w.arg()));
    w.o.viewer = viewer_request::player;
    w.o.viewer_player = n - 1;
    w.i += 1;
    return true;
}

bool ver_option(walk& w)
{
    if (w.o.json)
        return json_conflict(w);
    if (w.left() < 2)
        return w.fail(message_of("LMP version required for %s.\n", w.arg()));
    if (!take_version(w, w.arg(1), "Invalid LMP version - \"%s\"\n"))
        return false;
    w.i += 2;
    return true;
}

// In and Out of a file-to-file job: default extension, then they must not
// lead to one file.
bool file_pair(walk& w, const char* in, const char* out, bool text_in = false, bool text_out = false)
{
    if (!take_name(w, in, w.o.file, text_in) || !take_name(w, out, w.o.out, text_out))
        return false;
    if (w.o.file == w.o.out || host_same_file(w.o.file, w.o.out))
        return w.fail("In.LMP and Out.LMP must be different files.\n");
    return true;
}

// -cut, -chop and -wait need their arguments all there.
bool require(walk& w, int needed)
{
    if (w.left() >= needed)
        return true;
    char text[128];
    std::snprintf(text, sizeof text, "%d more parameter(s) required for ", needed - w.left());
    return w.fail(text + std::string(w.arg()) + ".\n");
}

// -convert In Out [version]
bool convert_option(walk& w)
{
    if (w.left() < 3)
        return w.fail(message_of("In.LMP and Out.LMP required for %s.\n", w.arg()));
    if (!file_pair(w, w.arg(1), w.arg(2)))
        return false;
    if (w.left() >= 4 && !take_version(w, w.arg(3), "Invalid target version - \"%s\"\n"))
        return false;
    return w.stop(job::convert);
}

bool cut_option(walk& w)
{
    if (!require(w, 5) || !file_pair(w, w.arg(3), w.arg(4)))
        return false;
    w.o.start = read_double(w.arg(1));
    w.o.tics = read_double(w.arg(2));
    return w.stop(job::cut);
}

bool chop_or_wait_option(walk& w, job what)
{
    if (!require(w, 4) || !file_pair(w, w.arg(2), w.arg(3)))
        return false;
    w.o.tics = read_double(w.arg(1));
    return w.stop(what);
}

// One option; false when the walk stops here.
bool take_option(walk& w)
{
    const char* name = w.arg() + 1;
    const auto is = [name](const char* word) { return std::strcmp(name, word) == 0; };
    const auto is_long = [&w](const char* word) { return std::strcmp(w.arg(), word) == 0; };
    if (is("?") || is("h") || is("help"))
        return w.stop(job::usage);
    if (is_long("--help"))
        return w.stop(job::help);
    if (is_long("--version"))
        return w.stop(job::version);
    if (is_long("--json")) {
        if (w.o.viewer != viewer_request::none || w.o.version != 0)
            return json_conflict(w);
        w.o.json = true;
        w.i += 1;
        return true;
    }
    if (is("viewer"))
        return viewer_option(w);
    if (is("heretic")) {
        w.o.game = game::heretic;
        w.i += 1;
        return true;
    }
    if (is("ver"))
        return ver_option(w);
    const bool file_job = is("convert") || is("cut") || is("chop") || is("wait") || is("totext") || is("fromtext");
    if (file_job && w.o.json)
        return json_conflict(w);
    if (is("convert"))
        return convert_option(w);
    if (is("cut"))
        return cut_option(w);
    if (is("chop"))
        return chop_or_wait_option(w, job::chop);
    if (is("wait"))
        return chop_or_wait_option(w, job::wait);
    if (is("totext") || is("fromtext"))  // -totext <In> <Out>: In .lmp, Out .txt by default; -fromtext the other way
        return require(w, 3) && file_pair(w, w.arg(1), w.arg(2), is("fromtext"), is("totext")) &&
               w.stop(is("totext") ? job::totext : job::fromtext);
    return w.fail(message_of("Invalid parameter - \"%s\"\n", w.arg()));
}

bool file_argument(walk& w)
{
    if (!w.o.file.empty())
        return w.fail(message_of("LMP file already specified - \"%s\"\n", w.o.file));
    if (!take_name(w, w.arg(), w.o.file))
        return false;
    w.i += 1;
    return true;
}

}  // namespace

outcome<options> parse_command_line(int argc, const char* const* argv)
{
    options o;
    if (argc < 2)
        return o;
    walk w{argc, argv, 1, o, std::nullopt};
    while (w.i < argc) {
        const char* arg = w.arg();
        const bool go_on = (arg[0] == '-' || arg[0] == '/') ? take_option(w) : file_argument(w);
        if (!go_on) {
            if (w.failed)
                return std::move(*w.failed);
            return o;
        }
    }
    if (o.file.empty())
        return refusal(exit_code::usage, "You must specify a LMP file.\n");
    o.what = (o.viewer == viewer_request::none && o.version == 0) ? job::listing : job::edit;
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
    const char* end = std::strchr(usage_text, '\n');
    std::fwrite(usage_text, 1, static_cast<std::size_t>(end - usage_text + 1), stdout);
}
