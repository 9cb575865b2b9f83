// The footer that today's engines write after a demo's end marker: the
// engine's name and the command line the demo needs, either as a small
// PWAD or as lines of text. Found and parsed once, by pure functions over
// bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lmp/tic_records.h"

enum class footer_kind { pwad, text };

// A footer is at most this long; the end marker before it makes the
// longest tail that can hold one a byte longer.
constexpr std::int64_t max_footer_size = 65536;
constexpr std::int64_t footer_tail_size = max_footer_size + 1;

// A footer and what it names, as the engine wrote it: a PWAD's lumps
// PORTNAME, CMDLINE and FEATURES (the first of each name, empty when there
// is none), or a text's first line that is not blank and the lines after it.
struct footer {
    footer_kind kind = footer_kind::pwad;
    std::string bytes;
    std::string portname;
    std::string cmdline;
    std::string features;
    bool has_features = false;  // a PWAD with a FEATURES lump, empty or not
};

// A footer found in a demo file. The demo ends at its end marker, byte
// `end` of the file; the footer is every byte after it, `offset` on.
struct footer_place {
    std::int64_t end;
    footer_kind kind;
    std::int64_t offset;  // end + 1
    std::int64_t size;    // file size - offset, 1 to max_footer_size
    footer found;
};

// Where the tail that may hold a footer starts in a file of file_size
// bytes: the last footer_tail_size bytes, never any byte of the header.
std::int64_t footer_tail_offset(std::int64_t file_size, std::int64_t header_size);

// Search the tail of a demo file for its footer. tail holds the file's
// bytes from tail_offset to the end of the file (file_size bytes long in
// all). The end marker must stand at a boundary that records gives, with
// at least one byte after it and at most max_footer_size; the smallest
// such offset whose following bytes form a PWAD footer or a text footer
// wins. Nothing when no offset qualifies, or when tail is not the file's
// tail.
std::optional<footer_place> find_footer(std::string_view tail, std::int64_t tail_offset, std::int64_t file_size,
                                        const tic_records& records);

// The footer that bytes, all of them, make; nothing when they make none.
std::optional<footer> footer_of(std::string_view bytes);

// The footer that bytes make in the given layout: what it names, as far as
// they hold it.
footer read_footer(std::string bytes, footer_kind kind);
