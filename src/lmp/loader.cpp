/*
 * Turns an opened demo file into a filled demo record, or into a result that says why it could
 * not. The first bytes choose the layout and must pass the header check before anything else is
 * believed. When the whole demo is wanted, the tail then settles where the demo ends, which may be
 * before the file does if a footer follows. The tic figures come last, since they rest on that end
 * and on the number of players present.
 */
#include "lmp/demo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "lmp/check.h"
#include "lmp/footer.h"

namespace {

load_result rejected(std::string message)
{
    load_result result;
    result.outcome = load_outcome::rejected;
    result.message = std::move(message);
    return result;
}

load_result unreadable(int error)
{
    load_result result;
    result.outcome = load_outcome::unreadable;
    result.error = error;
    return result;
}

// The tic count and the bytes a partial last tic lacks, for the demo's
// bytes up to its end.
void count_tics(demo& d)
{
    // The last byte before the end is left out as the end marker, whatever its value. With a
    // 13-byte header, 4-byte tics and an end of 100, data is 86, so tick is 21.5 and missing is 2.
    const std::int64_t data = d.end - d.header_size() - 1;
    d.tick = static_cast<double>(data) / d.tic_bytes;
    const std::int64_t partial = data % d.tic_bytes;
    d.missing = partial != 0 ? d.tic_bytes - static_cast<int>(partial) : 0;
}

}  // namespace

host_file open_demo(const std::string& path, open_mode mode, file_status& status)
{
    host_file file = mode == open_mode::read ? host_open_read(path) : host_open_update(path);
    if (file.is_open() && file.status(status) && status.regular)
        return file;
    // An empty handle stands for failure to open, failure to get the status, and a path that is
    // not a regular file.
    return host_file();
}

load_result load_demo(const host_file& file, const file_status& status, std::string_view name, int tic_size,
                      load_scope scope)
{
    demo d;
    // A small demo is read whole in one go; a larger one as its header,
    // then its tail.
    const bool at_once = scope == load_scope::whole && status.size <= footer_tail_size + max_header_size;
    std::string start(static_cast<std::size_t>(at_once ? status.size : max_header_size), '\0');
    const std::int64_t got = file.read_at(start.data(), start.size(), 0);
    if (got < 0)
        return unreadable(errno);
    start.resize(static_cast<std::size_t>(got));
    start.copy(reinterpret_cast<char*>(d.header), sizeof d.header);
    // An empty file has no byte 0 to go by, so it takes the new layout, whose size the message
    // below then quotes.
    d.layout = got > 0 ? &layout_of(d.header[0]) : &new_layout;
    if (got < d.header_size()) {
        char text[64];
        std::snprintf(text, sizeof text, "File must have at least %d bytes - \"", d.header_size());
        return rejected(text + std::string(name) + "\"\n");
    }
    if (auto failed = check_header(d.header, *d.layout))
        return rejected(std::move(*failed));

    d.file_size = status.size;
    d.end = status.size;
    d.mtime = status.mtime;
    if (scope == load_scope::whole && status.size > d.header_size()) {
        // The tail: where the demo's last byte and any footer stand.
        const std::int64_t from = footer_tail_offset(status.size, d.header_size());
        std::string tail;
        if (at_once) {
            // The file may have given fewer bytes than its status promised, and substr throws when
            // it starts past the end.
            tail = start.substr(std::min(static_cast<std::size_t>(from), start.size()));
        } else {
            tail.resize(static_cast<std::size_t>(status.size - from));
            const std::int64_t read = file.read_at(tail.data(), tail.size(), from);
            if (read < 0)
                return unreadable(errno);
            tail.resize(static_cast<std::size_t>(read));
        }
        // With a footer, the demo ends right after the end marker before it.
        if (const auto f = find_footer(tail, from, d.header_size(), tic_size, status.size)) {
            d.end = f->offset;
            d.footer_layout = f->kind;
            // The footer offset counts from the start of the file, so taking away from gives its
            // place in tail. The copy must come before the resize that cuts it off.
            d.footer = tail.substr(static_cast<std::size_t>(f->offset - from));
            tail.resize(static_cast<std::size_t>(d.end - from));
        }
        // With any footer cut away, the last byte of tail is the last byte of the demo.
        d.ends_with_marker = !tail.empty() && static_cast<unsigned char>(tail.back()) == end_marker;
    }
    for (int p = 0; p < max_players; p++)
        d.players += d.present(p) ? 1 : 0;
    d.tic_bytes = tic_size * d.players;
    count_tics(d);

    load_result result;
    result.loaded = std::move(d);
    return result;
}
