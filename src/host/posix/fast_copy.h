// The copy of In's bytes into Out on Linux, by the quickest way the kernel
// offers for the offsets given.
#pragma once

#include <cstdint>

#include "host/host.h"

#if defined(__linux__)
// host_copy on Linux: count bytes from in at in_offset to out at its own
// position, which is out_offset. Returns the count moved, less only on an
// error (errno set, 0 when In ended early); read_failed tells whose error
// it was.
std::int64_t fast_copy(const host_file& in, std::int64_t in_offset, host_file& out, std::int64_t out_offset,
                       std::int64_t count, bool& read_failed);
#endif
