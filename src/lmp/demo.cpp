#include "lmp/demo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "lmp/check.h"
#include "lmp/record_reader.h"

namespace {

// This exit code is what lets a caller tell a bad demo from a file that could not be read.
failure rejected(std::string message)
{
    return refusal(exit_code::rejected, std::move(message));
}

// Takes the error number as a value, so the caller picks up errno before another call can change
// it.
failure unreadable(int error)
{
    return system_failure(read_failed, error);
}

failure invalid_dsda()
{
    return rejected("Invalid DSDA header, offset 8.\n");
}

failure too_short(int size, std::string_view name)
{
    // The buffer holds only the fixed words and the number; the name is appended outside it and so
    // can have any length.
    char text[64];
    std::snprintf(text, sizeof text, "File must have at least %d bytes - \"", size);
    return rejected(text + std::string(name) + "\"\n");
}

// The bytes of the file from `from` to `to`: from the bytes read from its
// start where they hold them, else read.
outcome<std::string> bytes_at(const host_file& file, const std::string& start, std::int64_t from, std::int64_t to)
{
    if (to <= static_cast<std::int64_t>(start.size()))
        return start.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    std::string bytes(static_cast<std::size_t>(to - from), '\0');
    const std::int64_t read = file.read_at(bytes.data(), bytes.size(), from);
    if (read < 0)
        return unreadable(errno);
    bytes.resize(static_cast<std::size_t>(read));
    return bytes;
}

// The footer from `from` to the end of the file at `to`: read and
// recognised where it is small enough to be of a kind the program knows.
outcome<footer> footer_at(const host_file& file, const std::string& start, std::int64_t from, std::int64_t to)
{
    if (to - from > max_footer_size)
        return footer_after(std::string(), to - from);
    outcome<std::string> bytes = bytes_at(file, start, from, to);
    if (!bytes)
        return bytes.error();
    return footer_after(std::move(*bytes), to - from);
}

// A demo of at most this many bytes past its header is read in one go.
constexpr std::int64_t read_at_once = 65537;
// A job on a demo of records of one size with more bytes than this looks
// for the end marker in the last tail_first bytes first.
constexpr std::int64_t search_beside_from = 32 << 20;
constexpr std::int64_t tail_first = 256 << 10;

}  // namespace

int first_present_player(const demo& d)
{
    for (int p = 0; p < d.layout.players.count; p++) {
        if (d.present[p])
            return p;
    }
    return 0;
}

int next_present_player(const demo& d, int r)
{
    const int count = d.layout.players.count;
    int t = (r + 1) % count;
    while (!d.present[t] && t != r)
        t = (t + 1) % count;
    return t;
}

demo decode_header(std::string header, const header_layout& layout)
{
    demo d;
    d.layout = layout;
    d.header = std::move(header);
    for (std::size_t f = 0; f < field_count; f++)
        d.fields.values[f] = field_value(layout, d.header, static_cast<field>(f));
    for (int p = 0; p < layout.players.count; p++) {
        d.present[p] = player_present(layout, d.header, p);
        d.players += d.present[p] ? 1 : 0;
    }
    return d;
}

host_file open_demo(const std::string& path, open_mode mode, file_status& status)
{
    host_file file = mode == open_mode::read ? host_open_read(path) : host_open_update(path);
    // The status is asked of the opened file, not of the path, so it describes the very file that
    // is read later.
    if (file.is_open() && file.status(status) && status.regular)
        return file;
    return host_file();
}

// A demo after the DSDA extension: the demo header at the extension's
// end, checked at its own offsets, then records of varying length, walked
// to the end marker whose offset the extension gives, then a footer or
// nothing.
static outcome<demo> load_dsda(const host_file& file, const file_status& status, std::string_view name, game g,
                               load_scope scope, layout_table table, std::string_view start, const dsda_extension& e)
{
    const auto got = static_cast<std::int64_t>(start.size());
    const std::string_view inner = start.substr(std::min<std::size_t>(static_cast<std::size_t>(e.size), start.size()));
    // Where the file ends before the demo header, it takes the least.
    const header_layout layout = recognise(inner, g, table);
    if (got < e.size + layout.size())
        return too_short(e.size + layout.size(), name);
    if (auto failed = check_header(inner.substr(0, static_cast<std::size_t>(layout.size())), layout))
        return rejected(std::move(*failed));
    const header_layout whole = after_extension(layout, e);
    demo d = decode_header(std::string(start.substr(0, static_cast<std::size_t>(whole.size()))), whole);
    d.file_size = status.size;
    d.mtime = status.mtime;
    const int input = whole.input.bytes();
    const int idle = d.players * whole.input.least_bytes();
    if (scope == load_scope::header) {
        d.tics = tic_records(whole.size(), e.count, idle, e.marker_at, nullptr);
        return d;
    }

    const failure bad = invalid_dsda();
    if (e.marker_at < whole.size() || e.marker_at >= status.size)
        return bad;
    auto walked = std::make_shared<varying_records>(
        [&file](void* data, std::size_t count, std::int64_t offset) { return file.read_at(data, count, offset); },
        record_shape{d.players, input}, whole.size(), true);
    // The records end at the first that starts with an end marker: the
    // one the extension names. A job walks them as it copies them.
    if (scope == load_scope::beside) {
        walked->walk_beside(e.marker_at);
    } else {
        const bool ends_there = walked->walk(e.marker_at);
        if (walked->read_error() != 0)
            return unreadable(walked->read_error());
        if (!ends_there || walked->count() != e.count)
            return bad;
    }
    // The end marker, then nothing or a footer of any kind.
    const std::int64_t after = status.size - e.marker_at;
    std::string tail(static_cast<std::size_t>(after > 1 + max_footer_size ? 1 : after), '\0');
    const std::int64_t read = file.read_at(tail.data(), tail.size(), e.marker_at);
    if (read < 0)
        return unreadable(errno);
    if (read != static_cast<std::int64_t>(tail.size()) || static_cast<unsigned char>(tail[0]) != end_marker)
        return bad;
    if (after > 1)
        d.after = footer_after(tail.substr(1), after - 1);
    d.tics = tic_records(whole.size(), e.count, idle, e.marker_at, std::move(walked));
    return d;
}

outcome<demo> load_demo(const host_file& file, const file_status& status, std::string_view name, game g,
                        load_scope scope, layout_table table)
{
    // A small demo is read whole in one go; a larger one as its header,
    // then its records up to the first end marker.
    const int header_bytes = largest_header(table);
    const bool at_once = scope != load_scope::header && status.size <= read_at_once + header_bytes;
    std::string start(static_cast<std::size_t>(at_once ? status.size : std::min<std::int64_t>(header_bytes, status.size)), '\0');
    const std::int64_t got = file.read_at(start.data(), start.size(), 0);
    if (got < 0)
        return unreadable(errno);
    start.resize(static_cast<std::size_t>(got));

    if (got >= least_header_size) {
        if (const std::optional<dsda_extension> e = read_extension(start))
            return load_dsda(file, status, name, g, scope, table, start, *e);
    }
    const header_layout layout = recognise(start, g, table);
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
    const int input = layout.input.bytes();
    d.tics = tic_records(layout.size(), input * d.players, status.size);
    if (scope != load_scope::header && status.size > layout.size()) {
        // The tics end at the first end marker where an input starts; the
        // bytes after it are the footer. With none, at the end of the file.
        // A job on a large demo looks in its tail first, and searches the
        // records before it beside its copy.
        std::int64_t from = layout.size();
        const std::int64_t record_size = static_cast<std::int64_t>(input) * d.players;
        if (scope == load_scope::beside && status.size - from > search_beside_from) {
            const std::int64_t tail = from + (status.size - from - tail_first) / record_size * record_size;
            d.tics.search_beside(
                std::make_shared<marker_search>(layout, d.present, from, tail, reader_of(file)));
            from = tail;
        }
        record_reader records(layout, d.present, from, status.size, reader_of(file), start);
        if (job_result failed = end_tics(d, file, records.skip_to_end(), start))
            return std::move(*failed);
    }
    return d;
}

job_result end_tics(demo& d, const host_file& file, const records_end& end, const std::string& start)
{
    if (end.error != 0)
        return unreadable(end.error);
    const std::int64_t size = d.file_size;
    if (end.marker) {
        const std::int64_t after = end.marker_at + 1;
        d.tics.ends_at(after, true);
        if (after < size) {
            outcome<footer> f = footer_at(file, start, after, size);
            if (!f)
                return f.error();
            d.after = std::move(*f);
        }
    } else {
        // The last byte counts as the end marker, whatever it is.
        outcome<std::string> last = bytes_at(file, start, size - 1, size);
        if (!last)
            return last.error();
        d.tics.ends_at(size, !last->empty() && static_cast<unsigned char>(last->back()) == end_marker);
    }
    return std::nullopt;
}

namespace {

constexpr const char* earlier_marker = "an end marker stands before the one the tail gave";

}  // namespace

bool marker_earlier(const failure& f)
{
    return f.why == earlier_marker;
}

job_result walk_verdict(const demo& d)
{
    if (marker_search* search = d.tics.search()) {
        const records_end& end = search->result();
        if (end.error != 0)
            return unreadable(end.error);
        if (end.marker) {
            failure again = system_failure(read_failed, 0);
            again.why = earlier_marker;
            return again;
        }
    }
    const varying_records* walked = d.tics.walk();
    if (walked == nullptr || !walked->walks_beside())
        return std::nullopt;
    const bool ends_there = walked->finish();
    if (walked->read_error() != 0)
        return unreadable(walked->read_error());
    if (!ends_there || static_cast<double>(walked->count()) != d.tics.count())
        return invalid_dsda();
    return std::nullopt;
}
