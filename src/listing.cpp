#include "listing.h"

#include <cerrno>
#include <cstdio>
#include <set>
#include <utility>

#include "console.h"
#include "host/host.h"
#include "matches.h"
#include "names.h"
#include "report/analysis.h"
#include "report/json.h"
#include "report/report.h"

namespace {

// What the listing says of one match: its report, or why there is none.
struct listed {
    bool opened = false;  // a report, or the loader's rejection
    std::string text;
    std::string reason;   // why it could not be opened, for standard error
    std::string path;
    file_id id;           // the file opened, to list each file once
};

// A message without its line end.
std::string_view one_line(const std::string& message)
{
    std::string_view line(message);
    while (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return line;
}

// Load and report one match, as text or as JSON. It runs beside the
// others, so it only puts its text together; the caller prints it.
listed list_one(const std::string& path, const std::string& name, const options& o)
{
    const std::string shown = o.json ? std::string() : printable(all_lower(name));
    file_status status;
    errno = 0;
    const host_file file = open_demo(path, open_mode::read, status);
    listed out;
    out.path = path;
    const auto cannot_open = [&](int error) {
        out.text = o.json ? json_invalid(path, "Cannot open LMP file") : cannot_open_line(shown);
        out.reason = reason_line(path, error);
        return out;
    };
    if (!file.is_open())
        return cannot_open(errno);
    out.id = status.id;
    // With -analysis, the analysis's walk finds where the tics of records
    // of one size end; those of varying length the loader walks.
    const load_scope scope = o.analysis ? load_scope::header : load_scope::whole;
    outcome<demo> loaded = load_demo(file, status, printable(name), o.game, scope);
    if (loaded && scope == load_scope::header && loaded->layout.input.actions)
        loaded = load_demo(file, status, printable(name), o.game);
    if (!loaded && loaded.error().code != exit_code::rejected)
        return cannot_open(loaded.error().error);
    std::optional<analysis_values> analysis;
    if (loaded && o.analysis) {
        outcome<analysis_values> analysed =
            analyse(*loaded, file, scope == load_scope::whole || loaded->layout.input.actions);
        if (!analysed)
            return cannot_open(analysed.error().error);
        analysis = std::move(*analysed);
    }
    const analysis_values* a = analysis ? &*analysis : nullptr;
    out.opened = true;
    if (o.json)
        out.text = loaded ? json_demo(path, *loaded, a) : json_invalid(path, one_line(loaded.error().message));
    else if (!loaded)
        out.text = loaded.error().message + "Not a valid LMP file - \"" + shown + "\"\n";
    else
        out.text = display(*loaded, shown, a);
    return out;
}

// The files listed so far: by identity, and by path where the system
// gave none. A file that two words or links lead to is listed once.
class listed_files {
public:
    bool first_time(const listed& l)
    {
        if (l.id.known())
            return ids_.emplace(l.id.device, l.id.number).second;
        return paths_.insert(l.path).second;
    }

private:
    std::set<std::pair<std::uint64_t, std::uint64_t>> ids_;
    std::set<std::string> paths_;
};

}  // namespace

job_result listing(const options& o)
{
    // A blank line between the reports; none before the first, and none
    // between JSON objects. The listing stops at the first write to
    // standard output that fails.
    const word_matches found = find_matches(o);
    bool first = true;
    int console_error = 0;
    listed_files seen;
    const auto written = [&](bool ok) {
        if (!ok)
            console_error = errno;
        return ok;
    };
    for_each_match<listed>(
        found, [&](const match& m) { return list_one(m.path, m.name, o); },
        [&](listed&& l) {
            if (!seen.first_time(l))
                return true;
            const bool ok = written((!l.opened || first || o.json || put("\n")) && put(l.text));
            first = first && !l.opened;
            if (ok && !l.reason.empty())
                report_lines(l.reason);
            return ok;
        },
        [&](const std::string& name) {
            // In JSON, an object says so.
            return written(put(o.json ? json_invalid(name, "File not found") : not_found_line(name)));
        });
    if (console_error != 0)
        return system_failure(stdout_failed, console_error);
    // Like ls: whatever was found is listed, and a word that matched
    // nothing still fails the run.
    if (found.missing > 0)
        return refusal(exit_code::usage, std::string());
    return std::nullopt;
}
