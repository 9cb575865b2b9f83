// What both hosts share.
#include <algorithm>
#include <cerrno>
#include <memory>

#include "host/host.h"

host_file& host_file::operator=(host_file&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = other.release();
    }
    return *this;
}

// For the hosts, or the files, where the system has no faster way to copy.
std::int64_t host_copy_buffered(const host_file& in, std::int64_t in_offset, host_file& out, std::int64_t count,
                                bool& read_failed)
{
    constexpr std::size_t block = 1 << 20;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[block]);
    std::int64_t moved = 0;
    while (moved < count) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count - moved, block));
        const std::int64_t got = in.read_at(buffer.get(), n, in_offset + moved);
        if (got <= 0) {
            read_failed = true;
            if (got == 0)
                errno = 0;  // In ended early
            break;
        }
        if (!out.write(buffer.get(), static_cast<std::size_t>(got)))
            break;
        moved += got;
    }
    return moved;
}
