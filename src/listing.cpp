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
    load_result result;
    listed out;
    if (file.is_open())
        result = load_demo(file, status, name, o.tic_size);
    if (!file.is_open() || result.outcome == load_outcome::unreadable) {
        out.text = cannot_open_line(shown);
        return out;
    }
    out.opened = true;
    if (result.outcome == load_outcome::rejected)
        out.text = result.message + "Not a valid LMP file - \"" + shown + "\"\n";
    else
        out.text = display(result.loaded, shown);
    return out;
}

}  // namespace

int listing(const options& o)
{
    const found_files found = host_find_files(o.file);
    if (found.names.empty()) {
        say_not_found(o.file);
        return 1;
    }
    // A blank line between the reports; none before the first.
    bool first = true;
    in_order<listed>(
        found.names.size(),
        [&](std::size_t i) { return list_one(found.dir + found.names[i], found.names[i], o); },
        [&](listed&& l) {
            if (l.opened && !first)
                std::fputc('\n', stdout);
            first = first && !l.opened;
            std::fwrite(l.text.data(), 1, l.text.size(), stdout);
        });
    return 0;
}
