// The footer that today's engines write after a demo's end marker: the
// engine's name and the command line the demo needs, either as a small
// PWAD or as lines of text. Pure functions over bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class footer_kind { pwad, text };

// A footer is at most this long; the end marker before it makes the
// longest tail that can hold one a byte longer.
constexpr std::int64_t max_footer_size = 65536;
constexpr std::int64_t footer_tail_size = max_footer_size + 1;

// A footer found in a demo file. The demo ends at its end marker: byte
// `end` of the file, 128, at the start of a player's tic record; the footer
// is every byte after it, `offset` to the end of the file.
struct footer_place {
    std::int64_t end;
    footer_kind kind;
    std::int64_t offset;  // end + 1
    std::int64_t size;    // file size - offset, 1 to max_footer_size
};

// Where the tail that may hold a footer starts in a file of file_size
// bytes: the last footer_tail_size bytes, never any byte of the header.
std::int64_t footer_tail_offset(std::int64_t file_size, int header_size);

// Search the tail of a demo file for its footer. tail holds the file's
// bytes from tail_offset to the end of the file (file_size bytes long in
// all); step is the size of one player's tic record (4, or 6 for Heretic).
// The end marker must stand at header_size + j * step, j >= 0, with at
// least one byte after it and at most max_footer_size; the smallest such
// offset whose following bytes form a PWAD footer or a text footer wins.
// Nothing when no offset qualifies, or when tail is not the file's tail.
std::optional<footer_place> find_footer(std::string_view tail, std::int64_t tail_offset,
                                        int header_size, int step, std::int64_t file_size);

// True when bytes form a footer of that layout.
bool is_pwad_footer(std::string_view bytes);
bool is_text_footer(std::string_view bytes);

// The report lines of a footer, each ending in a line end: its length,
// then what it names (source port, command line, features) as far as the
// footer holds a non-empty text for it. Every byte shown is 32 to 126.
std::string footer_report(std::string_view footer, footer_kind kind);
