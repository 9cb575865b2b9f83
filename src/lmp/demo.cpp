#include "lmp/demo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "lmp/check.h"

namespace {

failure rejected(std::string message)
{
    return refusal(exit_code::rejected, std::move(message));
}

failure unreadable(int error)
{
    return system_failure("Unable to read source file", error);
}

failure too_short(int size, std::string_view name)
{
    char text[64];
    std::snprintf(text, sizeof text, "File must have at least %d bytes - \"", size);
    return rejected(text + std::string(name) + "\"\n");
}

}  // namespace

int first_present_player(const demo& d)
{
    for (int p = 0; p < max_players; p++) {
        if (d.present[p])
            return p;
    }
    return 0;
}

int next_present_player(const demo& d, int r)
{
    int t = (r + 1) % max_players;
    while (!d.present[t] && t != r)
        t = (t + 1) % max_players;
    return t;
}

demo decode_header(std::string header, const header_layout& layout)
{
    demo d;
    d.layout = layout;
    d.header = std::move(header);
    for (std::size_t f = 0; f < field_count; f++)
        d.fields.values[f] = field_value(layout, d.header, static_cast<field>(f));
    for (int p = 0; p < max_players; p++) {
        d.present[p] = player_present(layout, d.header, p);
        d.players += d.present[p] ? 1 : 0;
    }
    return d;
}

host_file open_demo(const std::string& path, open_mode mode, file_status& status)
{
    host_file file = mode == open_mode::read ? host_open_read(path) : host_open_update(path);
    if (file.is_open() && file.status(status) && status.regular)
        return file;
    return host_file();
}

outcome<demo> load_demo(const host_file& file, const file_status& status, std::string_view name, game g,
                        load_scope scope, layout_table table)
{
    // A small demo is read whole in one go; a larger one as its header,
    // then its tail.
    const int header_bytes = largest_header(table);
    const bool at_once = scope == load_scope::whole && status.size <= footer_tail_size + header_bytes;
    std::string start(static_cast<std::size_t>(at_once ? status.size : std::min<std::int64_t>(header_bytes, status.size)), '\0');
    const std::int64_t got = file.read_at(start.data(), start.size(), 0);
    if (got < 0)
        return unreadable(errno);
    start.resize(static_cast<std::size_t>(got));

    const header_layout layout = recognise(start, table);
    // Shorter than the least header, then than this layout's.
    const int least = std::min(least_header_size, layout.size());
    if (got < least)
        return too_short(least, name);
    if (got < layout.size())
        return too_short(layout.size(), name);
    const std::string_view header = std::string_view(start).substr(0, static_cast<std::size_t>(layout.size()));
    if (auto failed = check_header(header, layout))
        return rejected(std::move(*failed));
    demo d = decode_header(std::string(header), layout);

    d.file_size = status.size;
    d.mtime = status.mtime;
    const int input = input_bytes(layout, g);
    d.tics = tic_records(layout.size(), input * d.players, input, status.size);
    if (scope == load_scope::whole && status.size > layout.size()) {
        // The tail: where the demo's last byte and any footer stand.
        const std::int64_t from = footer_tail_offset(status.size, layout.size());
        std::string tail;
        if (at_once) {
            tail = start.substr(std::min(static_cast<std::size_t>(from), start.size()));
        } else {
            tail.resize(static_cast<std::size_t>(status.size - from));
            const std::int64_t read = file.read_at(tail.data(), tail.size(), from);
            if (read < 0)
                return unreadable(errno);
            tail.resize(static_cast<std::size_t>(read));
        }
        // With a footer, the demo ends right after the end marker before it.
        std::int64_t end = status.size;
        if (std::optional<footer_place> f = find_footer(tail, from, status.size, d.tics)) {
            end = f->offset;
            tail.resize(static_cast<std::size_t>(end - from));
            d.after = std::move(f->found);
        }
        d.tics.ends_at(end, !tail.empty() && static_cast<unsigned char>(tail.back()) == end_marker);
    }
    return d;
}
