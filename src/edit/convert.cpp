// Conversion of a demo with the old 7-byte header to the 13-byte layout.
#include <cstdio>

#include "edit.h"
#include "exit.h"
#include "lmp.h"
#include "settings.h"

// The first present player of the loaded old header; Out's viewpoint
// must be a player who takes part.
static unsigned char first_present_player()
{
    for (unsigned char p = 0; p < 4; p++) {
        if (header[3 + p] == 1)
            return p;
    }
    return 0;
}

// The new header: version, the old skill, episode and map, play mode and
// start flags off, the viewpoint, the old present flags.
static void write_new_header(demo_out& out, int digit)
{
    const unsigned char bytes[new_header_size] = {
        static_cast<unsigned char>(100 + digit),
        header[0], header[1], header[2],
        0, 0, 0, 0,
        first_present_player(),
        header[3], header[4], header[5], header[6],
    };
    put_bytes(out, bytes, sizeof bytes);
}

void convert(const std::string& in_name, const std::string& out_name)
{
    if (version == 0)
        version = 9;
    const int digit = version_digit(version);

    unique_stream in = load_in(in_name);
    if (header_size == new_header_size) {
        std::printf("LMP is already the newer format - \"%s\"\n", in_name.c_str());
        end_program(3);
    }

    demo_out out;
    open_out(out, out_name);
    std::printf("Converting \"%s\" %c \"%s\" v1.%d ", in_name.c_str(), 175, out_name.c_str(), digit);
    write_new_header(out, digit);
    dot();
    seek_first_tic(in.get(), out);
    copy_tics(tick, in.get(), out);
    dot();
    finish_job(in, out);
}
