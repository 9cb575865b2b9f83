// The text of a loaded demo, made as its records are read.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "lmp/demo.h"

// Hand the text of the demo d, open in file, to put, 64 KiB at a time (the
// last piece shorter); after_tics is called once the tic lines are made.
// Either may say stop (false). The result: 0, the system error of a read
// of file that failed, or -1 when put or after_tics said stop.
int demo_to_text(const demo& d, const host_file& file, const std::function<bool(std::string_view)>& put,
                 const std::function<bool()>& after_tics);
