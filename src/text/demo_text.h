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

// One player's input in a record: its fields in the order they stand,
// each one or two bytes (little-endian), then, for records of varying
// length, an action byte and the bytes it asks for.
enum class input_part : std::uint8_t { forward, side, turn, buttons, look_fly, artifact, other };

struct text_input_shape {
    struct part {
        input_part name = input_part::other;
        int width = 1;
    };
    std::array<part, 8> parts{};
    int count = 0;
    int bytes = 0;         // the fields' bytes, without any action byte
    bool actions = false;  // an action byte and its bytes follow

    void add(input_part name, int width)
    {
        parts[static_cast<std::size_t>(count++)] = {name, width};
        bytes += width;
    }
};

// The demo a text describes: its game, its layout (resolved, after any
// extension), the header bytes (the DSDA extension's too) and the shape of
// each input.
struct text_demo {
    game g = game::doom;
    header_layout layout = new_layout();
    std::string header;
    std::array<bool, max_players> present{};
    int players = 0;
    text_input_shape input;
};

// The bytes an action byte asks for after itself.
int action_extra(unsigned char action);

// The lines of the header, the first of them saying what the text is.
std::string header_text(const text_demo& d);

// Append one tic line to out: the record's number (from 1), then each
// present player's input. bytes holds the whole record.
void append_tic_line(std::string& out, std::int64_t number, const unsigned char* bytes, const text_demo& d);

// The lines after the tics: the bytes of a partial last record, whether
// the end marker is there, and the footer after it.
std::string end_text(std::string_view partial, bool marker, std::string_view footer);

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
    void close_footer();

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
    std::array<int, max_players> presence_{};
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

    // The end: a partial record, the marker, the footer.
    bool marker_ = true;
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

// The layout rows' own id, and the row of an id for a game.
const header_layout* layout_of_id(std::string_view id, game g);

// The shape of a player's input in a layout (resolved) for a game.
text_input_shape input_shape_of(const header_layout& layout, game g);
