#include "edit/demo_to_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "lmp/record_reader.h"
#include "edit/demo_text.h"

namespace {

constexpr std::size_t piece = 1 << 16;

// The text in pieces of exactly piece bytes (the last one shorter), so
// that each reaches Out in whole blocks, without another copy.
class text_pieces {
public:
    explicit text_pieces(const std::function<bool(std::string_view)>& put) : put_(put), buffer_(new char[piece]) {}

    bool add(std::string_view s)
    {
        while (s.size() > piece - used_) {
            const std::size_t n = piece - used_;
            std::memcpy(buffer_.get() + used_, s.data(), n);
            used_ = piece;
            if (!give())
                return false;
            s.remove_prefix(n);
        }
        std::memcpy(buffer_.get() + used_, s.data(), s.size());
        used_ += s.size();
        return true;
    }

    // Hand over what is held.
    bool give()
    {
        const bool ok = put_(std::string_view(buffer_.get(), used_));
        used_ = 0;
        return ok;
    }

private:
    const std::function<bool(std::string_view)>& put_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

}  // namespace

int demo_to_text(const demo& d, const host_file& file, const std::function<bool(std::string_view)>& put,
                 const std::function<bool()>& after_tics)
{
    text_demo t;
    t.layout = d.layout;
    t.header = d.header;
    t.present = d.present;
    t.players = d.players;
    text_pieces text(put);
    if (!text.add(header_text(t)))
        return -1;
    // The records up to the first end marker, a run at a time.
    record_reader reader(d, reader_of(file));
    tic_line_writer lines(t);
    while (const record_run* run = reader.next_run()) {
        const unsigned char* bytes = run->bytes;
        for (std::int64_t i = 0; i < run->count; i++) {
            bytes += lines.next(bytes);
            if (!text.add(lines.number()) || !text.add(lines.body()))
                return -1;
        }
    }
    const records_end& end = reader.end();
    if (end.error != 0)
        return end.error;
    if (!text.add(end_text(end.partial, end.marker)) || !after_tics())
        return -1;
    // Every byte after the end marker is the footer: by its lumps or lines
    // where it may be a PWAD or text, else raw, a block at a time.
    const std::int64_t from = end.marker ? end.marker_at + 1 : d.file_size;
    const std::int64_t size = d.file_size - from;
    const std::size_t block = size <= max_footer_size ? static_cast<std::size_t>(std::max<std::int64_t>(size, 0)) : piece;
    std::string bytes;
    std::string lines_of;
    for (std::int64_t at = from; at < d.file_size;) {
        bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(block, d.file_size - at)));
        errno = 0;
        const std::int64_t got = file.read_at(bytes.data(), bytes.size(), at);
        if (got != static_cast<std::int64_t>(bytes.size()))
            return got < 0 && errno != 0 ? errno : EIO;
        lines_of.clear();
        if (size <= max_footer_size) {
            lines_of = footer_text(bytes);
        } else {
            if (at == from)
                lines_of = raw_footer_start();
            append_hex_lines(lines_of, bytes);
        }
        at += got;
        if (!text.add(lines_of))
            return -1;
    }
    return text.give() ? 0 : -1;
}
