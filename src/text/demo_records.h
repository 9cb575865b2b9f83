// The tic records of a loaded demo as the text sees them: whole records
// in file order, then the bytes of a partial last record, whether the end
// marker follows, and the footer after it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/host.h"
#include "lmp/demo.h"

// Whether the tics end at the first end marker that stands where an input
// starts: then no tic may begin with byte 128.
constexpr bool tics_end_at_first_marker = false;

struct records_tail {
    std::string partial;  // a record cut short at the end
    bool marker = false;  // the end marker follows
    std::string footer;   // every byte after the end marker
};

// Hand each whole record to each, in blocks: bytes holds count records
// one after the other, starts[i] where record i begins (count + 1 places).
// False, with errno set, when In cannot be read; false with errno 0 when
// each said stop.
using record_block = std::function<bool(const unsigned char* bytes, const std::int64_t* starts, std::size_t count)>;
// input: one player's input bytes, before any action byte.
bool walk_records(const demo& d, int input, const host_file& file, const record_block& each, records_tail& tail);
