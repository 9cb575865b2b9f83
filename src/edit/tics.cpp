#include "edit/tics.h"

#include <algorithm>
#include <cerrno>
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

}  // namespace

bool copy_tics(double count, demo_in& in, demo_out& out)
{
    const demo& d = in.loaded;
    const std::int64_t passes = passes_of(count);
    const std::int64_t wanted = passes * d.tic_bytes;
    const std::int64_t n = std::min(wanted, std::max<std::int64_t>(d.end - in.position, 0));
    if (n <= 0)
        return !out.failed();
    // The end marker is dropped when the last record reached it: the last
    // pass read something, and the byte is the demo's final one.
    const bool to_the_end = in.position + n == d.end && n > (passes - 1) * d.tic_bytes;
    const bool drop = to_the_end && d.ends_with_marker;
    const bool copied = out.copy_from(in.file, in.position, n - (drop ? 1 : 0));
    in.position += n;
    return copied;
}

bool write_wait(double count, const demo& d, demo_out& out)
{
    // Complete a partial last tic first; it counts as one idle tic. A demo
    // that ends right after its header has no partial tic.
    if (d.missing > 0 && d.missing < d.tic_bytes) {
        out.write_zeros(d.missing);
        count -= 1;
    }
    return out.write_zeros(passes_of(count) * d.tic_bytes);
}
