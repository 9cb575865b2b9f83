#include "listing.h"

#include <cstdio>

#include "host/host.h"
#include "names.h"
#include "report/report.h"

int listing(const options& o)
{
    const found_files found = host_find_files(o.file);
    if (found.names.empty()) {
        std::printf("File not found - \"%s\"\n", o.file.c_str());
        return 1;
    }
    bool first = true;
    for (const std::string& name : found.names) {
        const std::string shown = all_lower(name);
        file_status status;
        const host_file file = open_demo(found.dir + name, open_mode::read, status);
        load_result result;
        const bool opened = file.is_open();
        if (opened)
            result = load_demo(file, status, name, o.tic_size);
        if (!opened || result.outcome == load_outcome::unreadable) {
            std::printf("Cannot open LMP file - \"%s\"\n", shown.c_str());
            continue;
        }
        if (!first)
            std::printf("\n");
        first = false;
        if (result.outcome == load_outcome::rejected)
            std::printf("%sNot a valid LMP file - \"%s\"\n", result.message.c_str(), shown.c_str());
        else
            display(result.loaded, shown);
    }
    return 0;
}
