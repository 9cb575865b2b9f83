/*
 * Reads a demo's tics from the file block by block and hands the whole records to a callback, with
 * the offset of each. Records of fixed size are found by division, those of varying length by
 * measuring one after the other. What follows the whole records goes into the tail. errno is
 * cleared before each read, so that after a false result it tells a failed read from a callback
 * that stopped.
 */
#include "text/demo_records.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t block_bytes = 1 << 20;

bool read_exactly(const host_file& file, std::string& into, std::int64_t from, std::int64_t to)
{
    into.resize(static_cast<std::size_t>(to - from));
    errno = 0;
    const std::int64_t got = file.read_at(into.data(), into.size(), from);
    if (got != static_cast<std::int64_t>(into.size())) {
        // A short read need not set errno, and 0 would look like a stop asked for by the callback.
        if (got >= 0 && errno == 0)
            errno = EIO;
        return false;
    }
    return true;
}

}  // namespace

bool walk_records(const demo& d, int input, const host_file& file, const record_block& each, records_tail& tail)
{
    const tic_records& tics = d.tics;
    const std::int64_t first = tics.first();
    // The end marker is one byte and belongs to no record.
    const std::int64_t end = tics.end() - (tics.ends_with_marker() ? 1 : 0);
    tail.marker = tics.ends_with_marker();
    tail.footer = d.after ? d.after->bytes : std::string();
    // Plain new leaves the block unset, and only bytes that a read has filled are handed on.
    std::unique_ptr<unsigned char[]> block(new unsigned char[block_bytes]);
    std::vector<std::int64_t> starts;
    std::int64_t at = first;
    if (!tics.varying()) {
        const std::int64_t record = tics.idle_bytes();
        // With 4-byte records and 142 bytes, whole is 35 and the last 2 bytes go to tail.partial.
        const std::int64_t whole = end > first ? (end - first) / record : 0;
        const std::int64_t per_block = static_cast<std::int64_t>(block_bytes) / record;
        // Offsets count from the start of the block, so one table serves every block; the extra
        // place holds the end of the last record.
        starts.resize(static_cast<std::size_t>(per_block + 1));
        for (std::int64_t n = 0; n <= per_block; n++)
            starts[static_cast<std::size_t>(n)] = n * record;
        for (std::int64_t done = 0; done < whole;) {
            const std::int64_t n = std::min(per_block, whole - done);
            errno = 0;
            const std::int64_t got = file.read_at(block.get(), static_cast<std::size_t>(n * record), at);
            if (got != n * record) {
                if (got >= 0 && errno == 0)
                    errno = EIO;
                return false;
            }
            if (!each(block.get(), starts.data(), static_cast<std::size_t>(n)))
                return false;
            done += n;
            at += n * record;
        }
        // at now stands behind the last whole record; with nothing left, tail.partial is not
        // touched.
        return end <= at || read_exactly(file, tail.partial, at, end);
    }
    // Records of varying length, up to the end marker: as many whole ones
    // as a block holds, the next block from the first that it cut.
    const record_shape shape{d.players, input};
    while (at < end) {
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(block_bytes, end - at));
        errno = 0;
        const std::int64_t got = file.read_at(block.get(), wanted, at);
        if (got != static_cast<std::int64_t>(wanted)) {
            if (got >= 0 && errno == 0)
                errno = EIO;
            return false;
        }
        starts.clear();
        std::size_t i = 0;
        while (i < wanted) {
            const int length = record_length(block.get() + i, wanted - i, shape);
            // The record is cut by the block's end. i stays at its start, so the next read begins
            // there.
            if (length == 0)
                break;
            starts.push_back(static_cast<std::int64_t>(i));
            i += static_cast<std::size_t>(length);
        }
        // Without a whole record at would not advance and the loop would never end.
        if (starts.empty()) {
            errno = EIO;  // the loader walked these records whole
            return false;
        }
        // Counted before the closing offset is added, which is no record's start.
        const std::size_t count = starts.size();
        starts.push_back(static_cast<std::int64_t>(i));
        if (!each(block.get(), starts.data(), count))
            return false;
        at += static_cast<std::int64_t>(i);
    }
    return true;
}
