// Cut, chop and wait: a new demo from an old one, with tics removed or
// idle tics added.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "edit.h"
#include "exit.h"
#include "lmp.h"
#include "report.h"

// The progress line: In, Out and what the job does to them.
static void progress(const std::string& in_name, const std::string& out_name, const char* what)
{
    std::printf("%c \"%s\" %c \"%s\" : %s ", 254, in_name.c_str(), 175, out_name.c_str(), what);
}

static void progress_range(const std::string& in_name, const std::string& out_name, double from, double to)
{
    char from_text[duration_size];
    char to_text[duration_size];
    char range[2 * duration_size + 4];
    tick_to_time(from, from_text);
    tick_to_time(to, to_text);
    std::snprintf(range, sizeof range, "%s to %s", from_text, to_text);
    progress(in_name, out_name, range);
}

[[noreturn]] static void refuse(const char* message)
{
    std::fputs(message, stdout);
    end_program(3);
}

[[noreturn]] static void refuse_above(const char* format, double bound)
{
    std::printf(format, bound);
    end_program(3);
}

static void write_header(demo_out& out)
{
    put_bytes(out, header, header_size);
    dot();
}

void cut_it(double start, double end, const std::string& in_name, const std::string& out_name)
{
    unique_stream in = load_in(in_name);
    if (start < 1)
        refuse("Start Tics must be greater than 0.\n");
    if (end < 1)
        refuse("End Tics must be greater than 0.\n");
    if (end > tick)
        refuse_above("End Tics cannot be greater than %.2f.\n", tick);
    if (start > end)
        refuse_above("Start Tics cannot be greater than %.2f.\n", end);

    demo_out out;
    seek_first_tic(in.get(), out);
    open_out(out, out_name);
    progress_range(in_name, out_name, start, end);
    write_header(out);

    copy_tics(start - 1, in.get(), out);
    dot();
    // Skip tics start to end; the range is bounded by the demo's length.
    const long double skipped = static_cast<long double>(end - start + 1) * tic_bytes;
    if (std::fseek(in.get(), static_cast<long>(skipped), SEEK_CUR) != 0)
        abandon_out(out, "Unable to read source file", errno);
    dot();
    copy_tics(tick - end, in.get(), out);
    dot();
    finish_job(in, out);
}

void chop_it(double count, const std::string& in_name, const std::string& out_name)
{
    unique_stream in = load_in(in_name);
    if (!(count > 0))
        refuse("Tics must be greater than 0.\n");
    if (count > tick)
        refuse_above("Tics cannot be greater than %.2f.\n", tick);

    demo_out out;
    seek_first_tic(in.get(), out);
    open_out(out, out_name);
    progress_range(in_name, out_name, tick - count, tick);
    write_header(out);

    copy_tics(tick - count, in.get(), out);
    dot();
    dot();
    finish_job(in, out);
}

// The largest wait count whose Out still fits 2,147,483,647 bytes: Out
// holds the header, In's whole tics, the idle tics (the completed partial
// tic being the first of them) and the end marker.
static double largest_wait()
{
    constexpr std::int64_t largest_file = 2147483647;
    const std::int64_t room = (largest_file - header_size - 1) / tic_bytes;
    const double whole = tick > 0 ? std::floor(tick) : 0;
    return static_cast<double>(room) - whole;
}

void wait_it(double count, const std::string& in_name, const std::string& out_name)
{
    unique_stream in = load_in(in_name);
    if (count < 1)
        refuse("Tics must be greater than 0.\n");
    const double largest = largest_wait();
    if (count > largest)
        refuse_above("Tics cannot be greater than %.2f.\n", largest);

    demo_out out;
    seek_first_tic(in.get(), out);
    open_out(out, out_name);
    char adding[duration_size + 8];
    char length[duration_size];
    tick_to_time(count, length);
    std::snprintf(adding, sizeof adding, "adding %s", length);
    progress(in_name, out_name, adding);
    write_header(out);

    copy_tics(tick, in.get(), out);
    dot();
    write_wait(count, out);
    dot();
    finish_job(in, out);
}
