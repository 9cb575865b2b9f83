// Conversion of a demo with the old 7-byte header to the 13-byte layout.
#include <cstdio>

#include "console.h"
#include "edit/jobs.h"
#include "edit/tics.h"
#include "lmp/check.h"
#include "names.h"
#include "numbers.h"

namespace {

// The new header: the version, the old skill, episode and map, play mode
// off, the start flags the old header has (Heretic's bits) or off, the
// first present player as the viewpoint (it must be a player who takes
// part), a presence flag of 1 for each player who takes part.
std::string new_header(const demo& d, const header_layout& layout, int digit)
{
    std::string bytes(static_cast<std::size_t>(layout.size()), '\0');
    set_field(layout, bytes, field::version, version_byte_of(layout, digit));
    for (const field f : {field::skill, field::episode, field::map, field::respawn, field::fast, field::nomonsters}) {
        if (d.layout.has(f))
            set_field(layout, bytes, f, d.field(f));
    }
    set_field(layout, bytes, field::viewer, first_present_player(d));
    for (int p = 0; p < layout.players.count; p++)
        set_presence(layout, bytes, p, d.present[p] ? 1 : 0);
    return bytes;
}

job_result convert_once(const options& o, bool beside)
{
    const int digit = version_digit(o.version != 0 ? o.version : 9);
    job_files job(o.marks);
    if (job_result failed = load_in(o.file, o.game, job, beside))
        return failed;
    const demo& d = job.in.loaded;
    if (!d.layout.version.converts || d.layout.extension != 0)
        return refuse(job, "LMP is already the newer format - \"" + printable(o.file) + "\"\n");
    // Heretic's long tics and its episode 5: the new layout holds neither.
    const header_layout to = converted_layout(d.layout);
    const std::string header = new_header(d, to, digit);
    if (!(to.input == d.layout.input) || check_header(header, to))
        return refuse(job, "LMP cannot be converted to the newer format - \"" + printable(o.file) + "\"\n");

    if (job_result failed = create_out(job, o.out))
        return failed;
    job.progress = true;
    if (!say(job, "Converting \"" + printable(o.file) + "\" " + job.marks->guillemet + " \"" + printable(o.out) +
                      "\" v1." + std::to_string(digit) + " ") ||
        !job.out.write(header.data(), header.size()) || !dot(job) || !copy_tics(d.tics.count(), job.in, job.out) ||
        !dot(job))
        return job_failed(job);
    return finish_job(job);
}

}  // namespace

job_result convert(const options& o)
{
    return made_beside(o.out, [&o](bool beside) { return convert_once(o, beside); });
}
