#include "listing.h"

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
    // A blank line between the reports; none before the first.
    bool first = true;
    return for_each_match<listed>(
        o.file, exit_code::usage,
        [&](const std::string& path, const std::string& name) { return list_one(path, name, o); },
        [&](listed&& l) {
            if (l.opened && !first)
                std::fputc('\n', stdout);
            first = first && !l.opened;
            std::fwrite(l.text.data(), 1, l.text.size(), stdout);
        });
}
