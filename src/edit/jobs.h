// The file-to-file jobs: a new demo from an old one.
#pragma once

#include "cmdline.h"

// Each returns the exit code.
int cut_it(const options& o);
int chop_it(const options& o);
int wait_it(const options& o);
int convert(const options& o);
