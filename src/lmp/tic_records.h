// Where a demo's tic records stand: tic number to byte offset, the count
// and the bytes a partial last record lacks, where the demo's own bytes
// end, and the boundaries where an end marker with a footer after it may
// stand. The loader makes it; the jobs ask it and never count bytes.
#pragma once

#include <cstdint>

class tic_records {
public:
    tic_records() = default;
    // Records of record_bytes each from first on; a player's input of
    // input_bytes. Until ends_at, the demo's bytes run to the end of the file.
    tic_records(std::int64_t first, int record_bytes, int input_bytes, std::int64_t file_size);

    // The demo's own bytes end at end: right after the end marker that a
    // footer follows, or at the end of the file. ends_with_marker: the last
    // of them, after the header, is the end marker.
    void ends_at(std::int64_t end, bool ends_with_marker);

    std::int64_t first() const { return first_; }
    std::int64_t end() const { return end_; }
    bool ends_with_marker() const { return ends_with_marker_; }

    // Records, with a fraction for a partial last one.
    double count() const;
    // Bytes that would complete a partial last record; 0 when whole.
    int missing() const;
    // Where record n (from 0) starts, never past end(): a count of n
    // records from the first reads up to here.
    std::int64_t offset_of(std::int64_t n) const;

    // The bytes of one idle record: every input zero.
    int idle_bytes() const { return record_bytes_; }
    // The most idle records that a demo of this one's bytes, with a
    // footer of footer_bytes, can take and stay within 2,147,483,647
    // bytes: a partial last record, completed, is the first of them.
    double largest_wait(std::int64_t footer_bytes) const;

    // The first place at or after offset where an end marker before a
    // footer may stand: the start of a player's input in a record.
    std::int64_t boundary_at_or_after(std::int64_t offset) const;
    int boundary_step() const { return input_bytes_; }

private:
    std::int64_t first_ = 0;
    int record_bytes_ = 0;
    int input_bytes_ = 0;
    std::int64_t end_ = 0;
    bool ends_with_marker_ = false;
};
