// Cut, chop and wait: tics removed or idle tics added.
#include "edit/jobs.h"

#include <cmath>
#include <cstdint>

#include "console.h"
#include "edit/tics.h"
#include "report/report.h"

namespace {

// Start and end count tics from 1, and both are cut. The tics before start are copied, In is
// stepped past the cut ones without writing them, and the rest is copied. With start 3 and end 5
// of 10 tics, 2 are copied, 3 skipped and 5 copied.
job_result cut_once(const options& o, bool beside)
{
    job_files job(o.marks);
    if (job_result failed = load_in(o.file, o.game, job, beside))
        return failed;
    const double tick = job.in.loaded.tics.count();
    const double start = o.start;
    const double end = o.tics;
    if (start < 1)
        return refuse(job, "Start Tics must be greater than 0.\n");
    if (end < 1)
        return refuse(job, "End Tics must be greater than 0.\n");
    if (end > tick)
        return refuse_above(job, "End Tics cannot be greater than %.2f.\n", tick);
    if (start > end)
        return refuse_above(job, "Start Tics cannot be greater than %.2f.\n", end);

    // The numbers are checked first, so a refused job makes no temporary and sends nothing to a
    // FIFO or a device.
    if (job_result failed = create_out(job, o.out))
        return failed;
    if (!progress_range(job, o.file, o.out, start, end) || !write_header(job) ||
        !copy_tics(start - 1, job.in, job.out) || !dot(job))
        return job_failed(job);
    // Whole tics go: those from start rounded up to end rounded down.
    const double first = std::ceil(start);
    // copy_tics rounds its count up, so a start of 2.5 has copied 2 tics and In stands before tic
    // 3, which is first. With an end of 4.5, last is 4 and tics 3 and 4 are skipped; with an end
    // of 2.8, last is 2 and none is.
    const double last = std::floor(end);
    if (last >= first)
        job.in.next += static_cast<std::int64_t>(last - first + 1);
    if (!dot(job) || !copy_tics(tick - last, job.in, job.out) || !dot(job))
        return job_failed(job);
    return finish_job(job);
}

// Keeps the front of the demo: count is taken off the total, and copy_tics rounds up what is left.
// Chopping 2.5 of 10 tics asks for 7.5, so 8 stay and 2 go.
job_result chop_once(const options& o, bool beside)
{
    job_files job(o.marks);
    if (job_result failed = load_in(o.file, o.game, job, beside))
        return failed;
    const double tick = job.in.loaded.tics.count();
    const double count = o.tics;
    if (!(count > 0))
        return refuse(job, "Tics must be greater than 0.\n");
    if (count > tick)
        return refuse_above(job, "Tics cannot be greater than %.2f.\n", tick);

    if (job_result failed = create_out(job, o.out))
        return failed;
    if (!progress_range(job, o.file, o.out, tick - count, tick) || !write_header(job) ||
        !copy_tics(tick - count, job.in, job.out) || !dot(job) || !dot(job))
        return job_failed(job);
    return finish_job(job);
}

job_result wait_once(const options& o, bool beside)
{
    job_files job(o.marks);
    if (job_result failed = load_in(o.file, o.game, job, beside))
        return failed;
    const demo& d = job.in.loaded;
    const double count = o.tics;
    if (count < 1)
        return refuse(job, "Tics must be greater than 0.\n");
    const double largest = d.tics.largest_wait(d.footer_bytes());
    if (count > largest)
        return refuse_above(job, "Tics cannot be greater than %.2f.\n", largest);

    if (job_result failed = create_out(job, o.out))
        return failed;
    // The copy must come before write_wait: it may leave a partial last tic at the end of Out,
    // which write_wait fills up as the first idle tic.
    if (!progress(job, o.file, o.out, "adding " + tick_to_time(count)) || !write_header(job) ||
        !copy_tics(d.tics.count(), job.in, job.out) || !dot(job) || !write_wait(count, d, job.out) || !dot(job))
        return job_failed(job);
    return finish_job(job);
}

}  // namespace

job_result cut_it(const options& o)
{
    // The lambda may run twice; cut_once builds new job_files each time, so In's position and Out
    // start over.
    return made_beside(o.out, [&o](bool beside) { return cut_once(o, beside); });
}

job_result chop_it(const options& o)
{
    return made_beside(o.out, [&o](bool beside) { return chop_once(o, beside); });
}

job_result wait_it(const options& o)
{
    return made_beside(o.out, [&o](bool beside) { return wait_once(o, beside); });
}
