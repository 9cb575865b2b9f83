// Conversion of a demo with the old 7-byte header to the 13-byte layout.
#include <cstdio>

#include "console.h"
#include "edit/jobs.h"
#include "edit/tics.h"
#include "numbers.h"

namespace {

// The first present player: Out's viewpoint must be a player who takes
// part.
unsigned char first_present_player(const demo& d)
{
    for (int p = 0; p < max_players; p++) {
        if (d.present(p))
            return static_cast<unsigned char>(p);
    }
    return 0;
}

// The new header: version, the old skill, episode and map, play mode and
// start flags off, the viewpoint, the old presence flags.
bool write_new_header(job_files& job, int digit)
{
    const demo& d = job.in.loaded;
    unsigned char bytes[new_layout.size] = {};
    bytes[new_layout.version] = static_cast<unsigned char>(100 + digit);
    bytes[new_layout.skill] = static_cast<unsigned char>(d.field(&header_layout::skill));
    bytes[new_layout.episode] = static_cast<unsigned char>(d.field(&header_layout::episode));
    bytes[new_layout.map] = static_cast<unsigned char>(d.field(&header_layout::map));
    bytes[new_layout.viewer] = first_present_player(d);
    for (int p = 0; p < max_players; p++)
        bytes[new_layout.players + p] = d.header[old_layout.players + p];
    return job.out.write(bytes, sizeof bytes);
}

}  // namespace

int convert(const options& o)
{
    const int digit = version_digit(o.version != 0 ? o.version : 9);
    job_files job;
    if (const int code = load_in(o.file, o.tic_size, job.in))
        return code;
    const demo& d = job.in.loaded;
    if (d.is_new()) {
        std::printf("LMP is already the newer format - \"%s\"\n", o.file.c_str());
        return 3;
    }

    if (const int code = create_out(job, o.out))
        return code;
    std::printf("Converting \"%s\" %c \"%s\" v1.%d ", o.file.c_str(), 175, o.out.c_str(), digit);
    job.progress = true;
    if (!write_new_header(job, digit))
        return job_failed(job);
    dot();
    if (!copy_tics(d.tick, job.in, job.out))
        return job_failed(job);
    dot();
    return finish_job(job);
}
