/*
 * Runs the outer steps of a file-to-file job with plain exit codes as results: 0 for success, 2
 * for a demo that is rejected, 3 for the other failures. A job loads In, creates Out, prints the
 * progress line, writes the header and ends in finish_job or job_failed. The steps share one
 * job_files, whose progress flag records that a console line is still open.
 */
#include <cerrno>
#include <cstdio>

#include "console.h"
#include "edit/job.h"
#include "report/report.h"

int load_in(const std::string& name, int tic_size, demo_in& in)
{
    file_status status;
    in.file = open_demo(name, open_mode::read, status);
    if (!in.file.is_open()) {
        std::printf("Cannot open In.LMP - \"%s\"\n", name.c_str());
        return 3;
    }
    load_result result = load_demo(in.file, status, name, tic_size);
    switch (result.outcome) {
    case load_outcome::unreadable:
        report_error("Unable to read source file", result.error);
        return 3;
    case load_outcome::rejected:
        std::fputs(result.message.c_str(), stdout);
        return 2;
    case load_outcome::loaded:
        break;
    }
    in.loaded = std::move(result.loaded);
    // The header counts as read, so the job goes on at the first byte behind it.
    in.position = in.loaded.header_size();
    return 0;
}

int create_out(job_files& job, const std::string& name)
{
    if (job.out.open(name))
        return 0;
    std::printf("Cannot create Out.LMP - \"%s\"\n", name.c_str());
    return 3;
}

int refuse(const std::string& message)
{
    std::fputs(message.c_str(), stdout);
    return 3;
}

int refuse_above(const char* format, double bound)
{
    std::printf(format, bound);
    return 3;
}

void progress(job_files& job, const std::string& in_name, const std::string& out_name, const std::string& what)
{
    std::printf("%c \"%s\" %c \"%s\" : %s ", 254, in_name.c_str(), 175, out_name.c_str(), what.c_str());
    job.progress = true;
}

void progress_range(job_files& job, const std::string& in_name, const std::string& out_name, double from,
                    double to)
{
    progress(job, in_name, out_name, tick_to_time(from) + " to " + tick_to_time(to));
}

bool write_header(job_files& job)
{
    const demo& d = job.in.loaded;
    const bool written = job.out.write(d.header, static_cast<std::size_t>(d.header_size()));
    dot();
    return written;
}

int job_failed(job_files& job)
{
    // Without this newline the report would run on in the open progress line.
    if (job.progress)
        std::fputc('\n', stdout);
    report_error(job.out.error_text(), job.out.error());
    return 3;
}

int finish_job(job_files& job)
{
    const demo& d = job.in.loaded;
    // Neither write is tested here: job.out keeps its first failure, and commit then returns
    // false.
    job.out.write(&end_marker, 1);
    job.out.write(d.footer.data(), d.footer.size());
    dot();
    // In is closed before commit replaces Out, since both names may lead to the same file.
    job.in.file.close();
    if (!job.out.commit(d.mtime))
        return job_failed(job);
    std::printf(". [done]\n");
    return 0;
}
