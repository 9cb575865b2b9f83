#include "edit/tics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A count of records: the count rounded up, none for 0 or less. No demo
// holds more tics than the bound, so a larger count reads to the end.
std::int64_t passes_of(double count)
{
    constexpr double bound = 1e15;
    if (!(count > 0))
        return 0;
    return count < bound ? static_cast<std::int64_t>(std::ceil(count)) : static_cast<std::int64_t>(bound);
}

// The whole records of a demo, which a copy takes at most.
std::int64_t whole_records(const tic_records& tics)
{
    return passes_of(tics.count());
}

}  // namespace

bool copy_tics(double count, demo_in& in, demo_out& out)
{
    const tic_records& tics = in.loaded.tics;
    const std::int64_t passes = passes_of(count);
    const std::int64_t from = tics.offset_of(in.next);
    const std::int64_t to = tics.offset_of(in.next + passes);
    const std::int64_t records = whole_records(tics);
    out.add_records(std::min(in.next + passes, records) - std::min(in.next, records));
    in.next += passes;
    if (to <= from)
        return !out.failed();
    // The end marker is dropped when the last record reached it: the last
    // pass read something, and the byte is the demo's final one.
    const bool last_pass_read = tics.offset_of(in.next - 1) < tics.end();
    const bool drop = to == tics.end() && last_pass_read && tics.ends_with_marker();
    return out.copy_from(in.file, from, to - from - (drop ? 1 : 0));
}

bool write_wait(double count, const demo& d, demo_out& out)
{
    // Complete a partial last tic first, from the bytes that copy_tics
    // took: a last byte that is no end marker stays. It counts as one idle
    // tic. A demo that ends right after its header has no partial tic.
    const tic_records& tics = d.tics;
    const std::int64_t copied = tics.end() - tics.first() - (tics.ends_with_marker() ? 1 : 0);
    const std::int64_t partial = tics.varying() || copied <= 0 ? 0 : copied % tics.idle_bytes();
    if (partial > 0) {
        out.write_zeros(tics.idle_bytes() - partial);
        count -= 1;
    }
    // An idle record is every input zero, and for records of varying
    // length every action zero too.
    const std::int64_t passes = passes_of(count);
    out.add_records(passes);
    return out.write_zeros(passes * d.tics.idle_bytes());
}
