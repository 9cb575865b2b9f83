#include "listing.h"

#include <cerrno>
#include <cstdio>

#include "batch.h"
#include "console.h"
#include "host/host.h"
#include "names.h"
#include "report/report.h"

namespace {

// What the listing says of one match: its report, or why there is none.
struct listed {
    bool opened = false;  // a report, or the loader's rejection
    std::string text;
};

// Load and report one match. It runs beside the others, so it only puts
// its text together; the caller prints it.
listed list_one(const std::string& path, const std::string& name, const options& o)
{
    const std::string shown = all_lower(name);
    file_status status;
    const host_file file = open_demo(path, open_mode::read, status);
    listed out;
    if (!file.is_open()) {
        out.text = cannot_open_line(shown);
        return out;
    }
    const outcome<demo> loaded = load_demo(file, status, name, o.game);
    if (!loaded && loaded.error().code != exit_code::rejected) {
        out.text = cannot_open_line(shown);
        return out;
    }
    out.opened = true;
    if (!loaded)
        out.text = loaded.error().message + "Not a valid LMP file - \"" + shown + "\"\n";
    else
        out.text = display(*loaded, shown);
    return out;
}

}  // namespace

job_result listing(const options& o)
{
    // A blank line between the reports; none before the first. The listing
    // stops at the first write to standard output that fails.
    const outcome<found_files> found = find_matches(o.file, exit_code::usage);
    if (!found)
        return found.error();
    bool first = true;
    int console_error = 0;
    for_each_match<listed>(
        *found, [&](const match& m) { return list_one(m.path, m.name, o); },
        [&](listed&& l) {
            const bool written = (!l.opened || first || put("\n")) && put(l.text);
            first = first && !l.opened;
            if (!written)
                console_error = errno;
            return written;
        });
    if (console_error != 0)
        return system_failure(stdout_failed, console_error);
    return std::nullopt;
}
