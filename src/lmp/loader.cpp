// The loader: read the header, pick the layout, validate it and derive the
// counts of the demo.
#include <cerrno>
#include <cstring>

#include "host.h"
#include "lmp.h"
#include "settings.h"

// Read the header byte by byte; a first byte that is a skill (0 to 4)
// means the old 7-byte layout. Returns the number of bytes read.
static int read_header(std::FILE* stream)
{
    int count = 0;
    while (count < header_size) {
        int c = std::getc(stream);
        if (c == EOF)
            break;
        header[count++] = static_cast<unsigned char>(c);
        if (count == 1 && within(c, 0, 4))
            header_size = old_header_size;
    }
    return count;
}

// Count the present players and, for the listing, name them.
static void count_players()
{
    const int first = header_size == new_header_size ? 9 : 3;
    for (int p = 0; p < 4; p++) {
        if (header[first + p] != 1)
            continue;
        if (display_only) {
            if (act_player > 0)
                std::strcat(active, ", ");
            std::strcat(active, player[p]);
        }
        act_player++;
    }
}

int init_info(std::FILE* stream, const char* name)
{
    header_size = new_header_size;
    act_player = 0;
    missing = 0;
    active[0] = '\0';

    if (read_header(stream) < header_size) {
        std::printf("File must have at least %d bytes - \"%s\"\n", header_size, name);
        return reject();
    }
    if ((header_size == new_header_size ? check() : check12()) != 0)
        return 2;

    if (!host_file_status(stream, &statbuf)) {
        host_report_error("Unable to get file stat", errno);
        return reject();
    }
    filesize = statbuf.size;
    times[0] = times[1] = statbuf.mtime;

    count_players();
    tic_bytes = tic_size * act_player;

    const std::int64_t d = filesize - header_size - 1;
    tick = static_cast<double>(d) / tic_bytes;
    const std::int64_t r = d % tic_bytes;
    if (r != 0)
        missing = tic_bytes - static_cast<int>(r);
    return 0;
}
