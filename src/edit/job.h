// What the file-to-file jobs share: In, Out, the progress line and the
// closing steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "edit/output.h"
#include "failure.h"
#include "host/host.h"
#include "lmp/demo.h"

// In: the open demo, its name and status when it was loaded, and the next
// of its tic records that the job reads.
struct demo_in {
    host_file file;
    std::string name;
    file_status loaded_status;
    demo loaded;
    std::int64_t next = 0;
};

struct job_files {
    explicit job_files(const line_marks* line_marks) : marks(line_marks) {}

    demo_in in;
    demo_out out;
    bool progress = false;  // the progress line has begun
    int console_error = 0;  // a write to standard output failed: the job stops
    const line_marks* marks;  // of the progress line
    // While In's records are walked beside the copy, what the job says is
    // held, to be said once they are found valid.
    bool holding = false;
    std::vector<std::string> held;
};

// Open and load In, then put it at its first tic. Fails with exit code 3
// when it cannot be opened or read, 2 when it is rejected. With beside,
// records of varying length are walked while the job copies them: its
// output is held until they are found valid, and every failure waits for
// that verdict, which comes first.
job_result load_in(const std::string& name, game g, demo_in& in);
job_result load_in(const std::string& name, game g, job_files& job, bool beside);

// Make ready to write Out, or "Cannot create Out.LMP".
job_result create_out(job_files& job, const std::string& name);

// A refusal of the job's numbers: the message, exit code 3.
failure refuse(std::string message);
failure refuse_above(const char* format, double bound);
// The same for a job whose In may be walked still: the verdict on its
// records comes first.
failure refuse(job_files& job, std::string message);
failure refuse_above(job_files& job, const char* format, double bound);

// Write part of the progress line at once; false when standard output
// fails, which stops the job.
bool say(job_files& job, const std::string& text);
bool dot(job_files& job);

// Begin the progress line: In, Out and what the job does to them.
bool progress(job_files& job, const std::string& in_name, const std::string& out_name, const std::string& what);
bool progress_range(job_files& job, const std::string& in_name, const std::string& out_name, double from,
                    double to);

// Write In's header to Out as it stands, and a dot.
bool write_header(job_files& job);

// A failed job: the progress line ended, the error reported, Out left as
// it was. Exit code 3.
failure job_failed(job_files& job);

// Write the end marker and In's footer, give Out In's time, make sure In
// did not change meanwhile, say "[done]" and put Out in place.
job_result finish_job(job_files& job);
// The same after Out's last byte: a dot, Out given the time mtime, In
// (its name, file and status as loaded) found unchanged, "[done]", Out put
// in place.
job_result close_job(job_files& job, const file_time& mtime);

// A job made on In loaded beside it (load_in's beside), and made once more
// on In loaded whole where an end marker turned out to stand before the
// one its tail gave: nothing of the first attempt stays, as it was written
// to a temporary. An Out written as the job goes (a FIFO, a device) has In
// loaded whole from the start.
bool written_as_it_goes(const std::string& out);
template <class Job>
job_result made_beside(const std::string& out, Job job)
{
    if (written_as_it_goes(out))
        return job(false);
    job_result result = job(true);
    if (result && marker_earlier(*result))
        return job(false);
    return result;
}
