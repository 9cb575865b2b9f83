// Names beyond ASCII and beyond any one 8-bit code page: the program finds,
// opens, edits and writes them, and prints them with the bytes the command
// line and the directory gave (UTF-8 here; the Windows .exe runs with the
// UTF-8 code page that its manifest asks for).
#include "harness.h"

#include <cstdio>
#include <string>

using namespace e2e;

namespace {

class unicode_names : public temp_dir_test {};

// Greek, Cyrillic and CJK letters: no single Windows code page holds all
// of them, and the first is in none of the Western ones.
const char* const stems[] = {"\xCE\xA9x", "\xD0\xB4\xD0\xB5\xD0\xBC\xD0\xBE",
                             "\xE7\xA4\xBA\xE4\xBE\x8B"};

TEST_F(unicode_names, listed_edited_in_place_and_written)
{
    for (const std::string stem : stems) {
        SCOPED_TRACE(stem);
        const std::string in = stem + ".lmp", out = stem + "_cut.lmp";
        const std::string original = demo(header13{}, 100);
        write_file(path(in), original);

        run_result r = tavorin({"*.lmp"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "LMP file      : " + in + "\n");
        EXPECT_NE(r.out.find("Game Tics     : 100\n"), std::string::npos) << r.out;

        r = tavorin({"-ver", "1.6", stem});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, std::string(1, square) + " " + in + " : 1.9 " + guillemet +
                             " 1.6 [done]\n     1 file(s) processed, 0 file(s) skipped.\n");
        EXPECT_EQ(read_file(path(in))[0], '\x6A');

        r = tavorin({"-cut", "1", "10", stem, stem + "_cut"});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        ASSERT_TRUE(file_exists(path(out)));
        EXPECT_EQ(read_file(path(out)), "\x6A" + original.substr(1, 12) + original.substr(13 + 10 * 4));

        std::remove(path(in).c_str());
        std::remove(path(out).c_str());
    }
}

}  // namespace
