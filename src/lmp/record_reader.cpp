#include "lmp/record_reader.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "lmp/dsda_extension.h"

int tic_input::action() const
{
    return shape->actions ? bytes[shape->bytes()] : -1;
}

const unsigned char* tic_input::action_bytes() const
{
    return shape->actions ? bytes + shape->bytes() + 1 : nullptr;
}

int tic_input::action_byte_count() const
{
    return shape->actions ? action_extra(bytes[shape->bytes()]) : 0;
}

file_reader reader_of(const host_file& file)
{
    return [&file](void* data, std::size_t count, std::int64_t offset) { return file.read_at(data, count, offset); };
}

namespace {

constexpr std::size_t block_bytes = 1 << 20;

}  // namespace

namespace {

// The bytes read at once: never zeroed, no larger than the file needs.
class block_buffer {
public:
    void resize(std::size_t n)
    {
        bytes_.reset(new unsigned char[n]);
        size_ = n;
    }
    unsigned char* data() { return bytes_.get(); }
    const unsigned char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    unsigned char operator[](std::size_t i) const { return bytes_[i]; }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace

struct record_reader::state {
    file_reader read;
    input_record input;
    input_places places;
    int inputs = 0;
    std::array<int, most_players> players{};
    int fixed = 0;     // the bytes of an input's fields
    std::size_t most = 0;  // the most bytes a record takes
    std::int64_t file_size = 0;

    block_buffer block;
    std::size_t pos = 0;    // the next record's first byte in block
    std::size_t avail = 0;  // the bytes read into block
    std::int64_t base = 0;  // the file offset of block[0]
    bool file_ended = false;

    tic_record current;
    record_run run;
    records_end end;
    bool done = false;

    // Walk to the end, for records of one size in a large file, by
    // searching its parts side by side; false where that is not worth it.
    bool search_in_parallel();

    // Make sure a whole record from pos on is in the block, unless the
    // file ends first; false when a read failed.
    bool fill()
    {
        if (avail - pos >= most || file_ended)
            return true;
        std::memmove(block.data(), block.data() + pos, avail - pos);
        base += static_cast<std::int64_t>(pos);
        avail -= pos;
        pos = 0;
        while (avail < block.size() && !file_ended) {
            const std::int64_t at = base + static_cast<std::int64_t>(avail);
            const auto wanted = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(block.size() - avail), file_size - at));
            if (wanted == 0) {
                file_ended = true;
                break;
            }
            errno = 0;
            const std::int64_t got = read(block.data() + avail, wanted, at);
            if (got < 0) {
                end.error = errno != 0 ? errno : EIO;
                return false;
            }
            if (got == 0) {
                file_ended = true;
                break;
            }
            avail += static_cast<std::size_t>(got);
            if (avail - pos >= most)
                break;
        }
        return true;
    }

    // Stop the walk at the record that starts at pos: at an end marker
    // that stands at marker bytes into it, or, with marker negative, at
    // the end of the file.
    void stop(std::int64_t marker)
    {
        done = true;
        end.records = current.number;
        end.at = base + static_cast<std::int64_t>(pos);
        end.marker = marker >= 0;
        end.marker_at = marker >= 0 ? end.at + marker : -1;
        const std::size_t partial = marker >= 0 ? static_cast<std::size_t>(marker) : avail - pos;
        end.partial.assign(reinterpret_cast<const char*>(block.data() + pos), partial);
    }

    // Where the first byte 128 that starts an input stands in the there
    // bytes at from (records of one size, from where a record starts);
    // there when none does.
    std::size_t find_marker(const unsigned char* from, std::size_t there) const
    {
        const auto step = static_cast<std::size_t>(fixed);
        for (auto hit = static_cast<const unsigned char*>(std::memchr(from, end_marker, there)); hit != nullptr;) {
            const auto at = static_cast<std::size_t>(hit - from);
            if (at % step == 0)
                return at;
            hit = at + 1 < there ? static_cast<const unsigned char*>(std::memchr(hit + 1, end_marker, there - at - 1))
                                 : nullptr;
        }
        return there;
    }

    // The record at pos, its inputs' starts filled in: its size, or 0
    // when the walk stops there.
    std::size_t parse()
    {
        if (done)
            return 0;
        if (!fill()) {
            done = true;
            end.records = current.number;
            end.at = base + static_cast<std::int64_t>(pos);
            return 0;
        }
        const unsigned char* bytes = block.data() + pos;
        const std::size_t there = avail - pos;
        if (!input.actions && there >= most) {
            // A whole record of one size: its inputs start where they
            // always do.
            for (int i = 0; i < inputs; i++) {
                const int start = current.starts[static_cast<std::size_t>(i)];
                if (bytes[start] == end_marker) {
                    stop(start);
                    return 0;
                }
            }
            return most;
        }
        std::size_t at = 0;
        for (int i = 0; i < inputs; i++) {
            // An input of any player that starts with an end marker ends
            // the tics; records of varying length end only where one starts.
            const bool may_end = !input.actions || i == 0;
            if (at < there && may_end && bytes[at] == end_marker) {
                stop(static_cast<std::int64_t>(at));
                return 0;
            }
            current.starts[static_cast<std::size_t>(i)] = static_cast<int>(at);
            at += static_cast<std::size_t>(fixed);
            if (input.actions && at < there)
                at += 1 + static_cast<std::size_t>(action_extra(bytes[at]));
            else if (input.actions)
                at += 1;
            if (at > there) {
                stop(-1);
                return 0;
            }
        }
        return at;
    }
};

record_reader::record_reader(const demo& d, file_reader read)
    : record_reader(d.layout, d.present, d.layout.size(), d.file_size, std::move(read))
{
}

record_reader::record_reader(const header_layout& layout, const std::array<bool, most_players>& present,
                             std::int64_t first, std::int64_t file_size, file_reader read,
                             std::string_view read_already)
    : s_(new state)
{
    state& s = *s_;
    s.read = std::move(read);
    s.input = layout.input;
    s.places = places_of(layout.input);
    for (int p = 0; p < layout.players.count && p < most_players; p++) {
        if (present[static_cast<std::size_t>(p)])
            s.players[static_cast<std::size_t>(s.inputs++)] = p;
    }
    s.fixed = layout.input.bytes();
    s.most = static_cast<std::size_t>(s.inputs) *
             static_cast<std::size_t>(s.fixed + (layout.input.actions ? largest_action : 0));
    s.file_size = file_size;
    const std::int64_t left = std::max<std::int64_t>(0, file_size - first);
    s.block.resize(std::max(std::min(block_bytes, static_cast<std::size_t>(std::min<std::int64_t>(left, block_bytes))),
                            2 * s.most + 1));
    s.base = first;
    s.end.at = first;
    if (first >= 0 && read_already.size() > static_cast<std::size_t>(first)) {
        const std::size_t n = std::min(read_already.size() - static_cast<std::size_t>(first), s.block.size());
        std::memcpy(s.block.data(), read_already.data() + first, n);
        s.avail = n;
        s.file_ended = first + static_cast<std::int64_t>(n) >= file_size;
    }
    s.current.inputs = s.inputs;
    s.current.players = s.players;
    s.current.shape = &s.input;
    s.current.places = &s.places;
    for (int i = 0; i < s.inputs; i++)
        s.current.starts[static_cast<std::size_t>(i)] = i * s.fixed;
    s.current.number = -1;
    if (first >= file_size || s.inputs == 0) {
        // Nothing after the header, or no player to read: the walk has
        // ended before it began.
        s.current.number = 0;
        s.done = true;
        s.end.at = std::min(first, file_size);
    }
}

record_reader::~record_reader() = default;

const tic_record* record_reader::next()
{
    state& s = *s_;
    if (s.done)
        return nullptr;
    s.current.number++;
    const std::size_t size = s.parse();
    if (size == 0)
        return nullptr;
    s.current.offset = s.base + static_cast<std::int64_t>(s.pos);
    s.current.bytes = s.block.data() + s.pos;
    s.current.size = static_cast<int>(size);
    s.pos += size;
    return &s.current;
}

const record_run* record_reader::next_run()
{
    state& s = *s_;
    if (s.done)
        return nullptr;
    if (!s.fill()) {
        s.current.number++;
        s.done = true;
        s.end.records = s.current.number;
        s.end.at = s.base + static_cast<std::int64_t>(s.pos);
        return nullptr;
    }
    const unsigned char* from = s.block.data() + s.pos;
    const std::size_t there = s.avail - s.pos;
    std::size_t bytes = 0;
    std::int64_t count = 0;
    if (!s.input.actions) {
        const std::size_t record_size = s.most;
        const std::size_t found = s.find_marker(from, there);
        bytes = std::min(found, there) / record_size * record_size;
        count = static_cast<std::int64_t>(bytes / record_size);
    } else {
        bytes = walk_records(from, there, record_shape{s.inputs, s.fixed}, INT64_MAX, true, count);
    }
    if (count == 0) {
        // The walk stops at the record here.
        while (next() != nullptr) {
        }
        return nullptr;
    }
    s.run.number = s.current.number + 1;
    s.run.offset = s.base + static_cast<std::int64_t>(s.pos);
    s.run.bytes = from;
    s.run.size = bytes;
    s.run.count = count;
    s.current.number += count;
    s.pos += bytes;
    return &s.run;
}

namespace {

// A file this large past the records walked is searched for its end
// marker by several threads side by side.
constexpr std::int64_t parallel_search_from = 32 << 20;
// What each of them reads at once: small, so that memory stays low.
constexpr std::size_t search_block = 128 << 10;

}  // namespace

bool record_reader::state::search_in_parallel()
{
    const std::int64_t from = base + static_cast<std::int64_t>(pos);
    const std::int64_t left = file_size - from;
    if (input.actions || done || left < parallel_search_from)
        return false;
    const unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    if (threads < 2)
        return false;
    // Parts of whole records each; every thread looks for the first input
    // that starts with 128 in its own part, and gives up on the part when
    // an earlier part has one.
    const auto record_size = static_cast<std::int64_t>(most);
    const std::int64_t part = (left / threads + record_size - 1) / record_size * record_size;
    std::atomic<std::int64_t> first_found{INT64_MAX};
    std::vector<int> errors(threads, 0);
    // Every thread's bytes, taken here: the threads allocate nothing.
    const std::size_t each = search_block / static_cast<std::size_t>(record_size) * static_cast<std::size_t>(record_size);
    std::unique_ptr<unsigned char[]> blocks(new unsigned char[each * threads]);
    const auto search = [&](unsigned t) {
        unsigned char* const bytes = blocks.get() + each * t;
        const std::int64_t start = from + part * t;
        const std::int64_t stop = std::min(file_size, start + part);
        for (std::int64_t at = start; at < stop && at < first_found.load();) {
            const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(each), stop - at));
            errno = 0;
            const std::int64_t got = read(bytes, wanted, at);
            if (got < 0) {
                errors[t] = errno != 0 ? errno : EIO;
                return;
            }
            if (got == 0)
                return;
            const std::size_t found = find_marker(bytes, static_cast<std::size_t>(got));
            if (found < static_cast<std::size_t>(got)) {
                const std::int64_t offset = at + static_cast<std::int64_t>(found);
                std::int64_t best = first_found.load();
                while (offset < best && !first_found.compare_exchange_weak(best, offset)) {
                }
                return;
            }
            at += got;
        }
    };
    std::vector<std::thread> others;
    for (unsigned t = 1; t < threads; t++)
        others.emplace_back(search, t);
    search(0);
    for (std::thread& t : others)
        t.join();
    // A failed read before the marker found, or with none found, fails.
    for (unsigned t = 0; t < threads; t++) {
        if (errors[t] != 0 && from + part * t < first_found.load()) {
            done = true;
            end.error = errors[t];
            end.records = current.number + 1;
            end.at = from;
            return true;
        }
    }
    // Where the walk stops: the record of the marker, or the last partial
    // one; its bytes before the marker, or to the end, read again.
    const std::int64_t marker = first_found.load();
    const std::int64_t stop_at = marker != INT64_MAX ? marker : file_size;
    const std::int64_t records = (stop_at - from) / record_size;
    const std::int64_t record_at = from + records * record_size;
    current.number += records + 1;
    base = record_at;
    pos = 0;
    avail = 0;
    std::string partial(static_cast<std::size_t>(stop_at - record_at), '\0');
    errno = 0;
    const std::int64_t got = read(partial.data(), partial.size(), record_at);
    done = true;
    end.records = current.number;
    end.at = record_at;
    if (got < 0) {
        end.error = errno != 0 ? errno : EIO;
        return true;
    }
    partial.resize(static_cast<std::size_t>(got));
    end.marker = marker != INT64_MAX;
    end.marker_at = end.marker ? marker : -1;
    end.partial = std::move(partial);
    return true;
}

const records_end& record_reader::skip_to_end()
{
    if (!s_->search_in_parallel()) {
        while (next_run() != nullptr) {
        }
    }
    return s_->end;
}

const records_end& record_reader::end() const
{
    return s_->end;
}

marker_search::marker_search(const header_layout& layout, const std::array<bool, most_players>& present,
                             std::int64_t first, std::int64_t stop, file_reader read)
    : reader_(new record_reader(layout, present, first, stop, std::move(read)))
{
    searcher_ = std::thread([this] { end_ = reader_->skip_to_end(); });
}

marker_search::~marker_search()
{
    if (searcher_.joinable())
        searcher_.join();
}

const records_end& marker_search::result()
{
    if (searcher_.joinable())
        searcher_.join();
    return end_;
}
