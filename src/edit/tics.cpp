// Moving tics: copying them from In to Out, and appending idle tics.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "edit.h"
#include "lmp.h"

namespace {

// Tics move in blocks; the result is the same as one tic a pass.
unsigned char block[1 << 16];
const unsigned char idle[1 << 16] = {};

// A count of passes: the count rounded up, none for 0 or less. No demo
// holds more tics than the bound, so a larger count reads to the end.
std::int64_t passes_of(double count)
{
    constexpr double bound = 1e15;
    if (!(count > 0))
        return 0;
    return count < bound ? static_cast<std::int64_t>(std::ceil(count)) : static_cast<std::int64_t>(bound);
}

// True when In has nothing left to read.
bool at_end(std::FILE* in, demo_out& out)
{
    const int c = std::getc(in);
    if (c == EOF) {
        if (std::ferror(in))
            abandon_out(out, "Unable to read source file", errno);
        return true;
    }
    std::ungetc(c, in);
    return false;
}

void put_zeros(demo_out& out, std::int64_t count)
{
    while (count > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, sizeof idle));
        put_bytes(out, idle, n);
        count -= n;
    }
}

}  // namespace

void copy_tics(double count, std::FILE* in, demo_out& out)
{
    const std::int64_t passes = passes_of(count);
    const std::int64_t wanted = passes * tic_bytes;
    std::int64_t copied = 0;
    if (wanted > 1) {
        flush_out(out);
        copied = host_copy_bytes(in, out.file, wanted - 1);
        if (copied < 0)
            abandon_out(out, "Unable to write destination file", errno);
    }
    bool held = false;  // the last byte read is held back until the end
    unsigned char last = 0;

    while (copied < wanted) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(wanted - copied, sizeof block));
        const std::size_t got = std::fread(block, 1, n, in);
        if (got > 0) {
            if (held)
                put_bytes(out, &last, 1);
            put_bytes(out, block, got - 1);
            last = block[got - 1];
            held = true;
            copied += got;
        }
        if (got < n) {
            if (std::ferror(in))
                abandon_out(out, "Unable to read source file", errno);
            break;
        }
    }
    if (!held)
        return;

    // In's own end marker is dropped: the caller writes what follows in
    // its place. The last pass must have read something, and the byte must
    // be the final byte of In.
    const bool last_pass_read = copied > (passes - 1) * tic_bytes;
    if (last_pass_read && last == end_marker && at_end(in, out))
        return;
    put_bytes(out, &last, 1);
}

void write_wait(double count, demo_out& out)
{
    // Complete a partial last tic first; it counts as one idle tic. A demo
    // that ends right after its header has no partial tic.
    if (missing > 0 && missing < tic_bytes) {
        put_zeros(out, missing);
        count -= 1;
    }
    put_zeros(out, passes_of(count) * tic_bytes);
}
