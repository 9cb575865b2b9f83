// The listing: the report of every demo that matches the file argument.
#include <cstdio>
#include <string>

#include "exit.h"
#include "host.h"
#include "lmp.h"
#include "report.h"
#include "settings.h"
#include "stream.h"

void listing()
{
    const std::vector<std::string> found = host_find_files(in_lmp);
    if (found.empty()) {
        std::printf("File not found - \"%s\"\n", in_lmp.c_str());
        end_program(1);
    }
    multi = 1;
    display_only = 1;

    bool first = true;
    std::string shown;
    for (const std::string& name : found) {
        unique_stream stream = open_stream(found_path(in_lmp, name).c_str(), "rb");
        all_lower(name.c_str(), shown);
        if (!stream) {
            std::printf("Cannot open LMP file - \"%s\"\n", shown.c_str());
            continue;
        }
        if (!first)
            std::printf("\n");
        first = false;
        if (init_info(stream.get(), name.c_str()) != 0)
            std::printf("Not a valid LMP file - \"%s\"\n", shown.c_str());
        else if (header_size == new_header_size)
            display(shown.c_str());
        else
            display12(shown.c_str());
    }
}
