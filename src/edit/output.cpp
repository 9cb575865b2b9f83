#include "edit/output.h"

#include "failure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Writes reach the file in blocks that end on a multiple of this size, so
// the system fills whole pages.
constexpr std::size_t block_size = 1 << 16;

const unsigned char zero_block[block_size] = {};


// A short write that gives no reason of its own reads as an I/O error.
int error_or_io()
{
    return errno != 0 ? errno : EIO;
}

}  // namespace

demo_out::~demo_out()
{
    if (!committed_)
        discard();
}

bool demo_out::open(const std::string& name)
{
    name_ = name;
    const path_info info = host_path_info(name);
    if (info.kind == path_kind::directory || (info.kind == path_kind::regular && !info.writable)) {
        errno = info.kind == path_kind::directory ? EISDIR : EACCES;
        return false;
    }
    if (info.kind == path_kind::other) {
        // A FIFO or a device: written as the job goes.
        file_ = host_open_write(name);
        if (!file_.is_open())
            return false;
    } else {
        // Where no temporary can be made, Out is never written.
        file_ = host_create_temp(name, temp_);
        if (!file_.is_open())
            return false;
        regular_ = true;
        // The replaced Out's owner and group, each where this user may
        // give it (a user may give its own file a group it belongs to,
        // but no other owner), and its permissions.
        if (info.kind == path_kind::regular) {
            if (!file_.set_owner(info.owner, info.group))
                file_.set_owner(-1, info.group);
            if (!file_.set_mode(info.mode)) {
                discard();
                return false;
            }
        }
    }
    buffer_.reset(new unsigned char[block_size]);
    return true;
}

bool demo_out::fail(const char* text, int error)
{
    if (error_ == 0) {
        error_text_ = text;
        error_ = error;
    }
    return false;
}

bool demo_out::flush()
{
    if (failed())
        return false;
    if (held_ == 0)
        return true;
    errno = 0;
    if (!file_.write(buffer_.get(), held_))
        return fail(write_failed, error_or_io());
    written_ += static_cast<std::int64_t>(held_);
    held_ = 0;
    return true;
}

std::size_t demo_out::room() const
{
    return block_size - static_cast<std::size_t>((written_ + static_cast<std::int64_t>(held_)) % block_size);
}

void demo_out::hold(std::size_t count)
{
    held_ += count;
    if (room() == block_size)
        flush();
}

bool demo_out::write(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0 && !failed()) {
        if (held_ == 0 && written_ % block_size == 0 && count >= block_size) {
            // Whole blocks go to the file as they are.
            const std::size_t n = count - count % block_size;
            errno = 0;
            if (!file_.write(bytes, n))
                return fail(write_failed, error_or_io());
            written_ += static_cast<std::int64_t>(n);
            bytes += n;
            count -= n;
            continue;
        }
        const std::size_t n = std::min(count, room());
        std::memcpy(buffer_.get() + held_, bytes, n);
        hold(n);
        bytes += n;
        count -= n;
    }
    return !failed();
}

bool demo_out::write_zeros(std::int64_t count)
{
    while (count > 0 && !failed()) {
        if (held_ == 0 && written_ % block_size == 0 && count >= static_cast<std::int64_t>(block_size)) {
            errno = 0;
            if (!file_.write(zero_block, block_size))
                return fail(write_failed, error_or_io());
            written_ += block_size;
            count -= block_size;
            continue;
        }
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, room()));
        write(zero_block, n);
        count -= static_cast<std::int64_t>(n);
    }
    return !failed();
}

bool demo_out::rewrite(std::int64_t offset, const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto end = offset + static_cast<std::int64_t>(count);
    if (failed() || offset < 0 || end > size())
        return !failed() && fail(write_failed, EINVAL);
    // What is still held is changed where it is; what reached the file is
    // written there again.
    for (std::int64_t at = std::max(offset, written_); at < end; at++)
        buffer_[static_cast<std::size_t>(at - written_)] = bytes[at - offset];
    if (offset < written_) {
        const auto n = static_cast<std::size_t>(std::min(end, written_) - offset);
        errno = 0;
        if (!regular_)
            return fail(write_failed, ESPIPE);
        if (!file_.write_at(bytes, n, offset))
            return fail(write_failed, error_or_io());
    }
    return true;
}

bool demo_out::copy_from(const host_file& in, std::int64_t offset, std::int64_t count)
{
    // Small copies go through the buffer; large ones to the system.
    while (count > 0 && !failed() && count < static_cast<std::int64_t>(block_size)) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, room()));
        const std::int64_t got = in.read_at(buffer_.get() + held_, n, offset);
        if (got <= 0)  // an error, or In ended before the bytes it held when loaded
            return fail(read_failed, got < 0 ? errno : EIO);
        hold(static_cast<std::size_t>(got));
        offset += got;
        count -= got;
    }
    if (count <= 0 || !flush())
        return !failed();
    bool in_failed = false;
    errno = 0;
    const std::int64_t moved = host_copy(in, offset, file_, written_, count, in_failed);
    written_ += std::max<std::int64_t>(moved, 0);
    if (moved < count)
        return fail(in_failed ? read_failed : write_failed, error_or_io());
    return true;
}

bool demo_out::complete(const file_time& mtime)
{
    if (!flush())
        return false;
    const bool timed = !regular_ || file_.set_times(mtime, mtime);
    const int time_error = errno;
    if (!timed)
        return fail(time_failed, time_error);
    errno = 0;
    if (!file_.close())
        return fail(write_failed, error_or_io());
    if (temp_.empty())
        committed_ = true;  // a FIFO or a device has had it all
    return true;
}

bool demo_out::put_in_place()
{
    if (committed_)
        return true;
    if (!host_replace(temp_, name_))
        return fail(write_failed, errno);
    host_release_guard();
    temp_.clear();
    committed_ = true;
    return true;
}

bool demo_out::commit(const file_time& mtime)
{
    return complete(mtime) && put_in_place();
}

void demo_out::discard()
{
    file_.close();
    if (!temp_.empty()) {
        host_remove(temp_);
        host_release_guard();
        temp_.clear();
    }
}
