// Conversion of a demo with the old 7-byte header to the 13-byte layout.
#include <cstdio>

#include "console.h"
#include "edit/jobs.h"
#include "edit/tics.h"
#include "numbers.h"

namespace {

// The new header: the version, the old skill, episode and map, play mode
// and start flags off, the first present player as the viewpoint (it must
// be a player who takes part), the old presence flags.
std::string new_header(const demo& d, int digit)
{
    const header_layout& layout = new_layout();
    std::string bytes(static_cast<std::size_t>(layout.size()), '\0');
    set_field(layout, bytes, field::version, 100 + digit);
    for (const field f : {field::skill, field::episode, field::map})
        set_field(layout, bytes, f, d.field(f));
    set_field(layout, bytes, field::viewer, first_present_player(d));
    for (int p = 0; p < max_players; p++)
        set_presence(layout, bytes, p, presence_byte(d.layout, d.header, p));
    return bytes;
}

}  // namespace

job_result convert(const options& o)
{
    const int digit = version_digit(o.version != 0 ? o.version : 9);
    job_files job;
    if (job_result failed = load_in(o.file, o.game, job.in))
        return failed;
    const demo& d = job.in.loaded;
    if (!d.layout.is_old() || d.layout.extension != 0)
        return refuse("LMP is already the newer format - \"" + o.file + "\"\n");

    if (job_result failed = create_out(job, o.out))
        return failed;
    job.progress = true;
    const std::string header = new_header(d, digit);
    if (!say(job, "Converting \"" + o.file + "\" \xAF \"" + o.out + "\" v1." + std::to_string(digit) + " ") ||
        !job.out.write(header.data(), header.size()) || !dot(job) || !copy_tics(d.tics.count(), job.in, job.out) ||
        !dot(job))
        return job_failed(job);
    return finish_job(job);
}
