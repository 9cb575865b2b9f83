#include "lmp/tic_records.h"

#include <algorithm>
#include <cmath>

tic_records::tic_records(std::int64_t first, int record_bytes, int input_bytes, std::int64_t file_size)
    : first_(first), record_bytes_(record_bytes), input_bytes_(input_bytes), end_(file_size)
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
    return static_cast<double>(end_ - first_ - 1) / record_bytes_;
}

int tic_records::missing() const
{
    const std::int64_t partial = (end_ - first_ - 1) % record_bytes_;
    return partial != 0 ? record_bytes_ - static_cast<int>(partial) : 0;
}

std::int64_t tic_records::offset_of(std::int64_t n) const
{
    if (n <= 0)
        return std::min(first_, end_);
    const std::int64_t room = end_ > first_ ? (end_ - first_ + record_bytes_ - 1) / record_bytes_ : 0;
    return n >= room ? std::max(end_, first_) : first_ + n * record_bytes_;
}

double tic_records::largest_wait(std::int64_t footer_bytes) const
{
    constexpr std::int64_t largest_file = 2147483647;
    const std::int64_t room = (largest_file - first_ - 1 - footer_bytes) / record_bytes_;
    const double tics = count();
    const double whole = tics > 0 ? std::floor(tics) : 0;
    const double largest = static_cast<double>(room) - whole;
    return largest > 0 ? largest : 0;
}

std::int64_t tic_records::boundary_at_or_after(std::int64_t offset) const
{
    if (offset <= first_)
        return first_;
    return first_ + (offset - first_ + input_bytes_ - 1) / input_bytes_ * input_bytes_;
}
