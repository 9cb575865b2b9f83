// The listing: the report of every demo that matches the file argument.
#pragma once

#include "cmdline.h"
#include "failure.h"

// Fails only when nothing matches; a listing that skips demos succeeds.
job_result listing(const options& o);
