#include "edit/inplace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "batch.h"
#include "console.h"
#include "names.h"
#include "numbers.h"

namespace {

// The code page 437 bytes of the edit line.
const char guillemet[] = " \xAF ";   // between an old and a new value
const char bar[] = " \xB3 ";         // between the version part and the viewpoint part

// "1.9": a version digit as the line shows it.
std::string version_text(int digit)
{
    return std::string("1.") + std::to_string(digit);
}

void set(edit_plan& plan, const header_layout& layout, field f, int value)
{
    const int offset = set_field(layout, plan.bytes, f, value);
    plan.first = plan.changed ? std::min(plan.first, offset) : offset;
    plan.last = std::max(plan.last, offset);
    plan.changed = true;
}

// What the edit of one match says: its line, whether it counts as
// processed, and an error report to follow the line.
struct edit_outcome {
    std::string line;
    bool processed = false;
    const char* error_text = nullptr;
    int error = 0;
};

// Edit one match. It runs beside the edits of other matches, so it only
// puts its line together; the caller prints it.
edit_outcome edit_one(const std::string& path, const std::string& found, const options& o)
{
    const std::string shown = all_lower(found);
    edit_outcome out;
    out.line = "\xFE " + shown + " : ";
    file_status status;
    host_file file = open_demo(path, open_mode::update, status);
    // A read-only demo is never edited, whoever runs the program.
    const bool opened = file.is_open() && !status.read_only;
    if (!opened) {
        out.line += cannot_open_line(shown);
        return out;
    }
    const outcome<demo> loaded = load_demo(file, status, found, o.game, load_scope::header);
    if (!loaded) {
        out.line += loaded.error().code == exit_code::rejected ? loaded.error().message : cannot_open_line(shown);
        return out;
    }
    const demo& d = *loaded;
    if (d.layout.is_old()) {
        out.line += "Old LMP format, use /convert.\n";
        return out;
    }
    // Another byte 0 would make it a demo of another engine.
    if (o.version != 0 && !d.layout.version_editable) {
        out.line += "Cannot change the version of a " + version_text(d.layout, d.field(field::version)) + " demo.\n";
        return out;
    }

    const edit_plan plan = ver_viewer(d, o);
    out.line += plan.text;
    if (!plan.changed) {
        out.line += "[done]\n";
        out.processed = true;
        return out;
    }
    // One write for every byte that changes; the time restored on the open
    // file.
    const auto count = static_cast<std::size_t>(plan.last - plan.first + 1);
    bool written = file.write_at(plan.bytes.data() + plan.first, count, plan.first);
    const bool timed = file.set_times(d.mtime, d.mtime);
    const int time_error = errno;
    written = file.close() && written;
    if (!written)
        out.line += "Cannot write LMP file - \"" + shown + "\"\n";
    else
        out.line += "[done]\n";
    if (!timed) {
        out.error_text = "Unable to set time of destination file";
        out.error = time_error;
    }
    out.processed = written;
    return out;
}

}  // namespace

edit_plan ver_viewer(const demo& d, const options& o)
{
    edit_plan plan;
    plan.bytes = d.header;
    const header_layout& layout = d.layout;
    const int r = d.field(field::viewer);
    const int old_digit = d.field(field::version) - 100;

    if (o.version != 0 && o.version != old_digit) {
        const int digit = version_digit(o.version);
        plan.text += version_text(old_digit) + guillemet + version_text(digit);
        set(plan, layout, field::version, digit + 100);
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
            plan.text += std::string(player_name(r)) + guillemet + player_name(t);
            set(plan, layout, field::viewer, t);
        }
    }
    if (plan.changed)
        plan.text += ' ';
    return plan;
}

job_result wild_change(const options& o)
{
    int processed = 0;
    int skipped = 0;
    job_result failed = for_each_match<edit_outcome>(
        o.file, exit_code::failed,
        [&](const std::string& path, const std::string& found) { return edit_one(path, found, o); },
        [&](edit_outcome&& done) {
            std::fwrite(done.line.data(), 1, done.line.size(), stdout);
            if (done.error_text != nullptr)
                report_error(done.error_text, done.error);
            (done.processed ? processed : skipped)++;
        });
    if (failed)
        return failed;
    std::printf("     %d file(s) processed, %d file(s) skipped.\n", processed, skipped);
    return std::nullopt;
}
