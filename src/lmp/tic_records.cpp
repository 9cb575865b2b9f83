#include "lmp/tic_records.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <memory>

namespace {

constexpr std::int64_t largest_file = 2147483647;

// The bytes an action byte adds after itself.
constexpr int extra_of(unsigned char action)
{
    return ((action & 0x02) ? 1 : 0) + ((action & 0x04) ? 1 : 0) + ((action & 0x20) ? 2 : 0);
}

// The same for every action, with the action byte itself: a walk over
// millions of records looks each one up.
struct action_steps {
    unsigned char steps[256];
    constexpr action_steps() : steps()
    {
        for (int a = 0; a < 256; a++)
            steps[a] = static_cast<unsigned char>(1 + extra_of(static_cast<unsigned char>(a)));
    }
};
constexpr action_steps action_step;

// The action bits that ask for more bytes.
constexpr unsigned char extra_bits = 0x02 | 0x04 | 0x20;

// The most bytes a player's part of a record takes.
constexpr std::size_t largest_part(const record_shape& shape)
{
    return static_cast<std::size_t>(shape.input_bytes) + 5;
}

constexpr std::size_t walk_block = 1 << 20;

}  // namespace

int record_length(const unsigned char* bytes, std::size_t avail, const record_shape& shape)
{
    std::size_t at = 0;
    for (int p = 0; p < shape.players; p++) {
        at += static_cast<std::size_t>(shape.input_bytes);
        if (at >= avail)
            return 0;
        at += 1 + static_cast<std::size_t>(extra_of(bytes[at]));
    }
    return at <= avail ? static_cast<int>(at) : 0;
}

varying_records::varying_records(file_reader read, record_shape shape, std::int64_t first)
    : read_(std::move(read)), shape_(shape), first_(first)
{
}

std::int64_t varying_records::advance(std::int64_t at, std::int64_t records, std::int64_t stop,
                                      std::vector<std::int64_t>* places, std::int64_t& walked) const
{
    std::unique_ptr<unsigned char[]> block(new unsigned char[walk_block]);
    walked = 0;
    while (at < stop && walked < records) {
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(walk_block, stop - at));
        errno = 0;
        const std::int64_t got = read_(block.get(), wanted, at);
        if (got < 0)
            read_error_ = errno != 0 ? errno : EIO;
        if (got <= 0)
            break;  // the file ends, or cannot be read, before stop
        const auto avail = static_cast<std::size_t>(got);
        const unsigned char* bytes = block.get();
        const auto input = static_cast<std::size_t>(shape_.input_bytes);
        const auto players = static_cast<std::size_t>(shape_.players);
        const std::size_t plain = players * (input + 1);  // a record whose actions ask for nothing
        // Where a whole record surely fits, no bound is looked at.
        const std::size_t record_room = largest_part(shape_) * static_cast<std::size_t>(shape_.players);
        const std::size_t sure = avail > record_room ? avail - record_room : 0;
        std::size_t i = 0;
        while (walked < records) {
            if (places != nullptr && walked % span_records == 0)
                places->push_back(at + static_cast<std::int64_t>(i));
            if (i < sure && records - walked > span_records) {
                // A run of records up to the next place kept, or the end of
                // what surely fits.
                std::int64_t run = span_records - walked % span_records;
                while (run > 0 && i < sure) {
                    // Eight records at a time while their actions ask for
                    // no more bytes, as most do: the eight look-ups do not
                    // wait on each other.
                    if (run >= 8 && i + 8 * plain <= sure) {
                        unsigned char asked = 0;
                        for (std::size_t r = 0; r < 8; r++) {
                            for (std::size_t p = 0; p < players; p++)
                                asked |= bytes[i + r * plain + p * (input + 1) + input];
                        }
                        if ((asked & extra_bits) == 0) {
                            i += 8 * plain;
                            run -= 8;
                            walked += 8;
                            continue;
                        }
                    }
                    for (std::size_t p = 0; p < players; p++) {
                        i += input;
                        i += action_step.steps[bytes[i]];
                    }
                    run--;
                    walked++;
                }
                continue;
            }
            const int length = record_length(bytes + i, avail - i, shape_);
            if (length == 0) {
                if (places != nullptr && walked % span_records == 0)
                    places->pop_back();
                break;
            }
            walked++;
            i += static_cast<std::size_t>(length);
        }
        if (i == 0)
            break;  // a record runs past stop, or past the end of the file
        at += static_cast<std::int64_t>(i);
    }
    return at;
}

bool varying_records::walk(std::int64_t stop)
{
    places_.clear();
    const std::int64_t reached = advance(first_, INT64_MAX, stop, &places_, count_);
    return reached == stop;
}

std::int64_t varying_records::offset_of(std::int64_t n) const
{
    if (n <= 0 || places_.empty())
        return first_;
    const std::size_t span = std::min(static_cast<std::size_t>(n / span_records), places_.size() - 1);
    const std::int64_t from = static_cast<std::int64_t>(span) * span_records;
    std::int64_t walked = 0;
    return advance(places_[span], n - from, INT64_MAX, nullptr, walked);
}

tic_records::tic_records(std::int64_t first, int record_bytes, int input_bytes, std::int64_t file_size)
    : first_(first), record_bytes_(record_bytes), input_bytes_(input_bytes), end_(file_size)
{
}

tic_records::tic_records(std::int64_t first, std::int64_t count, int idle_bytes, std::int64_t marker_at,
                         std::shared_ptr<const varying_records> walked)
    : first_(first), record_bytes_(idle_bytes), input_bytes_(0), end_(marker_at + 1), ends_with_marker_(true),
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
    const double tics = count();
    const double whole = tics > 0 ? std::floor(tics) : 0;
    const double largest = static_cast<double>(room) - whole;
    return largest > 0 ? largest : 0;
}

std::int64_t tic_records::boundary_at_or_after(std::int64_t offset) const
{
    if (input_bytes_ <= 0 || offset <= first_)
        return first_;
    return first_ + (offset - first_ + input_bytes_ - 1) / input_bytes_ * input_bytes_;
}
