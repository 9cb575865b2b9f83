/*
 * Prints a failure in a fixed order, message, note, then report, and hands back the exit code it
 * carries.
 */
#include "failure.h"

#include <cstdio>

#include "console.h"

exit_code print_failure(const failure& f)
{
    std::fwrite(f.message.data(), 1, f.message.size(), stdout);
    if (!f.note.empty())
        report_lines(f.note);
    if (f.report != nullptr && f.why != nullptr)
        report_text(f.report, f.why);
    else if (f.report != nullptr)
        report_error(f.report, f.error);
    return f.code;
}
