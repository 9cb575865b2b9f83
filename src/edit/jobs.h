// The file-to-file jobs: a new demo from an old one.
#pragma once

#include "cmdline.h"
#include "failure.h"

job_result cut_it(const options& o);
job_result chop_it(const options& o);
job_result wait_it(const options& o);
job_result convert(const options& o);
// The demo as text, and the demo a text describes.
job_result totext_it(const options& o);
job_result fromtext_it(const options& o);
