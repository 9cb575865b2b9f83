// The whole program after start-up: parse the command line, run the one
// job it names, return the exit code.
#pragma once

#include "cmdline.h"

int tavorin_main(int argc, const char* const* argv, const start_up& s = start_up());
