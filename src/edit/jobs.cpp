// Cut, chop and wait: tics removed or idle tics added.
#include "edit/jobs.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "console.h"
#include "edit/tics.h"
#include "report/report.h"

int cut_it(const options& o)
{
    job_files job;
    if (const int code = load_in(o.file, o.tic_size, job.in))
        return code;
    const demo& d = job.in.loaded;
    const double start = o.start;
    const double end = o.tics;
    if (start < 1)
        return refuse("Start Tics must be greater than 0.\n");
    if (end < 1)
        return refuse("End Tics must be greater than 0.\n");
    if (end > d.tick)
        return refuse_above("End Tics cannot be greater than %.2f.\n", d.tick);
    if (start > end)
        return refuse_above("Start Tics cannot be greater than %.2f.\n", end);

    if (const int code = create_out(job, o.out))
        return code;
    progress_range(job, o.file, o.out, start, end);
    if (!write_header(job) || !copy_tics(start - 1, job.in, job.out))
        return job_failed(job);
    dot();
    // Whole tics go: those from start rounded up to end rounded down.
    const double first = std::ceil(start);
    const double last = std::floor(end);
    if (last >= first)
        job.in.position += static_cast<std::int64_t>(last - first + 1) * d.tic_bytes;
    dot();
    if (!copy_tics(d.tick - last, job.in, job.out))
        return job_failed(job);
    dot();
    return finish_job(job);
}

int chop_it(const options& o)
{
    job_files job;
    if (const int code = load_in(o.file, o.tic_size, job.in))
        return code;
    const demo& d = job.in.loaded;
    const double count = o.tics;
    if (!(count > 0))
        return refuse("Tics must be greater than 0.\n");
    if (count > d.tick)
        return refuse_above("Tics cannot be greater than %.2f.\n", d.tick);

    if (const int code = create_out(job, o.out))
        return code;
    progress_range(job, o.file, o.out, d.tick - count, d.tick);
    if (!write_header(job) || !copy_tics(d.tick - count, job.in, job.out))
        return job_failed(job);
    dot();
    dot();
    return finish_job(job);
}

// The largest wait count whose Out still fits 2,147,483,647 bytes: Out
// holds the header, In's whole tics, the idle tics (the completed partial
// tic being the first of them), the end marker and the footer.
static double largest_wait(const demo& d)
{
    constexpr std::int64_t largest_file = 2147483647;
    const std::int64_t fixed = d.header_size() + 1 + static_cast<std::int64_t>(d.footer.size());
    const std::int64_t room = (largest_file - fixed) / d.tic_bytes;
    const double whole = d.tick > 0 ? std::floor(d.tick) : 0;
    const double largest = static_cast<double>(room) - whole;
    return largest > 0 ? largest : 0;
}

int wait_it(const options& o)
{
    job_files job;
    if (const int code = load_in(o.file, o.tic_size, job.in))
        return code;
    const demo& d = job.in.loaded;
    const double count = o.tics;
    if (count < 1)
        return refuse("Tics must be greater than 0.\n");
    const double largest = largest_wait(d);
    if (count > largest)
        return refuse_above("Tics cannot be greater than %.2f.\n", largest);

    if (const int code = create_out(job, o.out))
        return code;
    progress(job, o.file, o.out, "adding " + tick_to_time(count));
    if (!write_header(job) || !copy_tics(d.tick, job.in, job.out))
        return job_failed(job);
    dot();
    if (!write_wait(count, d, job.out))
        return job_failed(job);
    dot();
    return finish_job(job);
}
