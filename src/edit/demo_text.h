// A demo as text, and back. The text has three parts, in this order:
//
//   the header: "key: value" lines for the named fields, and "bytes N:"
//     lines in hex for the header bytes that no name covers;
//   the tics: one line per tic record, each present player's input in
//     the tokens of the engines' build modes, the inputs split by "|";
//   the end: the bytes of a partial last record, whether the end marker
//     stands there, and the footer's lumps by name.
//
// "#" begins a comment anywhere but in a footer's "text:" line, blank
// lines are ignored, CR LF reads as LF. Writing and reading are pure
// functions over bytes and lines: the jobs stream a demo through them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lmp/layout.h"
#include "lmp/dsda_extension.h"

// The demo a text describes: its layout (resolved for its game and its
// header, after any extension: its input then has actions), the header
// bytes (the DSDA extension's too) and who takes part.
struct text_demo {
    header_layout layout = new_layout();
    std::string header;
    std::array<bool, most_players> present{};
    int players = 0;
};

// The lines of the header, the first of them saying what the text is.
std::string header_text(const text_demo& d);

// The tic lines of a demo, one after the other, numbered from 1; a record
// like the one before it, as most are, is written again at once.
class tic_line_writer {
public:
    explicit tic_line_writer(const text_demo& d);
    // Take the next record; its size. Its line is number() then body().
    std::size_t next(const unsigned char* bytes);
    // The record's number, from 1, counted in place.
    std::string_view number() const { return {number_ + sizeof number_ - digits_, static_cast<std::size_t>(digits_)}; }
    // The inputs after the number, with the line end.
    std::string_view body() const { return last_body_; }

private:
    std::size_t size_of(const unsigned char* bytes) const;
    bool same_record(const unsigned char* bytes, std::size_t size) const;  // as the last one
    const text_demo& d_;
    std::size_t record_size_ = 0;  // of every record; 0 where they vary
    char number_[20] = {};
    int digits_ = 0;
    std::string last_record_;
    std::string last_body_;
};

// The lines after the tics: the bytes of a partial last record, whether
// the end marker is there; then the footer after it, by its lumps or
// lines where it is a PWAD or text, else as raw hex lines.
std::string end_text(std::string_view partial, bool marker);
std::string footer_text(std::string_view footer);
// The lines of a raw footer: "footer: raw", then hex lines of its bytes,
// a piece at a time (each piece but the last a multiple of 32 bytes).
std::string raw_footer_start();
void append_hex_lines(std::string& out, std::string_view bytes);

// Reads a text line by line and makes the demo's bytes. Every line must
// be handed over, in order; a failure names the line ("line 812: unknown
// token \"mz\"").
class demo_text_reader {
public:
    demo_text_reader();

    // One line, without its LF (a CR at its end is dropped). A failure
    // ends the reading.
    std::optional<std::string> line(std::string_view text);
    // After the last line.
    std::optional<std::string> finish();
    // The line that starts at text (avail bytes there), when it is the tic
    // line before it again under its own number, as most are: its length
    // with its line end, the line read; 0, and nothing read, otherwise.
    std::size_t repeated_line(const char* text, std::size_t avail);

    // The bytes made so far that the caller has not taken: take them, then
    // say how many with taken() and clear them.
    std::string& bytes() { return out_; }
    void taken() { taken_ += static_cast<std::int64_t>(out_.size()), out_.clear(); }
    // Zero bytes to write after bytes(): a run of idle tics. Take them
    // with the bytes.
    bool pending_zeros() const { return zeros_ != 0; }
    std::int64_t take_zeros() { const std::int64_t z = zeros_; taken_ += z, zeros_ = 0; return z; }
    // The demo's bytes so far, those taken included.
    std::int64_t made() const { return taken_ + static_cast<std::int64_t>(out_.size()) + zeros_; }

    // After finish: the header with the DSDA extension's end-marker offset
    // and record count written in; empty when there is no extension.
    const std::string& rewritten_header() const { return rewritten_; }
    std::int64_t records() const { return records_; }
    // Whether the header has been read: the bytes begin with it.
    bool has_header() const { return part_ != part::header; }
    // The game the text names.
    game game_of() const { return g_; }
    std::int64_t line_number() const { return number_; }

private:
    enum class part { header, tics, end, done };

    std::optional<std::string> fail(const std::string& what, std::int64_t at = 0) const;
    std::optional<std::string> header_line(std::string_view key, std::string_view value);
    std::optional<std::string> build_header();
    std::optional<std::string> tic_line(std::string_view text);
    std::optional<std::string> put_input(std::string_view tokens, bool first_of_record);
    std::optional<std::string> end_line(std::string_view key, std::string_view value, std::string_view raw);
    std::optional<std::string> add_text(std::string_view content, bool line_end);
    std::optional<std::string> add_hex(std::string_view value);
    void emit_end();
    std::optional<std::string> held_footer(std::size_t more);
    static constexpr std::size_t largest_held_footer = 1 << 20;
    std::size_t footer_held_ = 0;

    part part_ = part::header;
    std::int64_t number_ = 0;
    std::string out_;
    std::int64_t taken_ = 0;
    std::int64_t zeros_ = 0;
    std::int64_t records_ = 0;

    // The header as given, and the line of each key.
    game g_ = game::doom;
    std::string layout_id_;
    int dsda_ = 0;
    std::array<int, field_count> values_{};
    std::array<std::int64_t, field_count> value_lines_{};
    std::array<int, most_players> presence_{};
    std::string player_names_;  // players by name, resolved with the layout
    std::int64_t presence_line_ = 0;
    int longtics_ = 0;
    std::int64_t longtics_line_ = 0;
    std::int64_t layout_line_ = 0;
    std::int64_t game_line_ = 0;
    std::int64_t dsda_line_ = 0;
    std::vector<int> raw_;  // header bytes given by offset, -1 where none is
    std::vector<std::int64_t> raw_lines_;
    text_demo demo_;
    int record_bytes_ = 0;  // a record of fixed size; 0 for varying ones
    std::string last_body_;    // the last tic line, without its number
    std::string last_record_;  // and the record it made

    // The end: a partial record, the marker, the footer.
    bool marker_ = true;
    bool end_emitted_ = false;
    std::int64_t end_line_ = 0;
    std::string partial_;
    enum class footer_form { none, pwad, text, raw } footer_ = footer_form::none;
    std::int64_t footer_line_ = 0;
    std::string footer_bytes_;  // a text or raw footer
    struct lump {
        std::string name;
        std::string data;
        bool open_line = false;  // its text ended without a line end
        std::string gap;         // the bytes before it
    };
    std::string gap_;  // bytes between lumps, not yet followed by one
    std::vector<lump> lumps_;
    bool open_line_ = false;  // the text footer's last line had no line end
    std::string rewritten_;
};

// The row of the table with this id that reads a game's demos.
const header_layout* layout_of_id(std::string_view id, game g);
