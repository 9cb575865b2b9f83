// The in-place edit: the version byte and the recording player of every
// matching demo, rewritten where they stand.
#pragma once

#include <string>

#include "cmdline.h"
#include "failure.h"
#include "lmp/demo.h"

// What the edit does to one demo: its header with the new values, the
// bytes that changed, and the text of the edit line.
struct edit_plan {
    std::string bytes;
    int first = 0;  // the first and last byte written; first > last: none
    int last = -1;
    bool changed = false;  // a byte is written (it may keep its value)
    std::string text;
};

edit_plan ver_viewer(const demo& d, const options& o);

// The edit of every demo that matches the file argument.
job_result wild_change(const options& o);
