#include "edit/job.h"

#include <cstdio>

#include "console.h"
#include "report/report.h"

job_result load_in(const std::string& name, game g, demo_in& in)
{
    file_status status;
    in.file = open_demo(name, open_mode::read, status);
    if (!in.file.is_open())
        return refusal(exit_code::failed, "Cannot open In.LMP - \"" + name + "\"\n");
    outcome<demo> loaded = load_demo(in.file, status, name, g);
    if (!loaded)
        return loaded.error();
    in.loaded = std::move(*loaded);
    in.next = 0;
    return std::nullopt;
}

job_result create_out(job_files& job, const std::string& name)
{
    if (job.out.open(name))
        return std::nullopt;
    return refusal(exit_code::failed, "Cannot create Out.LMP - \"" + name + "\"\n");
}

failure refuse(std::string message)
{
    return refusal(exit_code::failed, std::move(message));
}

failure refuse_above(const char* format, double bound)
{
    char text[512];
    std::snprintf(text, sizeof text, format, bound);
    return refuse(text);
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
    const std::string& header = job.in.loaded.header;
    const bool written = job.out.write(header.data(), header.size());
    dot();
    return written;
}

failure job_failed(const job_files& job)
{
    failure f = system_failure(job.out.error_text(), job.out.error());
    if (job.progress)
        f.message = "\n";
    return f;
}

job_result finish_job(job_files& job)
{
    const demo& d = job.in.loaded;
    if (d.layout.extension != 0) {
        // The extension says where Out's end marker stands and how many
        // records come before it.
        std::string header = d.header;
        rewrite_extension(header, job.out.size(), job.out.records());
        if (!job.out.rewrite(0, header.data(), header.size()))
            return job_failed(job);
    }
    job.out.write(&end_marker, 1);
    if (d.after)
        job.out.write(d.after->bytes.data(), d.after->bytes.size());
    dot();
    job.in.file.close();
    if (!job.out.commit(d.mtime))
        return job_failed(job);
    std::printf(". [done]\n");
    return std::nullopt;
}
