// What the file-to-file jobs share: In, Out, the progress line and the
// closing steps.
#pragma once

#include <cstdint>
#include <string>

#include "edit/output.h"
#include "host/host.h"
#include "lmp/demo.h"

// In: the open demo and where the job reads it.
struct demo_in {
    host_file file;
    demo loaded;
    std::int64_t position = 0;  // the next byte to read
};

struct job_files {
    demo_in in;
    demo_out out;
    bool progress = false;  // the progress line has begun
};

// Open and load In, then put it at its first tic. 0, or the exit code
// after the message: 3 when it cannot be opened or read, 2 when rejected.
int load_in(const std::string& name, int tic_size, demo_in& in);

// Make ready to write Out. 0, or 3 after "Cannot create Out.LMP".
int create_out(job_files& job, const std::string& name);

// Refuse the job's numbers: the message, then exit code 3.
int refuse(const std::string& message);
int refuse_above(const char* format, double bound);

// Begin the progress line: In, Out and what the job does to them.
void progress(job_files& job, const std::string& in_name, const std::string& out_name, const std::string& what);
void progress_range(job_files& job, const std::string& in_name, const std::string& out_name, double from,
                    double to);

// Write In's header to Out as it stands.
bool write_header(job_files& job);

// The report of a failed job: the progress line ended, the error on
// standard error, Out left as it was. Returns exit code 3.
int job_failed(job_files& job);

// Write the end marker and In's footer, put Out in place with In's time,
// "[done]". 0, or the exit code of a failure.
int finish_job(job_files& job);
