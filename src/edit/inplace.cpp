#include "edit/inplace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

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

// An edit made ahead of its line: until the line is written it can be
// taken back, the old bytes and the demo's time written again, so that an
// edit that stops at a line it cannot write leaves every later demo as it
// was.
class edit_made {
public:
    edit_made() = default;
    edit_made(std::string path, std::string old_bytes, std::int64_t offset, const file_time& mtime)
        : path_(std::move(path)), old_(std::move(old_bytes)), offset_(offset), mtime_(mtime), armed_(true)
    {
    }
    edit_made(edit_made&& other) noexcept { *this = std::move(other); }
    edit_made& operator=(edit_made&& other) noexcept
    {
        if (this != &other) {
            take_back();
            path_ = std::move(other.path_);
            old_ = std::move(other.old_);
            offset_ = other.offset_;
            mtime_ = other.mtime_;
            armed_ = other.armed_;
            other.armed_ = false;
        }
        return *this;
    }
    edit_made(const edit_made&) = delete;
    edit_made& operator=(const edit_made&) = delete;
    ~edit_made() { take_back(); }

    // The line is written: the edit stays.
    void keep() { armed_ = false; }

private:
    void take_back()
    {
        if (!armed_)
            return;
        armed_ = false;
        host_file file = host_open_update(path_);
        const bool undone = file.is_open() && file.write_at(old_.data(), old_.size(), offset_) &&
                            file.set_times(mtime_, mtime_) && file.close();
        if (!undone)
            report_error("Unable to take back the edit of LMP file", errno);
    }

    std::string path_;
    std::string old_;
    std::int64_t offset_ = 0;
    file_time mtime_;
    bool armed_ = false;
};

// What the edit of one match says: its line, whether it counts as
// processed, and an error report to follow the line; and the edit made,
// until its line is written.
struct edit_outcome {
    std::string line;
    bool processed = false;
    const char* error_text = nullptr;
    int error = 0;
    edit_made made;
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
    const auto first = static_cast<std::size_t>(plan.first);
    bool written = file.write_at(plan.bytes.data() + first, count, plan.first);
    const bool timed = file.set_times(d.mtime, d.mtime);
    const int time_error = errno;
    written = file.close() && written;
    if (written)
        out.made = edit_made(path, d.header.substr(first, count), plan.first, d.mtime);
    out.line += written ? "[done]\n" : "Cannot write LMP file - \"" + shown + "\"\n";
    if (!timed) {
        out.error_text = "Unable to set time of destination file";
        out.error = time_error;
    }
    out.processed = written;
    return out;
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

namespace {

// For each match, the earlier match that leads to the same file, by a
// link or another name, or none: each file is edited once.
std::vector<std::size_t> earlier_matches(const found_files& found)
{
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> earlier(found.names.size(), none);
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> first_of;
    for (std::size_t i = 0; i < found.names.size(); i++) {
        const file_id id = host_file_id(found.dir + found.names[i]);
        if (!id.known())
            continue;
        const auto seen = first_of.emplace(std::make_pair(id.device, id.number), i);
        if (!seen.second)
            earlier[i] = seen.first->second;
    }
    return earlier;
}

}  // namespace

job_result wild_change(const options& o)
{
    const outcome<found_files> found = find_matches(o.file, exit_code::failed);
    if (!found)
        return found.error();
    const std::vector<std::size_t> earlier = earlier_matches(*found);
    int processed = 0;
    int skipped = 0;
    int console_error = 0;
    for_each_match<edit_outcome>(
        *found,
        [&](const match& m) {
            const std::size_t first = earlier[m.index];
            if (first < earlier.size())
                return same_file(all_lower(m.name), all_lower(found->names[first]));
            return edit_one(m.path, m.name, o);
        },
        [&](edit_outcome&& done) {
            // The edit stops after the file whose line cannot be written;
            // the edits made ahead of it are taken back as they go.
            done.made.keep();
            const bool written = put(done.line);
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
