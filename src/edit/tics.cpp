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

// Where record n starts, for records still walked beside the copy; the
// bytes the walk has passed meanwhile are copied from `from` on, up to
// there, so that the copy keeps just behind the walk and reads what it
// has just read. false when a copy failed.
bool copy_while_walked(const tic_records& tics, std::int64_t n, demo_in& in, demo_out& out, std::int64_t& from,
                       std::int64_t& to)
{
    // Copies of at least this much, while the walk is ahead.
    constexpr std::int64_t least_copy = 8 << 20;
    const varying_records* walked = tics.walk();
    const std::int64_t known = n < tics.count() ? -1 : tics.offset_of(n);
    for (;;) {
        to = known >= 0 ? known : walked->walked_offset(n);
        const std::int64_t frontier = walked->frontier();
        const bool walk_done = walked->walk_ended();
        if (to >= 0 && (walk_done || to - from < least_copy))
            return true;
        const std::int64_t up_to = to >= 0 ? std::min(to, frontier) : frontier;
        if (up_to - from >= least_copy) {
            if (!out.copy_from(in.file, from, up_to - from))
                return false;
            from = up_to;
        } else {
            walked->wait_past(from + least_copy);
        }
    }
}

bool copy_tics(double count, demo_in& in, demo_out& out)
{
    const tic_records& tics = in.loaded.tics;
    const std::int64_t passes = passes_of(count);
    std::int64_t from = tics.offset_of(in.next);
    std::int64_t to = 0;
    const varying_records* walked = tics.walk();
    if (walked != nullptr && walked->walks_beside() && in.next + passes > 0) {
        if (!copy_while_walked(tics, in.next + passes, in, out, from, to))
            return false;
    } else {
        to = tics.offset_of(in.next + passes);
    }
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
