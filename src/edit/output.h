// The new demo a job writes. Out is never emptied in place: the demo is
// written under a hidden temporary name beside it and put in its place as
// the last step, so Out is always either the old file or the complete new
// one. Every write is checked; the first failure is kept, and the
// temporary is removed unless the demo was put in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/host.h"

class demo_out {
public:
    demo_out() = default;
    demo_out(const demo_out&) = delete;
    demo_out& operator=(const demo_out&) = delete;
    ~demo_out();

    // Make ready to write Out; false when it cannot be written: a
    // directory, a file this user could not write, or a folder where no
    // temporary can be made.
    bool open(const std::string& name);

    bool write(const void* data, std::size_t count);
    bool write_zeros(std::int64_t count);
    // count bytes of in, from offset on.
    bool copy_from(const host_file& in, std::int64_t offset, std::int64_t count);

    // The bytes written so far: where the next one goes.
    std::int64_t size() const { return written_ + static_cast<std::int64_t>(held_); }
    // Write count bytes again at offset, over bytes written before. Bytes
    // that a FIFO or a device has been sent cannot be taken back: that
    // fails.
    bool rewrite(std::int64_t offset, const void* data, std::size_t count);

    // The tic records written, for a demo whose header counts them.
    void add_records(std::int64_t count) { records_ += count; }
    std::int64_t records() const { return records_; }

    // Write what is held and give the demo its times: all that can fail
    // before it takes Out's place.
    bool complete(const file_time& mtime);
    // Put the complete demo in Out's place.
    bool put_in_place();
    // Both.
    bool commit(const file_time& mtime);

    // The first failure: its report text and system error.
    bool failed() const { return error_ != 0; }
    const char* error_text() const { return error_text_; }
    int error() const { return error_; }

private:
    bool fail(const char* text, int error);
    bool flush();
    std::size_t room() const;  // buffer space up to the next block boundary of the file
    void hold(std::size_t count);
    void discard();

    host_file file_;
    std::string name_;
    std::string temp_;       // the hidden name while the demo is written; empty for a FIFO or a device
    bool regular_ = false;   // Out is a file on disk: it gets times
    bool committed_ = false;
    std::int64_t written_ = 0;  // bytes that reached the file
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t held_ = 0;
    std::int64_t records_ = 0;
    const char* error_text_ = "";
    int error_ = 0;
};
