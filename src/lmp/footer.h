// The footer that today's engines write after a demo's end marker: the
// engine's name and the command line the demo needs, either as a small
// PWAD or as lines of text. Found and parsed once, by pure functions over
// bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>


enum class footer_kind { pwad, text, unknown };

// A footer is recognised when it is at most this long.
constexpr std::int64_t max_footer_size = 65536;

// The footer after a demo's end marker: every byte after it. What it
// names, as the engine wrote it: a PWAD's lumps PORTNAME, CMDLINE and
// FEATURES (the first of each name, empty when there is none), or a
// text's first line that is not blank and the lines after it; a footer of
// no kind the program knows names nothing. bytes holds it whole where it
// is at most max_footer_size long, and is empty otherwise.
struct footer {
    footer_kind kind = footer_kind::pwad;
    std::string bytes;
    std::int64_t size = 0;
    std::string portname;
    std::string cmdline;
    std::string features;
    bool has_features = false;  // a PWAD with a FEATURES lump, empty or not
};

// The footer that bytes, all of them, make; nothing when they make none
// of a kind the program knows.
std::optional<footer> footer_of(std::string_view bytes);

// The footer of size bytes after an end marker, of which bytes holds them
// all or, for one longer than max_footer_size, none: its kind and what
// it names, or a footer of no known kind.
footer footer_after(std::string bytes, std::int64_t size);

// The footer that bytes make in the given layout: what it names, as far as
// they hold it.
footer read_footer(std::string bytes, footer_kind kind);
