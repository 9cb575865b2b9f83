#include "listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <set>
#include <utility>

#include "console.h"
#include "host/host.h"
#include "matches.h"
#include "names.h"
#include "report/analysis.h"
#include "report/json.h"
#include "report/report.h"

namespace {

// What the listing says of one match: its report, or why there is none.
struct listed {
    bool opened = false;  // a report, or the loader's rejection
    std::string text;
    std::string reason;   // why it could not be opened, for standard error
    file_id id;           // the file opened, to list each file once
    std::string path;     // where the system gives no identity
};

// A message without its line end.
std::string_view one_line(const std::string& message)
{
    std::string_view line(message);
    while (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return line;
}

// Load and report one match, as text or as JSON. It runs beside the
// others, so it only puts its text together; the caller prints it.
listed list_one(const std::string& path, const std::string& name, const options& o)
{
    const std::string shown = o.json ? std::string() : printable(all_lower(name));
    file_status status;
    errno = 0;
    const host_file file = open_demo(path, open_mode::read, status);
    listed out;
    const auto cannot_open = [&](int error) {
        out.text = o.json ? json_invalid(path, "Cannot open LMP file") : cannot_open_line(shown);
        out.reason = reason_line(path, error);
        return out;
    };
    if (!file.is_open()) {
        out.path = path;
        return cannot_open(errno);
    }
    out.id = status.id;
    if (!out.id.known())
        out.path = path;
    // With -analysis, the analysis's walk finds where the tics of records
    // of one size end; those of varying length the loader walks.
    const load_scope scope = o.analysis ? load_scope::header : load_scope::whole;
    outcome<demo> loaded = load_demo(file, status, printable(name), o.game, scope);
    if (loaded && scope == load_scope::header && loaded->layout.input.actions)
        loaded = load_demo(file, status, printable(name), o.game);
    if (!loaded && loaded.error().code != exit_code::rejected)
        return cannot_open(loaded.error().error);
    std::optional<analysis_values> analysis;
    if (loaded && o.analysis) {
        outcome<analysis_values> analysed =
            analyse(*loaded, file, scope == load_scope::whole || loaded->layout.input.actions);
        if (!analysed)
            return cannot_open(analysed.error().error);
        analysis = std::move(*analysed);
    }
    const analysis_values* a = analysis ? &*analysis : nullptr;
    out.opened = true;
    if (o.json)
        out.text = loaded ? json_demo(path, *loaded, a) : json_invalid(path, one_line(loaded.error().message));
    else if (!loaded)
        out.text = loaded.error().message + "Not a valid LMP file - \"" + shown + "\"\n";
    else
        out.text = display(*loaded, shown, a);
    return out;
}

// The identities of the files listed so far, 8 bytes a file: a table of
// the inode numbers, each tagged with its device's place among the few
// devices seen. An identity that does not fit the tag goes to a tree.
class file_ids {
public:
    // Room for this many without growing.
    explicit file_ids(std::size_t count)
    {
        std::size_t size = 64;
        while (size - size / 8 < count)
            size *= 2;
        slots_.assign(size, 0);
    }

    // True the first time an identity is given.
    bool first_time(const file_id& id)
    {
        const std::uint64_t key = key_of(id);
        if (key == 0)
            return others_.emplace(id.device, id.number).second;
        if (count_ + 1 > slots_.size() - slots_.size() / 8)
            grow();
        if (!place(slots_, key))
            return false;
        count_++;
        return true;
    }

private:
    static constexpr int tag_shift = 56;

    // The device's tag above the inode number; 0 when it does not fit.
    std::uint64_t key_of(const file_id& id)
    {
        if (id.number >> tag_shift != 0)
            return 0;
        std::size_t at = std::find(devices_.begin(), devices_.end(), id.device) - devices_.begin();
        if (at == devices_.size()) {
            if (at + 1 >= std::uint64_t{1} << (64 - tag_shift))
                return 0;
            devices_.push_back(id.device);
        }
        return static_cast<std::uint64_t>(at + 1) << tag_shift | id.number;
    }

    // Put key in its slot or the first free one after it; false when it
    // is there already.
    static bool place(std::vector<std::uint64_t>& slots, std::uint64_t key)
    {
        const std::size_t mask = slots.size() - 1;
        // Inode numbers come close together: a multiply spreads them.
        for (std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & mask;; i = (i + 1) & mask) {
            if (slots[i] == key)
                return false;
            if (slots[i] == 0) {
                slots[i] = key;
                return true;
            }
        }
    }

    void grow()
    {
        std::vector<std::uint64_t> larger(slots_.size() * 2, 0);
        for (const std::uint64_t key : slots_) {
            if (key != 0)
                place(larger, key);
        }
        slots_.swap(larger);
    }

    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
    std::vector<std::uint64_t> devices_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> others_;
};

// The files listed so far: by identity, and by path where the system
// gave none. A file that two words or links lead to is listed once.
class listed_files {
public:
    explicit listed_files(std::size_t count) : ids_(count) {}

    bool first_time(const listed& l)
    {
        if (l.id.known())
            return ids_.first_time(l.id);
        return paths_.insert(l.path).second;
    }

private:
    file_ids ids_;
    std::set<std::string> paths_;
};

}  // namespace

job_result listing(const options& o)
{
    // A blank line between the reports; none before the first, and none
    // between JSON objects. The listing stops at the first write to
    // standard output that fails.
    const word_matches found = find_matches(o);
    bool first = true;
    int console_error = 0;
    listed_files seen(found.count);
    const auto written = [&](bool ok) {
        if (!ok)
            console_error = errno;
        return ok;
    };
    for_each_match<listed>(
        found, [&](const match& m) { return list_one(m.path, m.name, o); },
        [&](listed&& l) {
            if (!seen.first_time(l))
                return true;
            const bool ok = written((!l.opened || first || o.json || put("\n")) && put(l.text));
            first = first && !l.opened;
            if (ok && !l.reason.empty())
                report_lines(l.reason);
            return ok;
        },
        [&](const std::string& name) {
            // In JSON, an object says so.
            return written(put(o.json ? json_invalid(name, "File not found") : not_found_line(name)));
        });
    if (console_error != 0)
        return system_failure(stdout_failed, console_error);
    // Like ls: whatever was found is listed, and a word that matched
    // nothing still fails the run.
    if (found.missing > 0)
        return refusal(exit_code::usage, std::string());
    return std::nullopt;
}
