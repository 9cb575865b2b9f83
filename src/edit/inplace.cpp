#include "edit/inplace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "batch.h"
#include "console.h"
#include "edit/files_opened.h"
#include "matches.h"
#include "names.h"
#include "numbers.h"

namespace {

void set(edit_plan& plan, const header_layout& layout, field f, int value)
{
    const int offset = set_field(layout, plan.bytes, f, value);
    plan.first = plan.changed ? std::min(plan.first, offset) : offset;
    plan.last = std::max(plan.last, offset);
    plan.changed = true;
}

// The edit of one match: its line, whether it counts as processed, and
// an error report to follow the line; and until it is made, the open demo
// and the bytes to write into it.
struct edit_outcome {
    std::string line;
    bool processed = false;
    bool out_of_files = false;  // not opened for want of a descriptor: to try again
    std::string path;           // by this path
    const char* error_text = nullptr;
    int error = 0;
    std::string reason;  // why the file could not be opened, for standard error

    host_file file;
    const std::string* found = nullptr;  // the name it was found by
    std::size_t index = 0;               // and its place among the matches
    std::string shown;
    edit_plan plan;
    file_time mtime;
    file_id id;  // the file opened, to edit each file once
    opened_as opened = opened_as::first;
};

// Read and plan the edit of one match. It runs beside the plans of other
// matches, so it only opens, reads and puts its line together; a file that
// an earlier match opened is known by its identity, and not read.
edit_outcome plan_one(const std::string& path, const std::string& found, std::size_t index, files_opened& files,
                      const options& o)
{
    edit_outcome out;
    out.found = &found;
    out.index = index;
    out.shown = printable(all_lower(found));
    // Room for the whole line, so that finishing it in turn takes no
    // allocation.
    out.line.reserve(out.shown.size() + 128);
    out.line += o.marks->square;
    out.line += ' ';
    out.line += out.shown;
    out.line += " : ";
    file_status status;
    errno = 0;
    host_file file = open_demo(path, open_mode::update, status);
    // A read-only demo is never edited, whoever runs the program.
    const bool opened = file.is_open() && !status.read_only;
    if (!opened) {
        out.out_of_files = !file.is_open() && (errno == EMFILE || errno == ENFILE);
        if (out.out_of_files)
            out.path = path;
        out.line += cannot_open_line(out.shown);
        out.reason = reason_line(path, file.is_open() ? EACCES : errno);
        return out;
    }
    out.id = status.id;
    out.opened = files.open(out.id, index);
    if (out.opened == opened_as::earlier) {
        out.file = std::move(file);  // its line says so, in turn
        return out;
    }
    const outcome<demo> loaded = load_demo(file, status, printable(found), o.game, load_scope::header);
    if (!loaded) {
        const bool rejected = loaded.error().code == exit_code::rejected;
        out.line += rejected ? loaded.error().message : cannot_open_line(out.shown);
        if (!rejected)
            out.reason = reason_line(path, loaded.error().error);
        return out;
    }
    const demo& d = *loaded;
    if (d.layout.version.converts) {
        out.line += "Old LMP format, use /convert.\n";
        return out;
    }
    // Another byte 0 would make it a demo of another engine.
    if (o.version != 0 && !d.layout.version.editable) {
        out.line += "Cannot change the version of a " + version_text(d.layout, d.field(field::version)) + " demo.\n";
        return out;
    }

    out.plan = ver_viewer(d, o);
    out.line += out.plan.text;
    out.processed = true;
    if (!out.plan.changed) {
        out.line += "[done]\n";
        return out;
    }
    out.file = std::move(file);
    out.mtime = d.mtime;
    return out;
}

// Make the planned edit, in the order of the matches: one write for every
// byte that changes, the time restored on the open file. These and the
// line are all that is made one demo after another; the file is closed
// afterwards, beside the work on later demos.
void make_edit(edit_outcome& e)
{
    if (!e.file.is_open())
        return;
    const edit_plan& plan = e.plan;
    const auto count = static_cast<std::size_t>(plan.last - plan.first + 1);
    bool written = false;
    bool timed = false;
    int write_error = 0;
    int time_error = 0;
    {
        // An edited demo always keeps its time: a signal waits for it.
        const host_signal_hold held;
        written = e.file.write_at(plan.bytes.data() + plan.first, count, plan.first);
        write_error = errno;
        timed = e.file.set_times(e.mtime, e.mtime);
        time_error = errno;
    }
    if (written)
        e.line += "[done]\n";
    else
        e.line += "Cannot write LMP file - \"" + e.shown + "\"\n";
    if (!written) {
        e.error_text = write_failed;
        e.error = write_error;
    } else if (!timed) {
        e.error_text = time_failed;
        e.error = time_error;
    }
    e.processed = written;
}

// The line of a match that leads to a file an earlier match opened.
edit_outcome same_file(const line_marks& marks, const std::string& shown, const std::string& earlier)
{
    edit_outcome out;
    out.line = marks.square + (" " + shown) + " : Same file as \"" + earlier + "\".\n";
    return out;
}

}  // namespace

edit_plan ver_viewer(const demo& d, const options& o)
{
    edit_plan plan;
    plan.bytes = d.header;
    const header_layout& layout = d.layout;
    const int r = d.field(field::viewer);
    const int old_byte = d.field(field::version);
    const int old_digit = version_digit_of(layout, old_byte);
    const std::string guillemet = std::string(" ") + o.marks->guillemet + " ";
    const std::string bar = std::string(" ") + o.marks->bar + " ";

    if (o.version != 0 && o.version != old_digit) {
        const int new_byte = version_byte_of(layout, version_digit(o.version));
        plan.text += version_text(layout, old_byte) + guillemet + version_text(layout, new_byte);
        set(plan, layout, field::version, new_byte);
    }
    if (o.viewer != viewer_request::none) {
        if (plan.changed)
            plan.text += bar;
        const int t = o.viewer == viewer_request::cycle ? next_present_player(d, r) : o.viewer_player;
        if (t == r) {
            if (plan.changed)
                plan.text += '\b';
        } else if (!d.present[t]) {
            plan.text += "Viewpoint not active - " + std::to_string(t + 1) + " ";
            return plan;
        } else {
            plan.text += std::string(player_name(layout, r)) + guillemet + player_name(layout, t);
            set(plan, layout, field::viewer, t);
        }
    }
    if (plan.changed)
        plan.text += ' ';
    return plan;
}

namespace {

// A match taken in turn: the name it was found by, and the time its edit
// gave its file, for a later match that leads to the same file.
struct taken_match {
    const std::string* found = nullptr;
    bool edited = false;
    file_time time;
};

// A file that another match led to, edited before: where the system counts
// opening it again as an access (Windows does), the time its edit gave it
// is given again, on the file as now opened.
void keep_time(edit_outcome& e, const taken_match& first)
{
    file_status now;
    if (first.edited && e.file.is_open() && e.file.status(now) && !(now.atime == first.time))
        e.file.set_times(first.time, first.time);
}

}  // namespace

job_result wild_change(const options& o)
{
    const word_matches found = find_matches(o);
    if (!found.found_any()) {
        std::string lines;
        for (const word_files& w : found.words)
            lines += not_found_line(w.missing);
        return refusal(exit_code::failed, lines);
    }
    std::vector<taken_match> taken(found.count);
    files_opened files(found.count);
    int processed = 0;
    int skipped = 0;
    int console_error = 0;
    // Each edit is handed on by its address: the thread that takes them
    // in turn moves no more than that.
    for_each_match<std::unique_ptr<edit_outcome>>(
        found,
        [&](const match& m) {
            return std::make_unique<edit_outcome>(plan_one(m.path, m.name, m.index, files, o));
        },
        [&](std::unique_ptr<edit_outcome>&& made) {
            edit_outcome& done = *made;
            // The files held open are few, well under the limit; should
            // there be none to be had even so (descriptors the program was
            // started with), the open is tried again here, in turn.
            if (done.out_of_files)
                done = plan_one(done.path, *done.found, done.index, files, o);
            taken[done.index].found = done.found;
            // Most files only one match leads to; the others are looked up.
            std::size_t first = done.index;
            if (done.opened != opened_as::first || files.shared_later(done.index))
                first = files.first_of(done.id);
            if (first < done.index) {
                const taken_match& earlier = taken[first];
                keep_time(done, earlier);
                edit_outcome same = same_file(*o.marks, done.shown, printable(all_lower(*earlier.found)));
                same.file = std::move(done.file);  // closed with the result, beside later work
                done = std::move(same);
            } else {
                make_edit(done);
                if (done.processed && done.plan.changed)
                    taken[done.index] = taken_match{done.found, true, done.mtime};
            }
            // Each line is written out before the next demo is edited:
            // the edit stops after the demo whose line cannot be written,
            // none after it changed.
            const bool written = say(done.line);
            if (!written)
                console_error = errno;
            if (written && !done.reason.empty())
                report_lines(done.reason);
            if (done.error_text != nullptr)
                report_error(done.error_text, done.error);
            (done.processed ? processed : skipped)++;
            return written;
        },
        [&](const std::string& name) {
            const bool written = say(not_found_line(name));
            if (!written)
                console_error = errno;
            return written;
        });
    if (console_error != 0)
        return system_failure(stdout_failed, console_error);
    char summary[96];
    std::snprintf(summary, sizeof summary, "     %d file(s) processed, %d file(s) skipped.\n", processed, skipped);
    if (!put(summary))
        return system_failure(stdout_failed, errno);
    // A word that matched nothing fails the edit of the others.
    if (found.missing > 0)
        return refusal(exit_code::failed, std::string());
    return std::nullopt;
}
