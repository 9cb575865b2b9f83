#include "edit/inplace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>

#include "batch.h"
#include "console.h"
#include "names.h"
#include "numbers.h"

namespace {

// The code page 437 bytes of the edit line.
const char guillemet[] = " \xAF ";   // between an old and a new value
const char bar[] = " \xB3 ";         // between the version part and the viewpoint part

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
    const char* error_text = nullptr;
    int error = 0;

    host_file file;
    std::string shown;
    edit_plan plan;
    file_time mtime;
    file_id id;  // the file opened, to edit each file once
};

// Read and plan the edit of one match. It runs beside the plans of other
// matches, so it only opens, reads and puts its line together.
edit_outcome plan_one(const std::string& path, const std::string& found, const options& o)
{
    edit_outcome out;
    out.shown = all_lower(found);
    out.line = "\xFE " + out.shown + " : ";
    file_status status;
    host_file file = open_demo(path, open_mode::update, status);
    // A read-only demo is never edited, whoever runs the program.
    const bool opened = file.is_open() && !status.read_only;
    if (!opened) {
        out.line += cannot_open_line(out.shown);
        return out;
    }
    out.id = status.id;
    const outcome<demo> loaded = load_demo(file, status, found, o.game, load_scope::header);
    if (!loaded) {
        out.line += loaded.error().code == exit_code::rejected ? loaded.error().message : cannot_open_line(out.shown);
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
// byte that changes, the time restored on the open file.
void make_edit(edit_outcome& e)
{
    if (!e.file.is_open())
        return;
    const edit_plan& plan = e.plan;
    const auto count = static_cast<std::size_t>(plan.last - plan.first + 1);
    bool written = e.file.write_at(plan.bytes.data() + plan.first, count, plan.first);
    const bool timed = e.file.set_times(e.mtime, e.mtime);
    const int time_error = errno;
    written = e.file.close() && written;
    e.line += written ? "[done]\n" : "Cannot write LMP file - \"" + e.shown + "\"\n";
    if (!timed) {
        e.error_text = time_failed;
        e.error = time_error;
    }
    e.processed = written;
}

// The line of a match that leads to a file an earlier match opened.
edit_outcome same_file(const std::string& shown, const std::string& earlier)
{
    edit_outcome out;
    out.line = "\xFE " + shown + " : Same file as \"" + earlier + "\".\n";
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

    if (o.version != 0 && o.version != old_digit) {
        const int digit = version_byte_of(layout, version_digit(o.version));
        plan.text += version_text(layout, old_byte) + guillemet + version_text(layout, digit);
        set(plan, layout, field::version, digit);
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

// The files opened so far, by identity, with the name each was first
// shown by: a file that a link or another name leads to is edited once.
class opened_files {
public:
    // The name shown for the file's first match, or nothing when this is it.
    const std::string* earlier(const edit_outcome& e)
    {
        if (!e.id.known())
            return nullptr;
        const auto seen = first_.emplace(std::make_pair(e.id.device, e.id.number), e.shown);
        return seen.second ? nullptr : &seen.first->second;
    }

private:
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> first_;
};

}  // namespace

job_result wild_change(const options& o)
{
    const outcome<found_files> found = find_matches(o.file, exit_code::failed);
    if (!found)
        return found.error();
    opened_files opened;
    int processed = 0;
    int skipped = 0;
    int console_error = 0;
    for_each_match<edit_outcome>(
        *found, [&](const match& m) { return plan_one(m.path, m.name, o); },
        [&](edit_outcome&& done) {
            if (const std::string* first = opened.earlier(done))
                done = same_file(done.shown, *first);
            // Each line is written out before the next demo is edited:
            // the edit stops after the demo whose line cannot be written,
            // none after it changed.
            make_edit(done);
            const bool written = say(done.line);
            if (!written)
                console_error = errno;
            if (done.error_text != nullptr)
                report_error(done.error_text, done.error);
            (done.processed ? processed : skipped)++;
            return written;
        });
    if (console_error != 0)
        return system_failure(stdout_failed, console_error);
    char summary[96];
    std::snprintf(summary, sizeof summary, "     %d file(s) processed, %d file(s) skipped.\n", processed, skipped);
    if (!put(summary))
        return system_failure(stdout_failed, errno);
    return std::nullopt;
}
