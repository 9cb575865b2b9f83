// Where a demo's tic records stand: tic number to byte offset, the count
// and the bytes a partial last record lacks, and where the demo's own
// bytes end: right after its first end marker, or at the end of the file.
// The loader makes it; the jobs ask it and never count bytes.
//
// Records are of one size, and found by arithmetic, or of varying length,
// found by walking them from the nearest of the places the loader's walk
// kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The bytes of a file from an offset on: up to count, fewer only at its
// end; -1 on a read error.
using file_reader = std::function<std::int64_t(void* data, std::size_t count, std::int64_t offset)>;

// The shape of a record of varying length: for each present player, an
// input of input_bytes, then an action byte that says how many bytes more
// follow it.
struct record_shape {
    int players = 0;
    int input_bytes = 0;
};

// The length of the record at bytes, of which avail are there; 0 when it
// runs past them.
int record_length(const unsigned char* bytes, std::size_t avail, const record_shape& shape);

// Walk whole records of varying length over the avail bytes at bytes: at
// most records of them, and with stop_at_marker none that starts with an
// end marker; walked counts them. The bytes walked; the walk stops short
// where a record runs past avail.
std::size_t walk_records(const unsigned char* bytes, std::size_t avail, const record_shape& shape,
                         std::int64_t records, bool stop_at_marker, std::int64_t& walked);

// Records of varying length from first on, walked once. A file whose
// records walk to their end, count in all, before the end marker at
// marker_at, gives the places of every span_records-th record.
class varying_records {
public:
    static constexpr std::int64_t span_records = 65536;

    // stop_at_marker: the walk stops at a record that starts with an end
    // marker too.
    varying_records(file_reader read, record_shape shape, std::int64_t first, bool stop_at_marker = false);

    ~varying_records();
    varying_records(const varying_records&) = delete;
    varying_records& operator=(const varying_records&) = delete;

    // Walk the records up to stop: true when they end exactly there; the
    // places are kept on the way.
    bool walk(std::int64_t stop);
    // The same in a thread of its own, beside whatever reads the file
    // meanwhile (a job copying it); finish() waits for it and gives walk()'s
    // verdict. Until then offset_of waits as long as the record it is
    // asked for is not walked yet.
    void walk_beside(std::int64_t stop);
    bool finish() const;
    bool walks_beside() const { return beside_ != nullptr; }
    // Where the walk has come so far: every byte before it is of records
    // walked. The record n walked so far, or -1 while it is not.
    std::int64_t frontier() const;
    std::int64_t walked_offset(std::int64_t n) const;
    // Wait until the walk comes past at, or ends; whether it has ended.
    void wait_past(std::int64_t at) const;
    bool walk_ended() const;

    std::int64_t count() const { return count_; }
    // The system error of a read that failed on the walk; 0 when none did.
    int read_error() const { return read_error_; }
    // Where record n, 0 to count, starts.
    std::int64_t offset_of(std::int64_t n) const;

private:
    // Walk at most records records from at, not past stop; where the walk
    // ends, with the count walked, and the place of every span_records-th
    // record added to places.
    std::int64_t advance(std::int64_t at, std::int64_t records, std::int64_t stop, std::vector<std::int64_t>* places,
                         std::int64_t& walked) const;
    // The same over the avail bytes read from base on; the bytes of the
    // whole records walked there.
    std::size_t step(const unsigned char* bytes, std::size_t avail, std::int64_t base, std::int64_t records,
                     std::vector<std::int64_t>* places, std::int64_t& walked) const;

    // The place of the span record n is in, and how many records after it.
    std::int64_t from_place(std::int64_t n) const;

    file_reader read_;
    record_shape shape_;
    std::int64_t first_;
    bool stop_at_marker_;
    mutable std::int64_t count_ = 0;
    std::vector<std::int64_t> places_;  // where records 0, span, 2 x span ... start
    mutable std::atomic<int> read_error_{0};

    // The walk beside a job: what it has come to, under the lock.
    struct beside;
    std::unique_ptr<beside> beside_;
};

class tic_records {
public:
    tic_records() = default;
    // Records of record_bytes each from first on. Until ends_at, the demo's
    // bytes run to the end of the file.
    tic_records(std::int64_t first, int record_bytes, std::int64_t file_size);
    // Records of varying length from first on, count of them, then the end
    // marker: walked, or, for the header alone, their count as the header
    // says it. idle_bytes: the length of an idle record.
    tic_records(std::int64_t first, std::int64_t count, int idle_bytes, std::int64_t marker_at,
                std::shared_ptr<const varying_records> walked);

    // The demo's own bytes end at end: right after its first end marker,
    // or at the end of the file. ends_with_marker: the last of them, after
    // the header, is the end marker.
    void ends_at(std::int64_t end, bool ends_with_marker);

    std::int64_t first() const { return first_; }
    std::int64_t end() const { return end_; }
    bool ends_with_marker() const { return ends_with_marker_; }
    bool varying() const { return counted_ >= 0; }
    // The walk of records of varying length, if they were walked.
    const varying_records* walk() const { return walked_.get(); }
    // A search for an end marker before the end this demo was given, still
    // going on beside the job, if any.
    void search_beside(std::shared_ptr<class marker_search> search) { search_ = std::move(search); }
    marker_search* search() const { return search_.get(); }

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

private:
    std::int64_t first_ = 0;
    int record_bytes_ = 0;
    std::int64_t end_ = 0;
    bool ends_with_marker_ = false;
    std::int64_t counted_ = -1;  // records of varying length: their count
    std::shared_ptr<const varying_records> walked_;
    std::shared_ptr<class marker_search> search_;
};
