// The command line: every argument parsed into one value, what to do and
// on which files, before anything is opened.
#pragma once

#include <string>
#include <vector>

#include "console.h"
#include "failure.h"
#include "lmp/layout.h"

// usage: the classic usage text (-?, -h, -help and no argument); help:
// the whole help (--help).
enum class job { usage, help, version, listing, edit, cut, chop, wait, convert, totext, fromtext };

// -viewer: none, the next present player, or a player chosen by number.
enum class viewer_request { none, cycle, player };

// A word of the listing or the edit: a file, a pattern or a folder, as
// typed and with its default extension.
struct file_word {
    std::string typed;
    std::string name;
};

struct options {
    job what = job::usage;
    std::vector<file_word> words;  // the listing's and the edit's, in the order given
    bool recursive = false;   // a folder's sub-folders too
    std::string file;         // In of a file-to-file job
    std::string out;          // Out of a file-to-file job
    double start = 0;         // -cut's first tic
    double tics = 0;          // -cut's last tic, -chop's and -wait's count
    double version = 0;       // requested (v - 1) x 10, 0 = none
    viewer_request viewer = viewer_request::none;
    int viewer_player = 0;    // 0 to 3, for viewer_request::player
    enum game game = game::doom;  // whose demos these are
    bool json = false;        // the listing as JSON Lines
    bool analysis = false;    // the listing with what the inputs and footer say
    const line_marks* marks = &cp437_marks;  // of the job and edit lines
};

// What the program takes from its surroundings at start-up, once.
struct start_up {
    bool utf8_console = false;  // the job and edit lines' marks in UTF-8
};

// Parse the whole command line. A help option ends it at once; every
// error of the command line fails it, with exit code 1, before any file
// is opened.
outcome<options> parse_command_line(int argc, const char* const* argv, const start_up& s = start_up());

// The classic usage text, and the whole help.
void display_help();
void display_full_help();

// The usage text's first line.
void display_version();
