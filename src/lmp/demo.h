// The loaded demo and the loader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"
#include "lmp/footer.h"
#include "lmp/format.h"

// One demo as the loader found it.
struct demo {
    unsigned char header[max_header_size] = {};
    const header_layout* layout = &new_layout;
    int players = 0;      // how many players take part
    int tic_bytes = 0;    // bytes of one tic record: the inputs of every present player
    std::int64_t file_size = 0;
    // The demo's own bytes end here: at the end of the file, or right
    // after the end marker that a footer follows.
    std::int64_t end = 0;
    double tick = 0;      // tic records, with a fraction for a partial last one
    int missing = 0;      // bytes that would complete a partial last tic record
    file_time mtime;      // stamped on every file made from this demo
    bool ends_with_marker = false;  // the byte before `end`, after the header, is the end marker
    std::string footer;   // the bytes after the end marker at `end`, if any
    footer_kind footer_layout = footer_kind::pwad;  // the footer's layout, when there is one

    int header_size() const { return layout->size; }
    bool is_new() const { return layout == &new_layout; }
    int field(int header_layout::*which) const { return header[layout->*which]; }
    bool present(int p) const { return header[layout->players + p] == 1; }
};

// Open a demo for reading, or for update, with its status: an invalid file
// when it cannot be opened or is no regular file (a directory, FIFO,
// device or socket is never read as a demo).
enum class open_mode { read, update };
host_file open_demo(const std::string& path, open_mode mode, file_status& status);

enum class load_outcome { loaded, rejected, unreadable };

struct load_result {
    load_outcome outcome = load_outcome::loaded;
    demo loaded;
    std::string message;  // why a demo was rejected
    int error = 0;        // the system error of an unreadable file
};

// How much of a demo a job reads: the in-place edit needs only the header
// (its counts then take no footer into account); every other job reads
// the tail too, where the demo's last byte and any footer stand.
enum class load_scope { header, whole };

// Read and validate the header of an open demo and work out its counts.
// name goes into the message of a file too short for its header.
load_result load_demo(const host_file& file, const file_status& status, std::string_view name, int tic_size,
                      load_scope scope = load_scope::whole);
