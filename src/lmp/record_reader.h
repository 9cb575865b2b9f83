// The record reader: one walk over a demo's tic records, from the first
// after the header to the end marker, that yields each record with its
// number and each present player's input in it, by name and as the raw
// bytes that stand in the file. Every job, the report and the analysis
// read inputs through it; none counts bytes of its own.
//
// The tics end at the first end marker: the first byte 128 that stands
// where an input starts (for records of varying length, where a record
// starts). The reader stops there, or at the end of the file, and says
// which (records_end): a partial last record, a missing marker and the
// bytes no name covers are all there to be seen, so a text form of the
// records can give back the very bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "lmp/demo.h"
#include "lmp/input_record.h"
#include "lmp/tic_records.h"

// One present player's input in a record, as it stands in the file.
struct tic_input {
    int player = 0;                       // the player's number, 0 to the row's player count - 1
    const unsigned char* bytes = nullptr;  // the input's bytes: its fields in the row's order, then the
                                          // action byte and the bytes it asks for, where the row has actions
    int size = 0;                         // how many bytes that is
    const input_record* shape = nullptr;  // the row's input, resolved for the demo
    const input_places* places = nullptr;  // its fields by name

    bool has(input_name name) const { return places->at[static_cast<std::size_t>(name)] >= 0; }
    // A field's value: a signed field from -128 to 127 (two bytes, little-
    // endian: -32768 to 32767), an unsigned one from 0 to 255 (0 to 65535);
    // 0 where the input has no such field.
    int value(input_name name) const
    {
        const auto k = static_cast<std::size_t>(name);
        const int at = places->at[k];
        if (at < 0)
            return 0;
        if (places->width[k] == 1)
            return places->is_signed[k] ? static_cast<signed char>(bytes[at]) : bytes[at];
        const int v = bytes[at] | bytes[at + 1] << 8;
        return places->is_signed[k] ? static_cast<std::int16_t>(v) : v;
    }

    int forward() const { return value(input_name::forward); }    // signed byte
    int side() const { return value(input_name::side); }          // signed byte
    int turn() const { return value(input_name::turn); }          // signed: 1 byte, or 2 with long tics
    int buttons() const { return value(input_name::buttons); }    // unsigned byte
    int look_fly() const { return value(input_name::look_fly); }  // Heretic, unsigned byte; 0 elsewhere
    int artifact() const { return value(input_name::artifact); }  // Heretic, unsigned byte; 0 elsewhere

    // Records of varying length (a DSDA extension): the action byte, 0 to
    // 255, and the bytes it asks for, in the order they stand (see
    // dsda_extension.h); -1 and none without actions.
    int action() const;
    const unsigned char* action_bytes() const;
    int action_byte_count() const;
};

// One whole tic record.
struct tic_record {
    std::int64_t number = 0;              // from 0, in file order
    std::int64_t offset = 0;              // of its first byte in the file
    const unsigned char* bytes = nullptr;  // all its bytes, size of them
    int size = 0;
    int inputs = 0;                       // the present players, one input each

    // The input of the i-th present player, 0 to inputs - 1, in player order.
    tic_input input(int i) const
    {
        const auto k = static_cast<std::size_t>(i);
        const int next = i + 1 < inputs ? starts[k + 1] : size;
        return {players[k], bytes + starts[k], next - starts[k], shape, places};
    }

    // Where each input starts in bytes, whose input it is, and the input
    // that the row gives.
    std::array<int, most_players> starts{};
    std::array<int, most_players> players{};
    const input_record* shape = nullptr;
    const input_places* places = nullptr;
};

// A run of whole records in a row, for a reader that takes them in bulk
// (a hash, a copy, a scan of one field of every input).
struct record_run {
    std::int64_t number = 0;              // the first record's
    std::int64_t offset = 0;              // of its first byte in the file
    const unsigned char* bytes = nullptr;  // the records' bytes, size of them
    std::size_t size = 0;
    std::int64_t count = 0;               // how many records
};

// Where and why the walk stopped.
struct records_end {
    bool marker = false;          // at an end marker (else at the end of the file, or a failed read)
    std::int64_t records = 0;     // the whole records before it
    std::int64_t at = 0;          // where those end: the offset after the last whole record
    std::int64_t marker_at = -1;  // the end marker's offset; -1 without one. The footer is every
                                  // byte after it to the end of the file
    std::string partial;          // the bytes from `at` to the marker (not included) or to the end of
                                  // the file: the inputs of a partial last record, and without a
                                  // marker every byte left, the last one too
    int error = 0;                // the system error of a read that failed; 0 when none did
};

// A file_reader over an open file.
file_reader reader_of(const host_file& file);

class record_reader {
public:
    // The records of a loaded demo (its layout resolved, its players
    // known) in a file of file_size bytes, read through read. The reader
    // finds the end marker itself; it does not trust the demo's counts.
    record_reader(const demo& d, file_reader read);
    // The same for records that start at first, of the layout's input,
    // for the present players. read_already: bytes of the file from its
    // start that the caller has read; the reader does not read them again.
    record_reader(const header_layout& layout, const std::array<bool, most_players>& present, std::int64_t first,
                  std::int64_t file_size, file_reader read, std::string_view read_already = {});
    ~record_reader();
    record_reader(const record_reader&) = delete;
    record_reader& operator=(const record_reader&) = delete;

    // The next whole record; nullptr when the walk has stopped, and then
    // end() says where. The record, its bytes and its inputs stay valid
    // until the next call.
    const tic_record* next();
    // The next records in bulk, as many whole ones as the reader holds
    // at once; nullptr when the walk has stopped. Records of one size stand
    // record size apart; those of varying length are walked, their places
    // not kept. It and next() take turns as the caller likes.
    const record_run* next_run();
    // Walk every record left without yielding them; where it stopped.
    const records_end& skip_to_end();
    const records_end& end() const;

private:
    struct state;
    std::unique_ptr<state> s_;
};

// A search for the first end marker in records of one size from first to
// stop, in a thread of its own, beside a job that copies them meanwhile.
class marker_search {
public:
    marker_search(const header_layout& layout, const std::array<bool, most_players>& present, std::int64_t first,
                  std::int64_t stop, file_reader read);
    ~marker_search();
    marker_search(const marker_search&) = delete;
    marker_search& operator=(const marker_search&) = delete;

    // Wait for it: where it stopped (an end marker, or stop).
    const records_end& result();

private:
    std::unique_ptr<record_reader> reader_;
    records_end end_;
    std::thread searcher_;
};
