// The loaded demo and the loader.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "failure.h"
#include "host/host.h"
#include "lmp/dsda_extension.h"
#include "lmp/field_codec.h"
#include "lmp/footer.h"
#include "lmp/game_names.h"
#include "lmp/layout.h"
#include "lmp/tic_records.h"

// A header's fields by name; -1 for a field its layout lacks.
struct header_values {
    std::array<int, field_count> values{};
    int operator[](field f) const { return values[static_cast<std::size_t>(f)]; }
};

// One demo as the loader found it.
struct demo {
    header_layout layout = new_layout();  // resolved for its header
    std::string header;    // its bytes as read, written back as they stand
    header_values fields;  // the same, decoded
    std::array<bool, most_players> present{};  // who takes part, of the layout's players
    int players = 0;       // how many
    std::int64_t file_size = 0;
    file_time mtime;       // stamped on every file made from this demo
    tic_records tics;
    std::optional<footer> after;  // the bytes after the first end marker, if any

    int field(enum field f) const { return fields[f]; }
    std::int64_t footer_bytes() const { return after ? after->size : 0; }
};

// The first present player, and the next one after player r (wrapping
// from the last to the first, Red to Green; r itself when it is the only
// one).
int first_present_player(const demo& d);
int next_present_player(const demo& d, int r);

// A demo of these header bytes, which passed the layout's checks: its
// fields decoded, its players counted, no tics yet.
demo decode_header(std::string header, const header_layout& layout);

// Open a demo for reading, or for update, with its status: an invalid file
// when it cannot be opened or is no regular file (a directory, FIFO,
// device or socket is never read as a demo).
enum class open_mode { read, update };
host_file open_demo(const std::string& path, open_mode mode, file_status& status);

// How much of a demo a job reads: the in-place edit needs only the header
// (its counts then take no footer into account); every other job reads
// the tail too, where the demo's last byte and any footer stand.
// beside: as whole, but records of varying length are walked in a thread
// of their own while the job copies them, and in a large file of records
// of one size the end marker is first looked for in its tail while the
// records before it are searched beside the job; walk_verdict then says
// whether they are valid, and whether the end stands where the tail gave
// it.
enum class load_scope { header, whole, beside };

// Read and validate the header of an open demo and work out its counts.
// name goes into the message of a file too short for its header. A
// rejected demo fails with exit_code::rejected and the checks' message; a
// file that cannot be read with exit_code::failed and its system error.
outcome<demo> load_demo(const host_file& file, const file_status& status, std::string_view name, game g,
                        load_scope scope = load_scope::whole, layout_table table = layouts());

// Where the tics of a demo of records of one size end, from a walk of
// them that ended at end: right after its end marker, the bytes after it
// read as its footer, or without one at the last byte of the file, which
// counts as the marker. load_demo does it with load_scope::whole; after
// load_scope::header, a caller that walks the records itself does. start:
// bytes of the file from its first on that the loader holds already.
struct records_end;
job_result end_tics(demo& d, const host_file& file, const records_end& end, const std::string& start = {});

// For a demo loaded with load_scope::beside: wait for the walk of its
// records and give the refusal or the read failure that load_scope::whole
// would have given at once; nothing when they are valid, or were walked.
// Where an end marker stands before the one the tail gave, the failure
// that marker_earlier() tells: the job must be made again on the demo
// loaded with load_scope::whole.
job_result walk_verdict(const demo& d);
bool marker_earlier(const failure& f);
