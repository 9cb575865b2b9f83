// The report lines of a demo's footer.
#pragma once

#include <string>

#include "lmp/footer.h"

// Its length, then what it names (source port, command line, features) as
// far as it holds a text that is not blank for each, every line ending in
// a line end. Every byte shown is 32 to 126.
std::string footer_report(const footer& f);
