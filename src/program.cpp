#include "program.h"

#include <cstdio>
#include <new>

#include "cmdline.h"
#include "console.h"
#include "edit/inplace.h"
#include "edit/jobs.h"
#include "listing.h"

static int run(const options& o)
{
    switch (o.what) {
    case job::usage:
        display_help();
        return 0;
    case job::version:
        display_version();
        return 0;
    case job::error:
        std::fputs(o.message.c_str(), stdout);
        return o.code;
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
    }
    return 0;
}

int tavorin_main(int argc, const char* const* argv)
{
    int code;
    try {
        code = run(parse_command_line(argc, argv));
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fputs("Out of memory\n", stderr);
        return 3;
    }
    return finish_console(code);
}
