// Fuzz target: the loader, the validation and the report on arbitrary
// bytes. The bytes become a demo file, which is loaded as the listing
// loads it (batch mode, with the player names) with 4- and 6-byte inputs,
// reported when accepted, and loaded once more in single-file mode, which
// must reject exactly what batch mode rejects.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exit.h"
#include "fuzz_check.h"
#include "lmp.h"
#include "report.h"
#include "settings.h"
#include "stream.h"

namespace {

std::string demo_path;

void remove_demo()
{
    std::remove(demo_path.c_str());
}

void write_demo(const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(demo_path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
    FUZZ_CHECK(std::fclose(f) == 0);
}

// What the loader derived must fit the demo it read.
void check_loaded(std::size_t size, int tic)
{
    FUZZ_CHECK(header_size == new_header_size || header_size == old_header_size);
    FUZZ_CHECK(act_player >= 1 && act_player <= 4);
    FUZZ_CHECK(tic_bytes == tic * act_player);
    FUZZ_CHECK(std::strlen(active) < sizeof active);
    FUZZ_CHECK(filesize == static_cast<std::int64_t>(size));
    FUZZ_CHECK(missing >= 0 && missing <= tic_bytes + 1);
    const double d = static_cast<double>(filesize - header_size - 1);
    FUZZ_CHECK(std::fabs(tick * tic_bytes - d) < 1e-6);
}

// Load as the listing does and report; the loader's result.
int list_once(std::size_t size, int tic)
{
    reset_state();
    tic_size = tic;
    multi = 1;
    display_only = 1;
    unique_stream stream = open_stream(demo_path.c_str(), "rb");
    FUZZ_CHECK(stream != nullptr);
    const int result = init_info(stream.get(), "fuzz.lmp");
    if (result != 0) {
        FUZZ_CHECK(result == 2);
        return result;
    }
    check_loaded(size, tic);
    if (header_size == new_header_size)
        display("fuzz.lmp");
    else
        display12("fuzz.lmp");
    FUZZ_CHECK(std::strlen(lmp_length) < sizeof lmp_length);
    return result;
}

// Load as a file-to-file job does: a rejection ends the program with 2.
int load_single()
{
    reset_state();
    unique_stream stream = open_stream(demo_path.c_str(), "rb");
    FUZZ_CHECK(stream != nullptr);
    try {
        FUZZ_CHECK(init_info(stream.get(), "fuzz.lmp") == 0);
        FUZZ_CHECK(active[0] == '\0');
        return 0;
    } catch (const program_end& end) {
        return end.code;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The bytes are written to a file for every input.
    std::string name = fuzz_scratch_base() + "/tavorin-fuzz-loader-XXXXXX";
    const int fd = mkstemp(&name[0]);
    FUZZ_CHECK(fd >= 0);
    close(fd);
    demo_path = name;
    std::atexit(remove_demo);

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
    const int batch = list_once(size, 4);
    FUZZ_CHECK(list_once(size, 6) == batch);  // the tic size never decides
    FUZZ_CHECK(load_single() == batch);
    std::fflush(stdout);
    return 0;
}
