#include "lmp/tic_records.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "lmp/dsda_extension.h"
#include "lmp/layout.h"

namespace {

constexpr std::int64_t largest_file = 2147483647;

// The same for every action, with the action byte itself: a walk over
// millions of records looks each one up.
struct action_steps {
    unsigned char steps[256];
    constexpr action_steps() : steps()
    {
        for (int a = 0; a < 256; a++)
            steps[a] = static_cast<unsigned char>(1 + action_extra(static_cast<unsigned char>(a)));
    }
};
constexpr action_steps action_step;

// The action bits that ask for more bytes.
constexpr unsigned char extra_bits = dsda_action::asking;

// The most bytes a player's part of a record takes.
constexpr std::size_t largest_part(const record_shape& shape)
{
    return static_cast<std::size_t>(shape.input_bytes + largest_action);
}

constexpr std::size_t walk_block = 256 << 10;
// The walk beside a job, which the job's copy follows, reads more at once;
// one from a place kept, less.
constexpr std::size_t beside_block = 1 << 20;
constexpr std::size_t place_block = 64 << 10;

}  // namespace

int record_length(const unsigned char* bytes, std::size_t avail, const record_shape& shape)
{
    std::size_t at = 0;
    for (int p = 0; p < shape.players; p++) {
        at += static_cast<std::size_t>(shape.input_bytes);
        if (at >= avail)
            return 0;
        at += 1 + static_cast<std::size_t>(action_extra(bytes[at]));
    }
    return at <= avail ? static_cast<int>(at) : 0;
}

varying_records::varying_records(file_reader read, record_shape shape, std::int64_t first, bool stop_at_marker)
    : read_(std::move(read)), shape_(shape), first_(first), stop_at_marker_(stop_at_marker)
{
}

namespace {

// The action bytes of eight records in a row whose actions ask for no more
// bytes, as most do: a mask over the 8-byte words they fill, with the bits
// that would ask for more wherever an action byte stands.
class plain_records {
public:
    explicit plain_records(const record_shape& shape)
        : bytes_(static_cast<std::size_t>(shape.players) * (static_cast<std::size_t>(shape.input_bytes) + 1))
    {
        unsigned char mask[8 * largest_record] = {};
        for (std::size_t r = 0; r < 8; r++) {
            for (int p = 0; p < shape.players; p++)
                mask[r * bytes_ + static_cast<std::size_t>(p * (shape.input_bytes + 1) + shape.input_bytes)] = extra_bits;
        }
        std::memcpy(words_, mask, sizeof words_);
    }

    // The bytes of one such record, and of eight.
    std::size_t record() const { return bytes_; }
    std::size_t eight() const { return 8 * bytes_; }

    // True when the eight records at at ask for no more bytes.
    bool at(const unsigned char* at) const
    {
        std::uint64_t asked = 0;
        for (std::size_t w = 0; w < bytes_; w++) {
            std::uint64_t word;
            std::memcpy(&word, at + 8 * w, sizeof word);
            asked |= word & words_[w];
        }
        return asked == 0;
    }

    // True when one of the eight records at at starts with an end marker.
    bool marker_in(const unsigned char* at) const
    {
        bool any = false;
        for (std::size_t r = 0; r < 8; r++)
            any |= at[r * bytes_] == end_marker;
        return any;
    }

private:
    // The most players of the longest input and an action byte.
    static constexpr std::size_t largest_record = most_players * (2 * max_input_fields + 1);
    std::size_t bytes_;
    std::uint64_t words_[largest_record] = {};
};

}  // namespace

std::size_t walk_records(const unsigned char* bytes, std::size_t avail, const record_shape& shape,
                         std::int64_t records, bool stop_at_marker, std::int64_t& walked)
{
    const plain_records plain(shape);
    // Where a whole record surely fits, no bound is looked at.
    const std::size_t room = largest_part(shape) * static_cast<std::size_t>(shape.players);
    const std::size_t sure = avail > room ? avail - room : 0;
    std::size_t i = 0;
    walked = 0;
    while (walked < records) {
        // Eight records at a time while they ask for no more bytes and
        // none starts with an end marker, else one.
        if (records - walked >= 8 && i + plain.eight() <= sure && plain.at(bytes + i) &&
            !(stop_at_marker && plain.marker_in(bytes + i))) {
            i += plain.eight();
            walked += 8;
            continue;
        }
        if (stop_at_marker && i < avail && bytes[i] == end_marker)
            break;
        if (i >= sure) {
            const int length = record_length(bytes + i, avail - i, shape);
            if (length == 0)
                break;  // the record runs past what is here, or starts with an end marker
            i += static_cast<std::size_t>(length);
        } else {
            for (int p = 0; p < shape.players; p++) {
                i += static_cast<std::size_t>(shape.input_bytes);
                i += action_step.steps[bytes[i]];
            }
        }
        walked++;
    }
    return i;
}

std::size_t varying_records::step(const unsigned char* bytes, std::size_t avail, std::int64_t base,
                                  std::int64_t records, std::vector<std::int64_t>* places,
                                  std::int64_t& walked) const
{
    std::size_t i = 0;
    while (walked < records) {
        const bool place = places != nullptr && walked % span_records == 0;
        if (place)
            places->push_back(base + static_cast<std::int64_t>(i));
        // Up to the next place kept.
        const std::int64_t want = std::min(records - walked, span_records - walked % span_records);
        std::int64_t n = 0;
        i += walk_records(bytes + i, avail - i, shape_, want, stop_at_marker_, n);
        walked += n;
        if (n < want) {
            if (place && n == 0)
                places->pop_back();
            break;  // the record runs past what is here, or starts with an end marker
        }
    }
    return i;
}

std::int64_t varying_records::advance(std::int64_t at, std::int64_t records, std::int64_t stop,
                                      std::vector<std::int64_t>* places, std::int64_t& walked) const
{
    // A walk from a place kept reads no more than a span of records.
    const std::size_t size = places != nullptr ? walk_block : place_block;
    std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
    walked = 0;
    while (at < stop && walked < records) {
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), stop - at));
        errno = 0;
        const std::int64_t got = read_(block.get(), wanted, at);
        if (got < 0)
            read_error_ = errno != 0 ? errno : EIO;
        if (got <= 0)
            break;  // the file ends, or cannot be read, before stop
        const std::size_t used = step(block.get(), static_cast<std::size_t>(got), at, records, places, walked);
        if (used == 0)
            break;  // a record runs past stop, or past the end of the file
        at += static_cast<std::int64_t>(used);
    }
    return at;
}

bool varying_records::walk(std::int64_t stop)
{
    places_.clear();
    const std::int64_t reached = advance(first_, INT64_MAX, stop, &places_, count_);
    return reached == stop;
}

struct varying_records::beside {
    mutable std::thread walker;
    mutable std::mutex lock;
    mutable std::condition_variable moved;
    std::atomic<bool> stop_now{false};
    std::int64_t walked = 0;   // records walked so far
    std::int64_t frontier = 0;  // where the next one starts
    bool done = false;
    bool ends_there = false;
};

varying_records::~varying_records()
{
    if (beside_ && beside_->walker.joinable()) {
        beside_->stop_now = true;
        beside_->walker.join();
    }
}

void varying_records::walk_beside(std::int64_t stop)
{
    places_.clear();
    beside_.reset(new beside);
    beside_->frontier = first_;
    beside_->walker = std::thread([this, stop] {
        beside& b = *beside_;
        std::unique_ptr<unsigned char[]> block(new unsigned char[beside_block]);
        std::vector<std::int64_t> places;
        std::int64_t at = first_;
        std::int64_t walked = 0;
        while (at < stop && !b.stop_now) {
            const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(beside_block, stop - at));
            errno = 0;
            const std::int64_t got = read_(block.get(), wanted, at);
            if (got < 0)
                read_error_ = errno != 0 ? errno : EIO;
            if (got <= 0)
                break;
            const std::size_t used = step(block.get(), static_cast<std::size_t>(got), at, INT64_MAX, &places, walked);
            at += static_cast<std::int64_t>(used);
            {
                const std::lock_guard<std::mutex> hold(b.lock);
                places_.insert(places_.end(), places.begin(), places.end());
                b.walked = walked;
                b.frontier = at;
            }
            places.clear();
            b.moved.notify_all();
            if (used == 0)
                break;
        }
        {
            const std::lock_guard<std::mutex> hold(b.lock);
            b.done = true;
            b.ends_there = at == stop;
            b.walked = walked;
            b.frontier = at;
        }
        b.moved.notify_all();
    });
}

bool varying_records::finish() const
{
    if (!beside_)
        return true;
    if (beside_->walker.joinable())
        beside_->walker.join();
    count_ = beside_->walked;
    return beside_->ends_there;
}

std::int64_t varying_records::frontier() const
{
    const std::lock_guard<std::mutex> hold(beside_->lock);
    return beside_->frontier;
}

std::int64_t varying_records::walked_offset(std::int64_t n) const
{
    {
        const std::lock_guard<std::mutex> hold(beside_->lock);
        if (n > beside_->walked && !beside_->done)
            return -1;
    }
    return from_place(n);
}

void varying_records::wait_past(std::int64_t at) const
{
    std::unique_lock<std::mutex> hold(beside_->lock);
    beside_->moved.wait(hold, [&] { return beside_->done || beside_->frontier > at; });
}

bool varying_records::walk_ended() const
{
    const std::lock_guard<std::mutex> hold(beside_->lock);
    return beside_->done;
}

std::int64_t varying_records::offset_of(std::int64_t n) const
{
    if (beside_) {
        std::unique_lock<std::mutex> hold(beside_->lock);
        beside_->moved.wait(hold, [&] { return beside_->done || beside_->walked >= n; });
    }
    return from_place(n);
}

std::int64_t varying_records::from_place(std::int64_t n) const
{
    std::int64_t place = first_;
    std::int64_t from = 0;
    {
        std::unique_lock<std::mutex> hold;
        if (beside_)
            hold = std::unique_lock<std::mutex>(beside_->lock);
        if (n <= 0 || places_.empty())
            return first_;
        const std::size_t span = std::min(static_cast<std::size_t>(n / span_records), places_.size() - 1);
        from = static_cast<std::int64_t>(span) * span_records;
        place = places_[span];
    }
    std::int64_t walked = 0;
    return advance(place, n - from, INT64_MAX, nullptr, walked);
}

tic_records::tic_records(std::int64_t first, int record_bytes, std::int64_t file_size)
    : first_(first), record_bytes_(record_bytes), end_(file_size)
{
}

tic_records::tic_records(std::int64_t first, std::int64_t count, int idle_bytes, std::int64_t marker_at,
                         std::shared_ptr<const varying_records> walked)
    : first_(first), record_bytes_(idle_bytes), end_(marker_at + 1), ends_with_marker_(true),
      counted_(count), walked_(std::move(walked))
{
}

void tic_records::ends_at(std::int64_t end, bool ends_with_marker)
{
    end_ = end;
    ends_with_marker_ = ends_with_marker;
}

// The bytes between the header and the demo's last byte, taken as the end
// marker whether or not it is one.
double tic_records::count() const
{
    if (varying())
        return static_cast<double>(counted_);
    return static_cast<double>(end_ - first_ - 1) / record_bytes_;
}

int tic_records::missing() const
{
    if (varying())
        return 0;
    const std::int64_t partial = (end_ - first_ - 1) % record_bytes_;
    return partial != 0 ? record_bytes_ - static_cast<int>(partial) : 0;
}

std::int64_t tic_records::offset_of(std::int64_t n) const
{
    if (n <= 0)
        return std::min(first_, end_);
    if (varying()) {
        // The records, the end marker after them, then the end.
        if (n > counted_)
            return end_;
        if (n == counted_)
            return end_ - 1;
        return walked_ ? walked_->offset_of(n) : first_;
    }
    const std::int64_t room = end_ > first_ ? (end_ - first_ + record_bytes_ - 1) / record_bytes_ : 0;
    return n >= room ? std::max(end_, first_) : first_ + n * record_bytes_;
}

double tic_records::largest_wait(std::int64_t footer_bytes) const
{
    if (varying()) {
        // Every byte before the end marker, the marker and the footer stay.
        const std::int64_t room = (largest_file - 1 - (end_ - 1) - footer_bytes) / record_bytes_;
        return room > 0 ? static_cast<double>(room) : 0;
    }
    const std::int64_t room = (largest_file - first_ - 1 - footer_bytes) / record_bytes_;
    // The whole records of the bytes a copy keeps: a last byte that is no
    // end marker stays.
    const std::int64_t kept = end_ - first_ - (ends_with_marker_ ? 1 : 0);
    const double whole = kept > 0 ? static_cast<double>(kept / record_bytes_) : 0;
    const double largest = static_cast<double>(room) - whole;
    return largest > 0 ? largest : 0;
}
