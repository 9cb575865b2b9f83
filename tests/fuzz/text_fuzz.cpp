// Fuzz target: -fromtext's reader on arbitrary bytes as a demo text, read
// line by line as the job reads it. A
// text it refuses gets one message that names its line; a text it takes
// makes a demo the loader takes, whose own text (-totext) builds the very
// same bytes again.
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "host/host.h"
#include "lmp/demo.h"
#include "edit/demo_text.h"
#include "edit/demo_to_text.h"

namespace {

std::string scratch;
std::string demo_path;

int remove_any(const char* path, const struct stat*, int, struct FTW*)
{
    std::remove(path);
    return 0;
}

void remove_scratch()
{
    nftw(scratch.c_str(), remove_any, 4, FTW_DEPTH | FTW_PHYS);
}

// A failure's message: "line N: ...", one line of printable ASCII.
bool is_message(const std::string& m)
{
    if (m.compare(0, 5, "line ") != 0 || m.size() < 9 || m.back() != '\n')
        return false;
    std::size_t at = 5;
    while (at < m.size() && m[at] >= '0' && m[at] <= '9')
        at++;
    if (at == 5 || m.compare(at, 2, ": ") != 0)
        return false;
    for (std::size_t i = 0; i + 1 < m.size(); i++) {
        if (m[i] < 0x20 || m[i] > 0x7e)
            return false;
    }
    return true;
}

// The demo a text makes: true with its bytes, false (and the message
// checked) when the text is refused or would make too large a demo here.
bool build(std::string_view text, std::string& bytes, game& g)
{
    demo_text_reader reader;
    const auto take = [&]() {
        bytes += reader.bytes();
        reader.taken();
        const std::int64_t zeros = reader.take_zeros();
        if (zeros > (1 << 20) || bytes.size() > (1 << 22))
            return false;
        bytes.append(static_cast<std::size_t>(zeros), '\0');
        return true;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        // As the job reads: a line that repeats the tic line before it first.
        if (const std::size_t n = reader.repeated_line(text.data() + at, text.size() - at)) {
            at += n;
            if (!take())
                return false;
            continue;
        }
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        if (auto failed = reader.line(text.substr(at, end - at))) {
            FUZZ_CHECK(is_message(*failed));
            return false;
        }
        if (!take())
            return false;
        at = end + 1;
    }
    if (auto failed = reader.finish()) {
        FUZZ_CHECK(is_message(*failed));
        return false;
    }
    if (!take())
        return false;
    const std::string& header = reader.rewritten_header();
    bytes.replace(0, header.size(), header);
    g = reader.game_of();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string name = fuzz_scratch_base() + "/tavorin-fuzz-text-XXXXXX";
    FUZZ_CHECK(mkdtemp(&name[0]) != nullptr);
    scratch = name;
    demo_path = scratch + "/fuzz.lmp";
    std::atexit(remove_scratch);
    fuzz_cleanup = remove_scratch;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes;
    game g = game::doom;
    if (!build(std::string_view(reinterpret_cast<const char*>(data), size), bytes, g))
        return 0;

    // The demo loads, and its text makes it again.
    std::FILE* f = std::fopen(demo_path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    FUZZ_CHECK(std::fclose(f) == 0);
    file_status status;
    host_file file = open_demo(demo_path, open_mode::read, status);
    FUZZ_CHECK(file.is_open());
    outcome<demo> loaded = load_demo(file, status, demo_path, g);
    fuzz_context = loaded ? "" : loaded.error().message;
    FUZZ_CHECK(loaded.ok());
    std::string text;
    const int error = demo_to_text(
        *loaded, file, [&text](std::string_view piece) { return text += piece, true; }, []() { return true; });
    FUZZ_CHECK(error == 0);
    for (const char c : text)
        FUZZ_CHECK(c == '\n' || (c >= 0x20 && c < 0x7f));
    std::string again;
    game g2 = game::doom;
    FUZZ_CHECK(build(text, again, g2));
    FUZZ_CHECK(g2 == g);
    FUZZ_CHECK(again == bytes);
    fuzz_context.clear();
    return 0;
}
