// Moving tics: copying them from In to Out, and appending idle tics.
#pragma once

#include "edit/job.h"

// Copy count tics (a real count: as many records as its value rounded up,
// none for 0 or less) from In's next record to Out. In's own end marker is
// not copied: the caller writes what follows in its place.
bool copy_tics(double count, demo_in& in, demo_out& out);

// Append count idle tics to Out, completing a partial last tic first.
bool write_wait(double count, const demo& d, demo_out& out);
