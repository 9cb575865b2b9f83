// The listing: the report of every demo that matches the file argument.
#pragma once

#include "cmdline.h"

// The exit code: 1 when nothing matches, else 0 however many were skipped.
int listing(const options& o);
