// End-to-end tests of demos with a footer after the end marker (the PWAD
// or the lines of text that engines write there): the listing reports the
// demo that ends at that end marker and then the footer, every job works
// on that demo and keeps the footer's bytes, and bytes after the end marker
// that only come near a footer are a footer of no known kind.
#include "harness.h"
#include "lib/footer_bytes.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const std::string marker = "\x80";
const mtime in_time = kept_time({1234567890, 123456789});

using testlib::le32;
using testlib::pwad;

const std::string& pwad_footer = testlib::dsda_footer;
const std::string pwad_lines =
    "Footer        : 190 bytes\n"
    "Source port   : dsda-doom 0.25.6\n"
    "Command line  : -iwad \"freedoom2.wad\" -complevel 2\n"
    "Features      : Tachyeres pteneres\n";

// The footer of a woof 10.5.1 recording.
const std::string& text_footer = testlib::woof_footer;
const std::string text_lines =
    "Footer        : 70 bytes\n"
    "Source port   : Woof 10.5.1\n"
    "Command line  : -iwad \"freedoom2.wad\" -complevel vanilla -gameversion 1.9\n";

header13 two_players()
{
    header13 h;
    h.players[1] = 1;
    return h;
}

std::string single(const std::string& tics_line, const std::string& duration, const std::string& name = "in.lmp")
{
    return report13(name, "Single", "Green", tics_line, duration);
}

class footer : public temp_dir_test {
protected:
    void put_in(const std::string& bytes) { put("in.lmp", bytes, in_time); }
    void expect_in_kept(const std::string& bytes) { expect_file("in.lmp", bytes, in_time); }

    void expect_listing(const std::vector<std::string>& args, const std::string& out)
    {
        run_result r = tavorin(args);
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 0);
    }
};

// The thirteen lines count the demo that ends at the footer's end marker;
// the footer's lines follow.
TEST_F(footer, listing_reports_the_demo_up_to_the_footer_then_the_footer)
{
    header7 old;
    old.map = 3;
    const std::string crispy = "Crispy Doom 5.0\r\n-iwad doom2.wad\r\n -warp 1 \r\n";
    const std::string hostile = pwad({{"PORTNAME", "\x1b[2J\x1b]0;owned\x07"}, {"CMDLINE", "-iwad\tx\n\n-fast\xff"}});
    struct row {
        const char* what;
        std::vector<std::string> options;
        std::string file;
        std::string report;
    };
    const row rows[] = {
        {"PWAD footer", {}, demo(header13{}, 123) + pwad_footer, single("123", "00:00:04") + pwad_lines},
        // The engines read a PWAD by its directory: a note appended after it
        // leaves its lumps as they were.
        {"PWAD footer with a note after its directory", {}, demo(header13{}, 123) + pwad_footer + "note\n",
         single("123", "00:00:04") + "Footer        : 195 bytes" + pwad_lines.substr(pwad_lines.find('\n'))},
        {"text footer", {}, demo(header13{}, 82) + text_footer, single("82", "00:00:03") + text_lines},
        {"no tics", {}, demo(header13{}, 0) + text_footer, single("0", "00:00:00") + text_lines},
        {"end marker after the first of two players' records", {},
         bytes_of(two_players()) + tics(10, 8) + tics(1, 4, 5) + marker + crispy,
         report13("in.lmp", "Cooperative", "Green, Indigo", "10.50 <- file missing 4 byte(s).", "00:00:01") +
             "Footer        : 45 bytes\n"
             "Source port   : Crispy Doom 5.0\n"
             "Command line  : -iwad doom2.wad -warp 1\n"},
        {"Heretic records", {"-heretic"}, demo(header13{}, 7, 6) + pwad_footer, single("7", "00:00:01") + pwad_lines},
        {"7-byte header", {}, demo(old, 20) + text_footer,
         "LMP file      : in.lmp\n"
         "LMP Version   :\n"
         "Skill Level   : 3, Hurt me plenty\n"
         "Episode       : 1, Knee-Deep in the Dead\n"
         "Map           : 3, Toxin Refinery\n"
         "Play Mode     :\n"
         "-respawn      :\n"
         "-fast         :\n"
         "-nomonsters   :\n"
         "Recorded by   :\n"
         "Active Player : Green\n"
         "Game Tics     : 20\n"
         "Duration      : 00:00:01\n" +
             text_lines},
        {"tic bytes of 128 where no input starts", {},
         bytes_of(header13{}) + "\1\x80\2\3\2\x80\x80\x80" + tics(3, 4) + marker + pwad_footer,
         single("5", "00:00:01") + pwad_lines},
        // The first byte 128 where an input starts ends the tics: all after
        // it is the footer, here of no known kind.
        {"tic byte of 128 where an input starts", {},
         bytes_of(header13{}) + "\x80\1\2\3\x80\x80\x80\x80" + tics(3, 4) + marker + pwad_footer,
         single("0", "00:00:00") + "Footer        : 210 bytes\n"},
        {"no control byte reaches the terminal", {}, demo(header13{}, 1) + hostile,
         single("1", "00:00:01") +
             "Footer        : 73 bytes\n"
             "Source port   : ?[2J?]0;owned?\n"
             "Command line  : -iwad?x -fast?\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        write_file(path("in.lmp"), r.file);
        std::vector<std::string> args = r.options;
        args.push_back("in.lmp");
        expect_listing(args, r.report);
    }
}

// In a listing of several demos, only those with a footer get its lines.
TEST_F(footer, listing_of_several_demos_shows_each_demos_own_footer)
{
    write_file(path("a.lmp"), demo(header13{}, 123) + pwad_footer);
    write_file(path("b.lmp"), demo(header13{}, 35));
    write_file(path("c.lmp"), demo(header13{}, 82) + text_footer);
    expect_listing({"*.lmp"}, single("123", "00:00:04", "a.lmp") + pwad_lines + "\n" +
                                  single("35", "00:00:01", "b.lmp") + "\n" +
                                  single("82", "00:00:03", "c.lmp") + text_lines);
}

// Near misses are footers of no known kind: the tics end at the end
// marker before them all the same, and the footer has its length alone.
// Where no end marker starts an input, the file lists as it always has,
// every byte after the header counted as tics.
TEST_F(footer, near_misses_are_footers_of_no_known_kind)
{
    struct row {
        const char* what;
        std::string after_marker;
        std::string tics_line;
        std::string duration;
        std::string before_marker = tics(10, 4);
        std::vector<std::string> options = {};
    };
    const row rows[] = {
        {"lump past the directory", "PWAD" + le32(1) + le32(13) + "x" + le32(0) + le32(14) + "CMDLINE" + '\0', "10",
         "00:00:01"},
        {"lump count 0", "PWAD" + le32(0) + le32(12), "10", "00:00:01"},
        {"text without -iwad", "Woof 10.5.1\n-file x.wad\n", "10", "00:00:01"},
        {"text with a control byte", "Woof 10.5.1\n-iwad x.wad\x1b[2J\n", "10", "00:00:01"},
        {"text without a final line end", "Woof 10.5.1\n-iwad x.wad", "10", "00:00:01"},
        {"footer of 65,537 bytes", "-iwad x" + std::string(65529, ' ') + "\n", "10", "00:00:01"},
        {"end marker not at a record start", text_footer, "28", "00:00:01", tics(10, 4) + "\1\2"},
        {"end marker not at a Heretic record start", text_footer, "18.33 <- file missing 4 byte(s).", "00:00:01",
         tics(10, 4), {"-heretic"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        write_file(path("in.lmp"), bytes_of(header13{}) + r.before_marker + marker + r.after_marker);
        std::vector<std::string> args = r.options;
        args.push_back("in.lmp");
        const bool ends_at_marker = r.tics_line == "10";
        expect_listing(args, single(r.tics_line, r.duration) +
                                 (ends_at_marker ? "Footer        : " + std::to_string(r.after_marker.size()) + " bytes\n"
                                                 : ""));
    }
}

// Every file-to-file job writes what it writes for the demo that ends at
// the footer's end marker, and then the footer's bytes unchanged; the
// console shows what it shows for that demo.
TEST_F(footer, jobs_write_their_demo_then_the_footer_unchanged)
{
    const std::string head = bytes_of(header13{});
    const std::string t = tics(100, 4);
    auto first = [&t](int count) { return t.substr(0, 4 * count); };
    auto last_from = [&t](int tic) { return t.substr(4 * (tic - 1)); };

    // Two players and a last tic holding only the first player's record.
    const std::string head2 = bytes_of(two_players());
    const std::string t2 = tics(10, 8) + tics(1, 4, 5);  // 84 bytes, 10.5 tics

    header7 old;
    const std::string head7 = bytes_of(old);
    const std::string new_head("\x6d\x02\x01\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00", 13);
    const std::string t6 = tics(10, 6);

    // Tic bytes of 128 where no input starts, before the end marker.
    const std::string t128 = std::string("\1\x80\2\3\2\x80\x80\x80", 8) + tics(3, 4);

    auto line = [](const std::string& texts, const std::string& dots) {
        return progress("in.lmp", "out.lmp", texts) + dots;
    };
    struct row {
        const char* what;
        std::string in;
        std::vector<std::string> args;
        std::string line;
        std::string out;
    };
    std::vector<row> rows;
    for (const std::string& f : {pwad_footer, text_footer}) {
        const std::string in = head + t + marker + f;
        rows.push_back({"-cut 10 20", in, {"-cut", "10", "20"}, line("00:00:01 to 00:00:01", cut_done),
                        head + first(9) + last_from(21) + marker + f});
        rows.push_back({"-cut all", in, {"-cut", "1", "100"}, line("00:00:01 to 00:00:03", cut_done),
                        head + marker + f});
        rows.push_back({"-chop 30", in, {"-chop", "30"}, line("00:00:02 to 00:00:03", done),
                        head + first(70) + marker + f});
        rows.push_back({"-chop all", in, {"-chop", "100"}, line("00:00:00 to 00:00:03", done), head + marker + f});
        rows.push_back({"-wait 35", in, {"-wait", "35"}, line("adding 00:00:01", done),
                        head + t + zeros(140) + marker + f});
        rows.push_back({"-wait 1.5", in, {"-wait", "1.5"}, line("adding 00:00:01", done),
                        head + t + zeros(8) + marker + f});
        rows.push_back({"-convert", head7 + t + marker + f, {"-convert"},
                        converting("in.lmp", "out.lmp", 9) + convert_done,
                        new_head + t + marker + f});
    }
    const std::string in2 = head2 + t2 + marker + text_footer;
    // The partial last tic is completed as the first idle tic.
    rows.push_back({"-wait 1, partial last tic", in2, {"-wait", "1"}, line("adding 00:00:01", done),
                    head2 + t2 + zeros(4) + marker + text_footer});
    rows.push_back({"-wait 2, partial last tic", in2, {"-wait", "2"}, line("adding 00:00:01", done),
                    head2 + t2 + zeros(12) + marker + text_footer});
    // The last pass reads the partial tic and the end marker and stops
    // there; the end marker is not copied as a tic.
    rows.push_back({"-cut 10 10, partial last tic", in2, {"-cut", "10", "10"}, line("00:00:01 to 00:00:01", cut_done),
                    head2 + t2.substr(0, 72) + t2.substr(80) + marker + text_footer});
    rows.push_back({"-chop 0.5, partial last tic", in2, {"-chop", "0.5"}, line("00:00:01 to 00:00:01", done),
                    head2 + t2.substr(0, 80) + marker + text_footer});
    rows.push_back({"-heretic -chop 2", head + t6 + marker + pwad_footer, {"-heretic", "-chop", "2"},
                    line("00:00:01 to 00:00:01", done), head + t6.substr(0, 48) + marker + pwad_footer});
    rows.push_back({"-chop 1, tic bytes of 128", head + t128 + marker + pwad_footer, {"-chop", "1"},
                    line("00:00:01 to 00:00:01", done), head + t128.substr(0, 16) + marker + pwad_footer});

    for (const row& r : rows) {
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"in.lmp", "out.lmp"});
        SCOPED_TRACE(std::string(r.what) + (r.in.find("PWAD") != std::string::npos ? ", PWAD" : ", text"));
        put_in(r.in);
        run_result res = tavorin(args);
        EXPECT_EQ(res.code, 0) << ran(res);
        EXPECT_EQ(res.out, r.line);
        EXPECT_EQ(res.err, "");
        ASSERT_TRUE(file_exists(path("out.lmp"))) << ran(res);
        expect_file("out.lmp", r.out, in_time);
        expect_in_kept(r.in);
        std::remove(path("out.lmp").c_str());
    }
}

// The tic arguments are checked against the tics before the footer.
TEST_F(footer, tic_arguments_are_checked_against_the_demo_before_the_footer)
{
    const std::string in = demo(header13{}, 82) + text_footer;
    struct row {
        std::vector<std::string> args;
        std::string message;
    };
    const row rows[] = {
        {{"-chop", "83"}, "Tics cannot be greater than 82.00.\n"},
        {{"-cut", "1", "83"}, "End Tics cannot be greater than 82.00.\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args[0]);
        put_in(in);
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"in.lmp", "out.lmp"});
        run_result res = tavorin(args, 1 << 20);
        EXPECT_EQ(res.code, 3) << ran(res);
        EXPECT_EQ(res.out, r.message);
        EXPECT_FALSE(file_exists(path("out.lmp")));
        expect_in_kept(in);
    }
}

// Out must fit 2,147,483,647 bytes with its footer: the header, the whole
// tics, n idle tics, the end marker and the footer.
TEST_F(footer, wait_limit_counts_the_footer)
{
    struct row {
        const char* what;
        std::string in;
        long long n;  // (2147483647 - 13 - 1 - footer - whole tics) div 4
    };
    const row rows[] = {
        {"text footer of 70 bytes, 82 tics", demo(header13{}, 82) + text_footer, 536870808},
        {"PWAD footer of 190 bytes, 123 tics", demo(header13{}, 123) + pwad_footer, 536870737},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        put_in(r.in);
        run_result res = tavorin({"-wait", std::to_string(r.n + 1), "in.lmp", "out.lmp"}, 1 << 20);
        EXPECT_EQ(res.code, 3) << ran(res);
        EXPECT_EQ(res.out, "Tics cannot be greater than " + std::to_string(r.n) + ".00.\n");
        EXPECT_FALSE(file_exists(path("out.lmp")));

        // n passes the check: the job starts, and the file-size limit ends it.
        res = tavorin({"-wait", std::to_string(r.n), "in.lmp", "out.lmp"}, 4096);
        EXPECT_EQ(res.code, 3) << ran(res);
        EXPECT_EQ(res.out.find("Tics cannot"), std::string::npos) << ran(res);
        EXPECT_EQ(res.err.rfind(write_error_start, 0), 0u) << ran(res);
        EXPECT_FALSE(file_exists(path("out.lmp")));
        expect_in_kept(r.in);
    }
}

// -ver and -viewer write their bytes alone; the footer stays as it was.
TEST_F(footer, version_and_viewpoint_changes_leave_the_footer)
{
    for (const std::string& f : {pwad_footer, text_footer}) {
        const std::string in = bytes_of(two_players()) + tics(20, 8) + marker + f;
        std::string want = in;
        want[0] = 106;
        want[8] = 1;
        put_in(in);
        run_result res = tavorin({"-ver", "1.6", "-viewer", "2", "in.lmp"});
        EXPECT_EQ(res.code, 0) << ran(res);
        expect_file("in.lmp", want, in_time);
    }
}

}  // namespace
