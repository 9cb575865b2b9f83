// The command line: the walk over the arguments and the choice of job.
#include <cstdio>
#include <cstring>

#include "edit.h"
#include "exit.h"
#include "host.h"
#include "lmp.h"
#include "settings.h"

static const char* const usage_text =
    "Tavorin 1.0.0 2026-12-21\n"
    "Copyright (c) 2026 The Tavorin developers, MIT License\n"
    "\n"
    "Usage : Tavorin <File[.LMP]> | [options]\n"
    "\n"
    "Options can start with '-' or '/'.\n"
    "-ver <version>\n"
    "  Change LMP file version. Version can be 1.4 - 1.9\n"
    "-viewer [player #]\n"
    "  Cycle viewpoint, or, 1=Green, 2=Indigo, 3=Brown, 4=Red\n"
    "-convert <In[.LMP]> <Out[.LMP]> [version]\n"
    "  Converts 1.0 - 1.2 LMP to 1.4 - 1.9 LMP format\n"
    "-heretic\n"
    "  Must be used with Heretic LMP for -chop or -wait\n"
    "-chop <tics> <In[.LMP]> <Out[.LMP]>\n"
    "  Remove some tics at the end of LMP, 35 gametics = 1 second\n"
    "-wait <tics> <In[.LMP]> <Out[.LMP]>\n"
    "  Append some idle tics at the end of LMP\n";

void display_help()
{
    std::fputs(usage_text, stdout);
}

void process_ext(const char* src, std::string& dst)
{
    dst = src;
    if (std::strchr(src, '.') == nullptr)
        dst += ".lmp";
    if (dst.size() > host_max_path()) {
        std::printf("File name too long - \"%s\"\n", src);
        end_program(1);
    }
}

void all_lower(const char* src, std::string& dst)
{
    dst = src;
    for (char& c : dst) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

std::string found_path(const std::string& pattern, const std::string& found)
{
    return pattern.substr(0, host_dir_part_length(pattern)) + found;
}

static bool is_option(const char* arg)
{
    return arg[0] == '-' || arg[0] == '/';
}

// -viewer [player #]: returns the number of arguments taken.
static int viewer_option(int argc, char** argv, int i)
{
    option = 10;
    if (i + 1 >= argc || std::strlen(argv[i + 1]) != 1)
        return 1;
    const char c = argv[i + 1][0];
    const int n = (c >= '0' && c <= '9') ? c - '0' : 0;
    if (n == 0)
        return 1;
    if (n > 4) {
        std::printf("Invalid viewpoint - %s.\n", argv[i + 1]);
        end_program(1);
    }
    option = n;
    return 2;
}

// -ver <version>: returns the number of arguments taken.
static int ver_option(int argc, char** argv, int i)
{
    if (i + 1 >= argc) {
        std::printf("LMP version required for %s.\n", argv[i]);
        end_program(1);
    }
    version = version_from_text(argv[i + 1]);
    if (!within(version_digit(version), 4, 9)) {
        std::printf("Invalid LMP version - \"%s\"\n", argv[i + 1]);
        end_program(1);
    }
    return 2;
}

// In and Out of a file-to-file job: default extension, then they must
// not lead to one file.
static void file_pair(const char* in, const char* out)
{
    process_ext(in, in_lmp);
    process_ext(out, out_lmp);
    if (in_lmp == out_lmp || host_same_file(in_lmp, out_lmp)) {
        std::printf("In.LMP and Out.LMP must be different files.\n");
        end_program(1);
    }
}

// Too few arguments after -cut, -chop or -wait.
static void require(int needed, int available, const char* opt)
{
    if (available < needed) {
        std::printf("%d more parameter(s) required for %s.\n", needed - available, opt);
        end_program(1);
    }
}

// -convert In Out [version]
[[noreturn]] static void convert_option(int argc, char** argv, int i)
{
    const int n = argc - i;
    if (n < 3) {
        std::printf("In.LMP and Out.LMP required for %s.\n", argv[i]);
        end_program(1);
    }
    file_pair(argv[i + 1], argv[i + 2]);
    if (n >= 4) {
        version = version_from_text(argv[i + 3]);
        if (!within(version_digit(version), 4, 9)) {
            std::printf("Invalid target version - \"%s\"\n", argv[i + 3]);
            end_program(1);
        }
    }
    convert(in_lmp, out_lmp);
    end_program(0);
}

[[noreturn]] static void cut_option(int argc, char** argv, int i)
{
    require(5, argc - i, argv[i]);
    file_pair(argv[i + 3], argv[i + 4]);
    cut_it(read_double(argv[i + 1]), read_double(argv[i + 2]), in_lmp, out_lmp);
    end_program(0);
}

[[noreturn]] static void chop_or_wait_option(int argc, char** argv, int i, bool chop)
{
    require(4, argc - i, argv[i]);
    file_pair(argv[i + 2], argv[i + 3]);
    const double count = read_double(argv[i + 1]);
    if (chop)
        chop_it(count, in_lmp, out_lmp);
    else
        wait_it(count, in_lmp, out_lmp);
    end_program(0);
}

// One option: returns the number of arguments it took, or ends the program.
static int take_option(int argc, char** argv, int i)
{
    const char* name = argv[i] + 1;
    if (!std::strcmp(name, "?") || !std::strcmp(name, "h") || !std::strcmp(name, "help")) {
        display_help();
        end_program(0);
    }
    if (!std::strcmp(name, "viewer"))
        return viewer_option(argc, argv, i);
    if (!std::strcmp(name, "heretic")) {
        tic_size = 6;
        return 1;
    }
    if (!std::strcmp(name, "ver"))
        return ver_option(argc, argv, i);
    if (!std::strcmp(name, "convert"))
        convert_option(argc, argv, i);
    if (!std::strcmp(name, "cut"))
        cut_option(argc, argv, i);
    if (!std::strcmp(name, "chop"))
        chop_or_wait_option(argc, argv, i, true);
    if (!std::strcmp(name, "wait"))
        chop_or_wait_option(argc, argv, i, false);
    std::printf("Invalid parameter - \"%s\"\n", argv[i]);
    end_program(1);
}

static void file_argument(const char* arg)
{
    if (!in_lmp.empty()) {
        std::printf("LMP file already specified - \"%s\"\n", in_lmp.c_str());
        end_program(1);
    }
    process_ext(arg, in_lmp);
}

static void run(int argc, char** argv)
{
    if (argc < 2) {
        display_help();
        return;
    }
    for (int i = 1; i < argc;) {
        if (is_option(argv[i])) {
            i += take_option(argc, argv, i);
        } else {
            file_argument(argv[i]);
            i++;
        }
    }
    if (in_lmp.empty()) {
        std::printf("You must specify a LMP file.\n");
        end_program(1);
    }
    if (option == 0 && version == 0) {
        listing();
    } else {
        multi = 1;
        wild_change();
    }
}

int tavorin_main(int argc, char** argv)
{
    reset_state();
    int code = 0;
    try {
        run(argc, argv);
    } catch (const program_end& end) {
        code = end.code;
    }
    std::fflush(stdout);
    return code;
}
