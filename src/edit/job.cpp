/*
 * Carries a job from opening In to putting Out in place, and decides what the user hears on the
 * way. Where In's records are still being checked while the job runs, console text is queued in
 * the job instead of written. Settling that check either releases the queue or yields a verdict on
 * In, which replaces whatever failure the job was about to report. A job loads In, creates Out,
 * writes its header and records, then finishes, which closes it.
 */
#include "edit/job.h"

#include <cerrno>
#include <cstdio>

#include "console.h"
#include "names.h"
#include "report/report.h"

namespace {

job_result open_in(const std::string& name, game g, demo_in& in, load_scope scope)
{
    in.name = name;
    // Cleared so that a failed open cannot be explained with an error left over from an earlier
    // call.
    errno = 0;
    in.file = open_demo(name, open_mode::read, in.loaded_status);
    if (!in.file.is_open()) {
        failure f = refusal(exit_code::failed, "Cannot open In.LMP - \"" + printable(name) + "\"\n");
        f.note = reason_line(name, errno);
        return f;
    }
    outcome<demo> loaded = load_demo(in.file, in.loaded_status, printable(name), g, scope);
    if (!loaded)
        return loaded.error();
    in.loaded = std::move(*loaded);
    in.next = 0;
    return std::nullopt;
}

}  // namespace

job_result load_in(const std::string& name, game g, demo_in& in)
{
    return open_in(name, g, in, load_scope::whole);
}

job_result load_in(const std::string& name, game g, job_files& job, bool beside)
{
    if (job_result failed = open_in(name, g, job.in, beside ? load_scope::beside : load_scope::whole))
        return failed;
    const varying_records* walked = job.in.loaded.tics.walk();
    // Either condition means In's verdict is still to come, so say() queues its text until
    // settle() has run.
    job.holding = (walked != nullptr && walked->walks_beside()) || job.in.loaded.tics.search() != nullptr;
    return std::nullopt;
}

bool written_as_it_goes(const std::string& out)
{
    return host_path_info(out).kind == path_kind::other;
}

job_result create_out(job_files& job, const std::string& name)
{
    errno = 0;
    if (job.out.open(name))
        return std::nullopt;
    // Saved at once, since refuse() may settle the job and write to the console, which can change
    // errno.
    const int error = errno;
    const std::string message = "Cannot create Out.LMP - \"" + printable(name) + "\"\n";
    failure f = refuse(job, message);
    // A different message means settle() put its verdict on In in place of this refusal, and Out's
    // error would not explain that.
    if (f.message == message)
        f.note = reason_line(name, error);
    return f;
}

namespace {

// The verdict on In's records walked beside the job, once: a refusal or
// a read failure, or nothing; what the job held back is said after a
// good one.
job_result settle(job_files& job)
{
    if (!job.holding)
        return std::nullopt;
    if (job_result verdict = walk_verdict(job.in.loaded))
        return verdict;
    // Cleared before the loop: otherwise say() would append to the very list being walked instead
    // of writing it.
    job.holding = false;
    for (const std::string& text : job.held) {
        if (!say(job, text))
            break;
    }
    job.held.clear();
    return std::nullopt;
}

}  // namespace

failure refuse(job_files& job, std::string message)
{
    if (job_result verdict = settle(job))
        return *verdict;
    return refuse(std::move(message));
}

failure refuse_above(job_files& job, const char* format, double bound)
{
    if (job_result verdict = settle(job))
        return *verdict;
    return refuse_above(format, bound);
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

// True while holding means only that the text was queued; a console failure then shows up later,
// once settle() writes it. After a first failed write nothing more is tried, and console_error
// keeps that first error.
bool say(job_files& job, const std::string& text)
{
    if (job.holding) {
        job.held.push_back(text);
        return true;
    }
    if (job.console_error != 0)
        return false;
    if (::say(text))
        return true;
    job.console_error = errno;
    return false;
}

bool dot(job_files& job)
{
    return say(job, ".");
}

bool progress(job_files& job, const std::string& in_name, const std::string& out_name, const std::string& what)
{
    // Marks that a console line has been begun, so job_failed() knows to end it with a line break.
    job.progress = true;
    return say(job, job.marks->square + (" \"" + printable(in_name)) + "\" " + job.marks->guillemet + " \"" +
                        printable(out_name) + "\" : " + what + " ");
}

bool progress_range(job_files& job, const std::string& in_name, const std::string& out_name, double from,
                    double to)
{
    return progress(job, in_name, out_name, tick_to_time(from) + " to " + tick_to_time(to));
}

bool write_header(job_files& job)
{
    const std::string& header = job.in.loaded.header;
    return job.out.write(header.data(), header.size()) && dot(job);
}

// The causes are tried in order of rank: a bad In first, then a console that failed, and only then
// Out's own error.
failure job_failed(job_files& job)
{
    if (job_result verdict = settle(job))
        return *verdict;
    if (job.console_error != 0)
        return system_failure(stdout_failed, job.console_error);
    failure f = system_failure(job.out.error_text(), job.out.error());
    if (job.progress)
        f.message = "\n";
    return f;
}

// In as it is now against In as it was loaded: a job that read a file that
// changed meanwhile has made no demo of either.
static bool changed_since_loaded(const demo_in& in)
{
    file_status now;
    const file_status& then = in.loaded_status;
    // A status that cannot be had counts as a change. The name is looked up afresh, so another
    // file put under it shows by its identity even if size and time agree.
    return !host_status(in.name, now) || now.size != then.size || !(now.mtime == then.mtime) ||
           !(now.id == then.id);
}

job_result finish_job(job_files& job)
{
    // The records walked beside the copy must be valid before Out is.
    if (job_result verdict = settle(job))
        return verdict;
    const demo& d = job.in.loaded;
    if (d.layout.extension != 0) {
        // The extension says where Out's end marker stands and how many
        // records come before it.
        std::string header = d.header;
        // This must come before the end marker is written: Out's size at this point is the offset
        // at which the marker will stand.
        rewrite_extension(header, job.out.size(), job.out.records());
        if (!job.out.rewrite(0, header.data(), header.size()))
            return job_failed(job);
    }
    // The end marker, then the bytes after In's: read again where they
    // are too many to be held.
    job.out.write(&end_marker, 1);
    if (d.after && static_cast<std::int64_t>(d.after->bytes.size()) == d.after->size)
        job.out.write(d.after->bytes.data(), d.after->bytes.size());
    else if (d.after)
        job.out.copy_from(job.in.file, d.tics.end(), d.after->size);
    return close_job(job, d.mtime);
}

// Settling is left to the caller: with the job still holding, the texts here would only be queued.
job_result close_job(job_files& job, const file_time& mtime)
{
    if (!dot(job) || !job.out.complete(mtime))
        return job_failed(job);
    // Checked after Out is complete but before it is put in place, so a change seen here leaves
    // Out's name untouched.
    if (changed_since_loaded(job.in)) {
        failure f = system_failure(read_failed, 0);
        f.why = "In.LMP changed during the job";
        f.message = "\n";
        return f;
    }
    job.in.file.close();
    // The closing text comes first, so a console that fails here also keeps Out from being put in
    // place.
    if (!say(job, ". [done]\n") || !job.out.put_in_place())
        return job_failed(job);
    return std::nullopt;
}
