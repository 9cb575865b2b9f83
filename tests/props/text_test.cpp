// The demo as text and back: -fromtext of -totext is the demo, byte for
// byte, for generated demos (both layouts, one to four players, 4- and
// 6-byte inputs, partial last tics, bytes of 128 anywhere, footers) and
// for every demo of the fuzz corpus; a tic line removed builds the demo
// without that record.
#include "demo_gen.h"
#include "lib/fixture.h"
#include "lib/footer_bytes.h"

#include <string>
#include <vector>

using props::demo;
using props::random_source;
using testlib::file_exists;
using testlib::folder_names;
using testlib::ran;
using testlib::read_file;
using testlib::run_result;
using testlib::same_bytes;

namespace {

const testlib::mtime in_time{1300000000, 987654321};

class text_round_trip : public testlib::temp_dir_test {
protected:
    random_source random{props::seed()};

    // -totext of bytes (with -heretic when asked): its exit code; the text
    // is in.txt.
    run_result to_text(const std::string& bytes, bool heretic)
    {
        put("in.lmp", bytes, in_time);
        std::vector<std::string> args = {"-totext", "in.lmp", "in.txt"};
        if (heretic)
            args.insert(args.begin(), "-heretic");
        return tavorin(args);
    }

    // -fromtext of text; the bytes it built.
    std::string from_text(const std::string& text)
    {
        put("edit.txt", text, in_time);
        const run_result r = tavorin({"-fromtext", "edit.txt", "out.lmp"});
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(r.err, "");
        return read_file(path("out.lmp"));
    }
};

// The tic lines of a text: their places among its lines.
std::vector<std::size_t> tic_lines(const std::vector<std::string>& lines)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < lines.size(); i++) {
        if (!lines[i].empty() && lines[i][0] >= '0' && lines[i][0] <= '9')
            at.push_back(i);
    }
    return at;
}

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

TEST_F(text_round_trip, generated_demos_go_to_text_and_back_and_a_removed_tic_line_removes_its_record)
{
    for (int c = 0; c < props::cases(80); c++) {
        demo d = props::random_demo(random);
        std::string bytes = d.file();
        if (random.one_in(3))
            bytes += random.one_in(2) ? testlib::dsda_footer : testlib::woof_footer;
        if (random.one_in(5))
            bytes.pop_back();  // no end marker, or a footer cut short
        SCOPED_TRACE("seed " + std::to_string(props::seed()) + ", case " + std::to_string(c) + ": " + d.describe());
        const run_result r = to_text(bytes, d.tic_size == 6);
        ASSERT_EQ(r.code, 0) << ran(r);
        const std::string text = read_file(path("in.txt"));
        ASSERT_TRUE(same_bytes(from_text(text), bytes));

        // The tics end at the first end marker; the records before it stand
        // one after the other from the header on.
        std::vector<std::string> lines = split(text);
        const std::vector<std::size_t> tics = tic_lines(lines);
        if (tics.empty())
            continue;
        const std::size_t k = static_cast<std::size_t>(random.below(static_cast<int>(tics.size())));
        lines.erase(lines.begin() + static_cast<long>(tics[k]));
        std::string edited;
        for (const std::string& l : lines)
            edited += l + "\n";
        std::string want = bytes;
        const std::size_t record = static_cast<std::size_t>(d.tic_bytes());
        want.erase(static_cast<std::size_t>(d.header_size) + k * record, record);
        ASSERT_TRUE(same_bytes(from_text(edited), want)) << "tic line " << k + 1 << " removed";
    }
}

// Every demo of the loader's fuzz corpus, for DOOM and for Heretic: one
// that -totext takes comes back byte for byte, one it refuses is refused
// by the listing too, with exit code 2 and no text written.
TEST_F(text_round_trip, fuzz_corpus_demos_go_to_text_and_back)
{
    const std::string corpus = TAVORIN_LOADER_CORPUS;
    int taken = 0;
    for (const std::string& name : folder_names(corpus)) {
        const std::string bytes = read_file(corpus + "/" + name);
        for (const bool heretic : {false, true}) {
            SCOPED_TRACE(name + (heretic ? " -heretic" : ""));
            std::remove(path("in.txt").c_str());
            const run_result r = to_text(bytes, heretic);
            if (r.code == 2) {
                EXPECT_FALSE(file_exists(path("in.txt")));
                std::vector<std::string> listing = {"in.lmp"};
                if (heretic)
                    listing.insert(listing.begin(), "-heretic");
                const run_result l = tavorin(listing);
                EXPECT_NE(l.out.find("Not a valid LMP file"), std::string::npos) << l.out;
                continue;
            }
            ASSERT_EQ(r.code, 0) << ran(r);
            EXPECT_TRUE(same_bytes(from_text(read_file(path("in.txt"))), bytes));
            taken++;
        }
    }
    EXPECT_GT(taken, 50);
}
