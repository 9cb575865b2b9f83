#include "edit/demo_to_text.h"

#include <algorithm>
#include <cerrno>

#include "lmp/record_reader.h"
#include "edit/demo_text.h"

namespace {

constexpr std::size_t piece = 1 << 16;

}  // namespace

int demo_to_text(const demo& d, const host_file& file, const std::function<bool(const std::string&)>& put,
                 const std::function<bool()>& after_tics)
{
    text_demo t;
    t.layout = d.layout;
    t.header = d.header;
    t.present = d.present;
    t.players = d.players;
    std::string text = header_text(t);
    text.reserve(2 * piece);
    const auto give = [&](bool all) {
        if (!all && text.size() < piece)
            return true;
        const bool ok = put(text);
        text.clear();
        return ok;
    };
    // The records up to the first end marker, a run at a time.
    record_reader reader(d, reader_of(file));
    tic_line_writer lines(t);
    while (const record_run* run = reader.next_run()) {
        const unsigned char* bytes = run->bytes;
        for (std::int64_t i = 0; i < run->count; i++) {
            bytes += lines.append(text, bytes);
            if (!give(false))
                return -1;
        }
    }
    const records_end& end = reader.end();
    if (end.error != 0)
        return end.error;
    text += end_text(end.partial, end.marker);
    if (!after_tics())
        return -1;
    // Every byte after the end marker is the footer: by its lumps or lines
    // where it may be a PWAD or text, else raw, a block at a time.
    const std::int64_t from = end.marker ? end.marker_at + 1 : d.file_size;
    const std::int64_t size = d.file_size - from;
    const std::size_t block = size <= max_footer_size ? static_cast<std::size_t>(std::max<std::int64_t>(size, 0)) : piece;
    std::string bytes;
    for (std::int64_t at = from; at < d.file_size;) {
        bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(block, d.file_size - at)));
        errno = 0;
        const std::int64_t got = file.read_at(bytes.data(), bytes.size(), at);
        if (got != static_cast<std::int64_t>(bytes.size()))
            return got < 0 && errno != 0 ? errno : EIO;
        if (size <= max_footer_size) {
            text += footer_text(bytes);
        } else {
            if (at == from)
                text += raw_footer_start();
            append_hex_lines(text, bytes);
        }
        at += got;
        if (!give(false))
            return -1;
    }
    return give(true) ? 0 : -1;
}
