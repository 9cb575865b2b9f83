// What the file-to-file jobs share: loading In, writing Out with every
// write checked, the progress dots and the closing steps.
#include <cerrno>
#include <cstdio>

#include "edit.h"
#include "exit.h"
#include "host.h"
#include "lmp.h"
#include "settings.h"

demo_out::~demo_out()
{
    if (file)
        std::fclose(file);
}

void open_out(demo_out& out, const std::string& name)
{
    out.file = std::fopen(name.c_str(), "wb");
    if (!out.file) {
        std::printf("Cannot create Out.LMP - \"%s\"\n", name.c_str());
        end_program(3);
    }
    out.name = name;
    out.regular = host_is_regular_stream(out.file);
}

void abandon_out(demo_out& out, const char* text, int error)
{
    if (out.file) {
        std::fclose(out.file);
        out.file = nullptr;
    }
    if (out.regular)
        host_discard_file(out.name);
    host_report_error(text, error);
    end_program(3);
}

// The error of a failed write. A C library that writes short without
// saying why would leave an older, unrelated error in errno: callers clear
// it first, and no error at all reads as an input/output error.
static int write_error()
{
    return errno != 0 ? errno : EIO;
}

void put_bytes(demo_out& out, const void* data, std::size_t count)
{
    errno = 0;
    if (std::fwrite(data, 1, count, out.file) != count)
        abandon_out(out, "Unable to write destination file", write_error());
}

void flush_out(demo_out& out)
{
    errno = 0;
    if (std::fflush(out.file) != 0)
        abandon_out(out, "Unable to write destination file", write_error());
}

void close_out(demo_out& out)
{
    // Flush first: not every C library reports a failed flush from fclose.
    flush_out(out);
    std::FILE* file = out.file;
    out.file = nullptr;
    errno = 0;
    if (std::fclose(file) != 0)
        abandon_out(out, "Unable to write destination file", write_error());
}

unique_stream load_in(const std::string& name)
{
    unique_stream in = open_stream(name.c_str(), "rb");
    if (!in) {
        std::printf("Cannot open In.LMP - \"%s\"\n", name.c_str());
        end_program(3);
    }
    init_info(in.get(), name.c_str());
    return in;
}

void seek_first_tic(std::FILE* in, demo_out& out)
{
    if (std::fseek(in, header_size, SEEK_SET) != 0)
        abandon_out(out, "Unable to read source file", errno);
}

void dot()
{
    std::fputc('.', stdout);
    std::fflush(stdout);
}

void finish_job(unique_stream& in, demo_out& out)
{
    put_bytes(out, &end_marker, 1);
    dot();
    in.reset();
    close_out(out);
    if (!host_set_times(out.name, times[0], times[1])) {
        host_report_error("Unable to set time of destination file", errno);
        end_program(3);
    }
    std::printf(". [done]\n");
}
