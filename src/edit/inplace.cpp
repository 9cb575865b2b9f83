// The in-place edit: the version byte and the recording player of every
// matching demo, rewritten where they stand.
#include <cerrno>
#include <cstdio>
#include <string>

#include "edit.h"
#include "exit.h"
#include "host.h"
#include "lmp.h"
#include "settings.h"
#include "stream.h"

namespace {

// A write into the open demo that did not reach the file.
struct write_failure {};

// Write one byte at a fixed offset of the demo.
void put_byte_at(std::FILE* stream, long offset, int value)
{
    if (std::fseek(stream, offset, SEEK_SET) != 0 || std::fputc(value, stream) == EOF)
        throw write_failure{};
}

// The next present player after r, wrapping from Red to Green; r itself
// when it is the only one.
int next_present_player(int r)
{
    int t = (r + 1) % 4;
    while (header[9 + t] == 0)
        t = (t + 1) % 4;
    return t;
}

}  // namespace

void change_ver(std::FILE* stream, int digit)
{
    put_byte_at(stream, 0, digit + 100);
    std::printf("1.%d", digit);
}

void record_player(std::FILE* stream, int index)
{
    put_byte_at(stream, 8, index);
    std::printf("%s", player[index]);
}

int ver_viewer(std::FILE* stream)
{
    const int r = header[8];
    const int d = header[0] - 100;
    int changed = 0;

    if (version != 0 && version != d) {
        std::printf("1.%d %c ", d, 175);
        change_ver(stream, version_digit(version));
        changed = 1;
    }
    if (option != 0) {
        if (changed)
            std::printf(" %c ", 179);
        const int t = option == 10 ? next_present_player(r) : option - 1;
        if (t == r) {
            if (changed)
                std::printf("%c", 8);
        } else if (header[9 + t] == 0) {
            std::printf("Viewpoint not active - %d ", option);
            return changed;
        } else {
            std::printf("%s %c ", player[r], 175);
            record_player(stream, t);
            changed = 1;
        }
    }
    if (changed)
        std::printf(" ");
    return changed;
}

// Edit one match; true when it counts as processed.
static bool edit_one(const std::string& path, const std::string& found, bool& changed)
{
    unique_stream stream(host_open_update(path));
    std::string shown;
    all_lower(found.c_str(), shown);
    std::printf("%c %s : ", 254, shown.c_str());
    if (!stream) {
        std::printf("Cannot open LMP file - \"%s\"\n", shown.c_str());
        return false;
    }
    const int result = init_info(stream.get(), found.c_str());
    if (result != 0)
        return false;
    if (header_size != new_header_size) {
        std::printf("Old LMP format, use /convert.\n");
        return false;
    }

    bool written = true;
    try {
        changed = ver_viewer(stream.get()) != 0;
        if (changed && std::fflush(stream.get()) != 0)
            written = false;
    } catch (const write_failure&) {
        changed = true;  // a byte may have reached the file
        written = false;
    }
    if (std::fclose(stream.release()) != 0 && changed)
        written = false;
    if (!written) {
        std::printf("Cannot write LMP file - \"%s\"\n", shown.c_str());
        return false;
    }
    std::printf("[done]\n");
    return true;
}

void wild_change()
{
    const std::vector<std::string> found = host_find_files(in_lmp);
    if (found.empty()) {
        std::printf("File not found - \"%s\"\n", in_lmp.c_str());
        end_program(3);
    }

    int processed = 0;
    int skipped = 0;
    for (const std::string& name : found) {
        const std::string path = found_path(in_lmp, name);
        bool changed = false;
        if (edit_one(path, name, changed))
            processed++;
        else
            skipped++;
        if (changed && !host_set_times(path, times[0], times[1]))
            host_report_error("Unable to set time of destination file", errno);
    }
    std::printf("     %d file(s) processed, %d file(s) skipped.\n", processed, skipped);
}
