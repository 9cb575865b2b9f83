// The command line: the walk over the arguments, parsed into what to do.
#pragma once

#include <string>

#include "failure.h"
#include "lmp/layout.h"

// usage: the classic usage text (-?, -h, -help and no argument); help:
// the whole help (--help).
enum class job { usage, help, version, listing, edit, cut, chop, wait, convert, totext, fromtext };

// -viewer: none, the next present player, or a player chosen by number.
enum class viewer_request { none, cycle, player };

struct options {
    job what = job::usage;
    std::string file;         // the demo or pattern; In for a file-to-file job
    std::string out;          // Out of a file-to-file job
    double start = 0;         // -cut's first tic
    double tics = 0;          // -cut's last tic, -chop's and -wait's count
    double version = 0;       // requested (v - 1) x 10, 0 = none
    viewer_request viewer = viewer_request::none;
    int viewer_player = 0;    // 0 to 3, for viewer_request::player
    enum game game = game::doom;  // whose demos these are
    bool json = false;        // the listing as JSON Lines
};

// Walk the arguments from left to right. The walk stops at a help option,
// at a file-to-file option once it has taken its own arguments, and at the
// first error, which it fails with.
outcome<options> parse_command_line(int argc, const char* const* argv);

// The classic usage text, and the whole help.
void display_help();
void display_full_help();

// The usage text's first line.
void display_version();
