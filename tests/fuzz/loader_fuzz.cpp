// Fuzz target: the loader, the validation and the report on arbitrary
// bytes. The bytes become a demo file in a scratch folder, which is loaded
// as the listing loads it, for DOOM and for Heretic, reported when
// accepted, loaded as the in-place edit loads it (the header alone), and
// loaded once more as a file-to-file job loads it, which must reject
// exactly what the listing rejects.
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "edit/job.h"
#include "fuzz_check.h"
#include "host/host.h"
#include "lmp/check.h"
#include "lmp/demo.h"
#include "report/analysis.h"
#include "report/json.h"
#include "report/report.h"

namespace {

std::string scratch;    // the target's own folder
std::string demo_path;  // the one file in it

int remove_any(const char* path, const struct stat*, int, struct FTW*)
{
    std::remove(path);
    return 0;
}

void remove_scratch()
{
    nftw(scratch.c_str(), remove_any, 4, FTW_DEPTH | FTW_PHYS);
}

void write_demo(const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(demo_path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
    FUZZ_CHECK(std::fclose(f) == 0);
}

// HH:MM:SS, hours of two digits or more.
bool is_duration(const std::string& text)
{
    const std::size_t n = text.size();
    if (n < 8 || n > 24 || text[n - 3] != ':' || text[n - 6] != ':')
        return false;
    for (std::size_t i = 0; i < n; i++) {
        if (i != n - 3 && i != n - 6 && (text[i] < '0' || text[i] > '9'))
            return false;
    }
    return text[n - 5] <= '5' && text[n - 2] <= '5';
}

std::string_view bytes_of(const std::uint8_t* data, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The extension before a demo header that the bytes begin with, if any.
std::optional<dsda_extension> extension_of(std::string_view bytes)
{
    return bytes.size() >= static_cast<std::size_t>(least_header_size) ? read_extension(bytes) : std::nullopt;
}

// Where the demo header starts: after the extension, if any.
std::size_t header_start(std::string_view bytes)
{
    const std::optional<dsda_extension> e = extension_of(bytes);
    return e ? static_cast<std::size_t>(e->size) : 0;
}

// The verdict must follow from the bytes alone: the file is too short for
// the layout its first bytes pick, or the header fails its checks, or the
// records after an extension do not fit what it says.
void check_rejected(const failure& f, const std::uint8_t* data, std::size_t size, game g)
{
    FUZZ_CHECK(f.code == exit_code::rejected);
    FUZZ_CHECK(!f.message.empty() && f.message.back() == '\n');
    const std::string_view bytes = bytes_of(data, size);
    const std::size_t start = header_start(bytes);
    const std::string_view inner = bytes.substr(std::min(start, size));
    const header_layout layout = recognise(inner, g);
    const auto whole = start + static_cast<std::size_t>(layout.size());
    if (size < whole) {
        const int least = std::min(least_header_size, layout.size());
        const std::size_t needed = start == 0 && size < static_cast<std::size_t>(least) ? least : whole;
        FUZZ_CHECK(f.message == "File must have at least " + std::to_string(needed) + " bytes - \"fuzz.lmp\"\n");
        return;
    }
    const auto verdict = check_header(inner, layout);
    if (start != 0 && !verdict) {
        FUZZ_CHECK(f.message == "Invalid DSDA header, offset 8.\n");
        return;
    }
    FUZZ_CHECK(verdict.has_value() && *verdict == f.message);
}

// What the loader derived must fit the demo it read.
void check_loaded(const demo& d, const std::uint8_t* data, std::size_t size, game g)
{
    const int input = d.layout.input.bytes();
    const auto file_size = static_cast<std::int64_t>(size);
    const std::string_view bytes = bytes_of(data, size);
    const std::optional<dsda_extension> e = extension_of(bytes);
    const std::size_t start = header_start(bytes);
    const header_layout inner = recognise(bytes.substr(start), g);
    const auto header_size = static_cast<std::int64_t>(d.layout.size());
    FUZZ_CHECK(size > 0 && d.layout.id == inner.id);
    FUZZ_CHECK(header_size == static_cast<std::int64_t>(start) + inner.size());
    FUZZ_CHECK(file_size >= header_size);
    FUZZ_CHECK(d.header == bytes.substr(0, static_cast<std::size_t>(header_size)));
    FUZZ_CHECK(!check_header(bytes.substr(start), inner).has_value());
    int present = 0;
    for (int p = 0; p < max_players; p++)
        present += player_present(d.layout, bytes, p);
    FUZZ_CHECK(d.players == present && d.players >= 1 && d.players <= max_players);
    const tic_records& t = d.tics;
    FUZZ_CHECK(d.file_size == file_size);
    // The demo's own bytes, then the footer, make the file.
    FUZZ_CHECK(t.end() >= header_size && t.end() <= file_size);
    FUZZ_CHECK(t.end() + d.footer_bytes() == file_size);
    FUZZ_CHECK(!d.after || (t.ends_with_marker() &&
                            std::memcmp(d.after->bytes.data(), data + t.end(), d.after->bytes.size()) == 0));
    FUZZ_CHECK(t.ends_with_marker() ==
               (t.end() > header_size && data[t.end() - 1] == static_cast<std::uint8_t>(end_marker)));
    FUZZ_CHECK(is_duration(tick_to_time(t.count())));
    FUZZ_CHECK(!present_players(d).empty());
    if (e) {
        // Whole records of varying length, as many as the extension says,
        // up to the end marker where it says.
        FUZZ_CHECK(t.idle_bytes() == (input + 1) * d.players);
        FUZZ_CHECK(t.count() == static_cast<double>(e->count) && t.missing() == 0);
        FUZZ_CHECK(t.end() == e->marker_at + 1 && t.offset_of(e->count) == e->marker_at);
        return;
    }
    const int record = input * d.players;
    FUZZ_CHECK(t.idle_bytes() == record);
    // The tic count and the bytes a partial last tic lacks.
    const std::int64_t tic_data = t.end() - header_size - 1;
    FUZZ_CHECK(std::fabs(t.count() * record - static_cast<double>(tic_data)) < 1e-6);
    if (tic_data < 0)
        FUZZ_CHECK(t.missing() == record + 1);
    else
        FUZZ_CHECK(t.missing() == (record - tic_data % record) % record);
}

// Load as the listing does and report what was accepted.
outcome<demo> list_once(const std::uint8_t* data, std::size_t size, game g)
{
    const host_file file = host_open_read(demo_path);
    FUZZ_CHECK(file.is_open());
    file_status status;
    FUZZ_CHECK(file.status(status) && status.regular);
    outcome<demo> result = load_demo(file, status, "fuzz.lmp", g);
    if (!result) {
        check_rejected(result.error(), data, size, g);
    } else {
        check_loaded(*result, data, size, g);
        FUZZ_CHECK(!display(*result, "fuzz.lmp").empty());
        FUZZ_CHECK(json_demo("fuzz.lmp", *result).back() == '\n');
        // The analysis reads every record before the end marker: no
        // count beyond the inputs there are.
        demo analysed = *result;
        const outcome<analysis_values> a = analyse(analysed, file, true);
        FUZZ_CHECK(a.ok());
        const input_counts& n = a->inputs;
        const double inputs = std::max(0.0, std::floor(result->tics.count())) * result->players;
        FUZZ_CHECK(static_cast<double>(n.pauses + n.saves + n.joins) <= inputs);
        for (const std::int64_t k : n.actions)
            FUZZ_CHECK(static_cast<double>(k) <= inputs && (k == 0 || a->dsda));
        FUZZ_CHECK(!a->signature || (result->after && result->after->has_features));
        const std::string report = display(*result, "fuzz.lmp", &*a);
        FUZZ_CHECK(report.size() > display(*result, "fuzz.lmp").size());
        // Records of one size loaded with the header alone: the analysis's
        // own walk finds the same end and footer, so the same report.
        if (!result->layout.input.actions) {
            outcome<demo> header_only = load_demo(file, status, "fuzz.lmp", g, load_scope::header);
            FUZZ_CHECK(header_only.ok());
            const outcome<analysis_values> b = analyse(*header_only, file, false);
            FUZZ_CHECK(b.ok());
            FUZZ_CHECK(display(*header_only, "fuzz.lmp", &*b) == report);
            FUZZ_CHECK(json_demo("fuzz.lmp", *header_only, &*b) == json_demo("fuzz.lmp", *result, &*a));
        }
        FUZZ_CHECK(json_demo("fuzz.lmp", *result, &*a).back() == '\n');
    }
    // The in-place edit reads the header alone: the same verdict, and for
    // a demo without a footer the same counts; only the records after an
    // extension it does not walk.
    const outcome<demo> header = load_demo(file, status, "fuzz.lmp", g, load_scope::header);
    const bool records_refused = !result && result.error().message == "Invalid DSDA header, offset 8.\n";
    FUZZ_CHECK(header.ok() == (result.ok() || records_refused));
    if (!result && !records_refused)
        FUZZ_CHECK(header.error().message == result.error().message);
    if (result && !result->after) {
        const demo& h = *header;
        FUZZ_CHECK(h.players == result->players && h.tics.idle_bytes() == result->tics.idle_bytes());
        FUZZ_CHECK(h.tics.count() == result->tics.count() && h.tics.missing() == result->tics.missing());
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string name = fuzz_scratch_base() + "/tavorin-fuzz-loader-XXXXXX";
    FUZZ_CHECK(mkdtemp(&name[0]) != nullptr);
    scratch = name;
    demo_path = scratch + "/fuzz.lmp";
    std::atexit(remove_scratch);
    fuzz_cleanup = remove_scratch;

    // The reports are not read: send standard output away once.
    std::fflush(stdout);
    const int null_fd = open("/dev/null", O_WRONLY);
    FUZZ_CHECK(null_fd >= 0 && dup2(null_fd, 1) >= 0);
    close(null_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    write_demo(data, size);
    const outcome<demo> doom = list_once(data, size, game::doom);
    const outcome<demo> heretic = list_once(data, size, game::heretic);
    // The input size decides the verdict only where records of varying
    // length are walked by it. Only the old layout has rules of Heretic's
    // own, which take every header DOOM's take.
    const auto records_refused = [](const outcome<demo>& d) {
        return !d && d.error().message == "Invalid DSDA header, offset 8.\n";
    };
    const std::string_view bytes = bytes_of(data, size);
    const bool old = recognise(bytes.substr(std::min(header_start(bytes), size))).version.converts;
    if (!records_refused(doom) && !records_refused(heretic) && !old) {
        FUZZ_CHECK(doom.ok() == heretic.ok());
        if (!doom)
            FUZZ_CHECK(doom.error().message == heretic.error().message);
    } else if (old && doom && !records_refused(heretic)) {
        FUZZ_CHECK(heretic.ok());
    }

    // A file-to-file job: 2 after the same message, or In at its first tic.
    demo_in in;
    const job_result failed = load_in(demo_path, game::doom, in);
    if (!doom) {
        FUZZ_CHECK(failed && failed->code == exit_code::rejected);
    } else {
        FUZZ_CHECK(!failed);
        FUZZ_CHECK(in.loaded.tics.offset_of(in.next) == in.loaded.layout.size());
        FUZZ_CHECK(in.loaded.tics.count() == doom->tics.count() && in.loaded.tics.end() == doom->tics.end());
    }
    std::fflush(stdout);
    return 0;
}
