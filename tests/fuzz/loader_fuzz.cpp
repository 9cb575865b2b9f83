// Fuzz target: the loader, the validation and the report on arbitrary
// bytes. The bytes become a demo file in a scratch folder, which is loaded
// as the listing loads it, with 4- and 6-byte inputs, reported when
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

// The verdict must follow from the bytes alone: the file is too short for
// the layout its first byte picks, or the header fails its checks.
void check_rejected(const load_result& result, const std::uint8_t* data, std::size_t size)
{
    FUZZ_CHECK(!result.message.empty() && result.message.back() == '\n');
    const header_layout& layout = size > 0 ? layout_of(data[0]) : new_layout;
    if (size < static_cast<std::size_t>(layout.size)) {
        FUZZ_CHECK(result.message ==
                   "File must have at least " + std::to_string(layout.size) + " bytes - \"fuzz.lmp\"\n");
        return;
    }
    const auto verdict = check_header(data, layout);
    FUZZ_CHECK(verdict.has_value() && *verdict == result.message);
}

// What the loader derived must fit the demo it read.
void check_loaded(const demo& d, const std::uint8_t* data, std::size_t size, int tic)
{
    const auto file_size = static_cast<std::int64_t>(size);
    FUZZ_CHECK(size > 0 && d.layout == &layout_of(data[0]));
    FUZZ_CHECK(file_size >= d.header_size());
    FUZZ_CHECK(std::memcmp(d.header, data, static_cast<std::size_t>(d.header_size())) == 0);
    FUZZ_CHECK(!check_header(data, *d.layout).has_value());
    int present = 0;
    for (int p = 0; p < max_players; p++)
        present += data[d.layout->players + p] == 1;
    FUZZ_CHECK(d.players == present && d.players >= 1 && d.players <= max_players);
    FUZZ_CHECK(d.tic_bytes == tic * d.players);
    FUZZ_CHECK(d.file_size == file_size);
    // The demo's own bytes, then the footer, make the file.
    FUZZ_CHECK(d.end >= d.header_size() && d.end <= file_size);
    FUZZ_CHECK(d.end + static_cast<std::int64_t>(d.footer.size()) == file_size);
    FUZZ_CHECK(d.footer.empty() ||
               (d.ends_with_marker && std::memcmp(d.footer.data(), data + d.end, d.footer.size()) == 0));
    FUZZ_CHECK(d.ends_with_marker ==
               (d.end > d.header_size() && data[d.end - 1] == static_cast<std::uint8_t>(end_marker)));
    // The tic count and the bytes a partial last tic lacks.
    const std::int64_t tic_data = d.end - d.header_size() - 1;
    FUZZ_CHECK(std::fabs(d.tick * d.tic_bytes - static_cast<double>(tic_data)) < 1e-6);
    if (tic_data < 0)
        FUZZ_CHECK(d.missing == d.tic_bytes + 1);
    else
        FUZZ_CHECK(d.missing == (d.tic_bytes - tic_data % d.tic_bytes) % d.tic_bytes);
    FUZZ_CHECK(is_duration(tick_to_time(d.tick)));
    FUZZ_CHECK(!present_players(d).empty());
}

// Load as the listing does and report what was accepted.
load_result list_once(const std::uint8_t* data, std::size_t size, int tic)
{
    const host_file file = host_open_read(demo_path);
    FUZZ_CHECK(file.is_open());
    file_status status;
    FUZZ_CHECK(file.status(status) && status.regular);
    load_result result = load_demo(file, status, "fuzz.lmp", tic);
    FUZZ_CHECK(result.outcome != load_outcome::unreadable);
    if (result.outcome == load_outcome::rejected) {
        check_rejected(result, data, size);
    } else {
        check_loaded(result.loaded, data, size, tic);
        FUZZ_CHECK(!display(result.loaded, "fuzz.lmp").empty());
    }
    // The in-place edit reads the header alone: the same verdict, and for
    // a demo without a footer the same counts.
    const load_result header = load_demo(file, status, "fuzz.lmp", tic, load_scope::header);
    FUZZ_CHECK(header.outcome == result.outcome && header.message == result.message);
    if (result.outcome == load_outcome::loaded && result.loaded.footer.empty()) {
        const demo& h = header.loaded;
        FUZZ_CHECK(h.players == result.loaded.players && h.tic_bytes == result.loaded.tic_bytes);
        FUZZ_CHECK(h.tick == result.loaded.tick && h.missing == result.loaded.missing);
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
    const load_result doom = list_once(data, size, doom_tic_size);
    const load_result heretic = list_once(data, size, heretic_tic_size);
    // The tic size never decides the verdict.
    FUZZ_CHECK(doom.outcome == heretic.outcome && doom.message == heretic.message);

    // A file-to-file job: 2 after the same message, or In at its first tic.
    demo_in in;
    const int code = load_in(demo_path, doom_tic_size, in);
    if (doom.outcome == load_outcome::rejected) {
        FUZZ_CHECK(code == 2);
    } else {
        FUZZ_CHECK(code == 0);
        FUZZ_CHECK(in.position == in.loaded.header_size());
        FUZZ_CHECK(in.loaded.tick == doom.loaded.tick && in.loaded.end == doom.loaded.end);
    }
    std::fflush(stdout);
    return 0;
}
