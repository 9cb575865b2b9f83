#include "listing.h"

#include <cerrno>
#include <cstdio>

#include "batch.h"
#include "console.h"
#include "host/host.h"
#include "names.h"
#include "report/analysis.h"
#include "report/json.h"
#include "report/report.h"

namespace {

// What the listing says of one match: its report, or why there is none.
struct listed {
    bool opened = false;  // a report, or the loader's rejection
    std::string text;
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
    const std::string shown = o.json ? std::string() : all_lower(name);
    file_status status;
    const host_file file = open_demo(path, open_mode::read, status);
    listed out;
    const auto cannot_open = [&] {
        out.text = o.json ? json_invalid(path, "Cannot open LMP file") : cannot_open_line(shown);
        return out;
    };
    if (!file.is_open())
        return cannot_open();
    const outcome<demo> loaded = load_demo(file, status, name, o.game);
    if (!loaded && loaded.error().code != exit_code::rejected)
        return cannot_open();
    std::optional<analysis_values> analysis;
    if (loaded && o.analysis) {
        outcome<analysis_values> analysed = analyse(*loaded, file);
        if (!analysed)
            return cannot_open();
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

}  // namespace

job_result listing(const options& o)
{
    // A blank line between the reports; none before the first, and none
    // between JSON objects. The listing stops at the first write to
    // standard output that fails.
    const outcome<found_files> found = find_matches(o.file, exit_code::usage);
    if (!found) {
        // Nothing matched: in JSON, an object says so.
        failure none = found.error();
        if (o.json)
            none.message = json_invalid(o.file, "File not found");
        return none;
    }
    bool first = true;
    int console_error = 0;
    for_each_match<listed>(
        *found, [&](const match& m) { return list_one(m.path, m.name, o); },
        [&](listed&& l) {
            const bool written = (!l.opened || first || o.json || put("\n")) && put(l.text);
            first = first && !l.opened;
            if (!written)
                console_error = errno;
            return written;
        });
    if (console_error != 0)
        return system_failure(stdout_failed, console_error);
    return std::nullopt;
}
