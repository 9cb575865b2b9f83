/*
 * Turns a command line into an exit code: tavorin_main parses it into options, run picks one job
 * by its what field, and an empty job_result means success. Parse errors, job failures and
 * exhausted memory all end up in the same failed variable, so one place prints them and chooses
 * the code.
 */
#include "program.h"

#include <cstdio>
#include <new>

#include "cmdline.h"
#include "console.h"
#include "edit/inplace.h"
#include "edit/jobs.h"
#include "listing.h"

static job_result run(const options& o)
{
    switch (o.what) {
    case job::usage:
        display_help();
        return std::nullopt;
    case job::help:
        display_full_help();
        return std::nullopt;
    case job::version:
        display_version();
        return std::nullopt;
    case job::listing:
        return listing(o);
    case job::edit:
        return wild_change(o);
    case job::cut:
        return cut_it(o);
    case job::chop:
        return chop_it(o);
    case job::wait:
        return wait_it(o);
    case job::convert:
        return convert(o);
    case job::totext:
        return totext_it(o);
    case job::fromtext:
        return fromtext_it(o);
    }
    return std::nullopt;
}

int tavorin_main(int argc, const char* const* argv, const start_up& s)
{
    job_result failed;
    // Covers parsing as well as the job; exceptions other than bad_alloc pass on to the caller.
    try {
        outcome<options> parsed = parse_command_line(argc, argv, s);
        failed = parsed ? run(*parsed) : parsed.error();
    } catch (const std::bad_alloc&) {
        failed = system_failure("Out of memory", 0);
    }
    const exit_code code = failed ? print_failure(*failed) : exit_code::success;
    // A failed standard output has been reported once.
    if (failed && failed->report == stdout_failed)
        return static_cast<int>(code);
    // The value returned is what finish_console makes of the code, so a success can still change
    // here.
    return finish_console(static_cast<int>(code));
}
