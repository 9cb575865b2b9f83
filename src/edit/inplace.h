// The in-place edit: the version byte and the recording player of every
// matching demo, rewritten where they stand.
#pragma once

#include <string>

#include "cmdline.h"
#include "lmp/demo.h"

// What the edit does to one demo: the new bytes 0 to 8 and the text of the
// edit line.
struct edit_plan {
    unsigned char bytes[9] = {};
    int first = 9;    // the first and last byte that change; first > last: none
    int last = -1;
    bool changed = false;  // a byte is written (it may keep its value)
    std::string text;
};

edit_plan ver_viewer(const demo& d, const options& o);

// The edit of every demo that matches the file argument; the exit code.
int wild_change(const options& o);
