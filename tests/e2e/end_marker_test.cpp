// End-to-end tests of the first end marker: the tics end at the first byte
// 128 where an input starts (for records of varying length, where a record
// starts), every byte after it is the footer, and bytes of no known kind
// there are listed by their count alone, in text and in JSON, and kept by
// every job after its own end marker.
#include "harness.h"
#include "lib/footer_bytes.h"
#include "lib/json.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const std::string marker = "\x80";
const mtime in_time = kept_time({1234567890, 123456789});

header13 two_players()
{
    header13 h;
    h.players[1] = 1;
    return h;
}

// A note a user appends, a PWAD footer with the note after it (read as a
// PWAD, as the engines read it), and bytes of no kind at all.
const std::string note = "recorded on a Tuesday\n";
const std::string pwad_and_note = testlib::dsda_footer + note;
const std::string junk("\x80\x01\x80\x80\x00\xff", 6);
// More than the largest footer the program reads into memory.
const std::string long_junk = std::string(70000, '\x80') + "end";

// Tics of two players whose tic 11 holds Green's input, then 128 as
// Indigo's first byte.
const std::string head2 = bytes_of(two_players());
const std::string tics2 = tics(10, 8) + tics(1, 4, 5);

class end_marker : public temp_dir_test {
protected:
    void put_in(const std::string& bytes) { put("in.lmp", bytes, in_time); }
};

}  // namespace

// The listing counts the demo cut right after the first end marker, and
// lists the bytes after it by their count where they are no known footer.
TEST_F(end_marker, listing_counts_to_the_first_marker_and_counts_the_footer_of_no_known_kind)
{
    struct row {
        const char* what;
        std::string file;
        std::string report;
    };
    const std::string ten = report13("in.lmp", "Single", "Green", "10", "00:00:01");
    const row rows[] = {
        {"player 2's first byte", head2 + tics2 + marker + note,
         report13("in.lmp", "Cooperative", "Green, Indigo", "10.50 <- file missing 4 byte(s).", "00:00:01") +
             "Footer        : 22 bytes\n"},
        {"bytes of 128 after the marker", demo(header13{}, 10) + junk, ten + "Footer        : 6 bytes\n"},
        {"a long footer", demo(header13{}, 10) + long_junk, ten + "Footer        : 70003 bytes\n"},
        {"the marker as the last byte", demo(header13{}, 10), ten},
        {"no marker where an input starts", bytes_of(header13{}) + tics(10, 4) + "\1\x80",
         report13("in.lmp", "Single", "Green", "10.25 <- file missing 3 byte(s).", "00:00:01")},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        put_in(r.file);
        const run_result text = tavorin({"in.lmp"});
        EXPECT_EQ(text.code, 0) << ran(text);
        EXPECT_EQ(text.out, r.report);

        // JSON: the same counts; a footer of no known kind names nothing.
        const run_result json = tavorin({"--json", "in.lmp"});
        ASSERT_EQ(json.code, 0) << ran(json);
        const json_value o = parse_json(json.out);
        const std::size_t at = r.report.find("Footer        : ");
        if (at == std::string::npos) {
            EXPECT_TRUE(o["footer"].is_null());
            continue;
        }
        const json_value& f = o["footer"];
        EXPECT_EQ(f["bytes"].text + " bytes\n", r.report.substr(at + 16));
        for (const char* key : {"source_port", "command_line", "features", "iwad", "files"})
            EXPECT_TRUE(f[key].is_null()) << key;
    }
    put_in(head2 + tics2 + marker + note);
    const json_value o = parse_json(tavorin({"--json", "in.lmp"}).out);
    EXPECT_EQ(o["tics"].text, "10.50");
    EXPECT_EQ(o["missing"].text, "4");
}

// Every job works on the demo up to its first end marker and writes the
// bytes after it unchanged after its own end marker.
TEST_F(end_marker, every_job_keeps_the_footer_of_no_known_kind)
{
    const std::string head = bytes_of(header13{});
    const std::string t = tics(100, 4);
    const std::string head7 = bytes_of(header7{});
    const std::string new_head("\x6d\x02\x01\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00", 13);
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
    for (const std::string& f : {pwad_and_note, junk, long_junk}) {
        const std::string in = head + t + marker + f;
        rows.push_back({"-cut 10 20", in, {"-cut", "10", "20"}, line("00:00:01 to 00:00:01", cut_done),
                        head + t.substr(0, 36) + t.substr(80) + marker + f});
        rows.push_back({"-chop 30", in, {"-chop", "30"}, line("00:00:02 to 00:00:03", done),
                        head + t.substr(0, 280) + marker + f});
        rows.push_back({"-wait 35", in, {"-wait", "35"}, line("adding 00:00:01", done),
                        head + t + zeros(140) + marker + f});
        rows.push_back({"-convert", head7 + t + marker + f, {"-convert"}, converting("in.lmp", "out.lmp", 9) + convert_done,
                        new_head + t + marker + f});
    }
    // The tic that the marker cuts short is completed first.
    const std::string in2 = head2 + tics2 + marker + note;
    rows.push_back({"-wait 1, marker as player 2's first byte", in2, {"-wait", "1"}, line("adding 00:00:01", done),
                    head2 + tics2 + zeros(4) + marker + note});
    rows.push_back({"-wait 3, marker as player 2's first byte", in2, {"-wait", "3"}, line("adding 00:00:01", done),
                    head2 + tics2 + zeros(4 + 16) + marker + note});
    rows.push_back({"-chop 0.5, marker as player 2's first byte", in2, {"-chop", "0.5"},
                    line("00:00:01 to 00:00:01", done), head2 + tics2.substr(0, 80) + marker + note});
    rows.push_back({"-cut 1 10, marker as player 2's first byte", in2, {"-cut", "1", "10"},
                    line("00:00:01 to 00:00:01", cut_done), head2 + tics2.substr(80) + marker + note});

    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.what) + ", footer of " + std::to_string(r.in.size()) + " bytes in all");
        put_in(r.in);
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"in.lmp", "out.lmp"});
        const run_result res = tavorin(args);
        EXPECT_EQ(res.code, 0) << ran(res);
        EXPECT_EQ(res.out, r.line);
        EXPECT_EQ(res.err, "");
        expect_file("out.lmp", r.out, in_time);
        expect_file("in.lmp", r.in, in_time);
        std::remove(path("out.lmp").c_str());
    }
}

// After a DSDA extension the records end at the record the stored offset
// names; whatever follows the marker there is the footer, kept by the jobs.
TEST_F(end_marker, dsda_jobs_keep_the_footer_of_no_known_kind)
{
    header_boom h = mbf21_header();
    h.players = {1, 1, 0, 0};
    const std::string inner = bytes_of(h);
    const std::vector<int> actions = {0, 0x02, 0x04, 0x20, 0x26, 0x01};
    std::vector<std::string> records;
    for (int r = 0; r < 30; r++)
        records.push_back(dsda_records(1, 2, 5, actions, r + 1));
    auto joined = [&records](int from, int to) {
        std::string s;
        for (int r = from; r < to; r++)
            s += records[static_cast<std::size_t>(r)];
        return s;
    };
    for (const std::string& f : {note, junk, long_junk}) {
        SCOPED_TRACE(f.size());
        const std::string in = dsda_demo(2, inner, joined(0, 30), 30, f);
        put_in(in);
        const run_result list = tavorin({"in.lmp"});
        EXPECT_EQ(list.code, 0) << ran(list);
        EXPECT_NE(list.out.find("Game Tics     : 30\n"), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("Footer        : " + std::to_string(f.size()) + " bytes\n"), std::string::npos);

        struct row {
            std::vector<std::string> args;
            std::string out;
        };
        const row rows[] = {
            {{"-cut", "10", "20"}, dsda_demo(2, inner, joined(0, 9) + joined(20, 30), 19, f)},
            {{"-chop", "5"}, dsda_demo(2, inner, joined(0, 25), 25, f)},
            {{"-wait", "2"}, dsda_demo(2, inner, joined(0, 30) + dsda_idle(2, 5) + dsda_idle(2, 5), 32, f)},
        };
        for (const row& r : rows) {
            SCOPED_TRACE(r.args[0]);
            std::vector<std::string> args = r.args;
            args.insert(args.end(), {"in.lmp", "out.lmp"});
            const run_result res = tavorin(args);
            EXPECT_EQ(res.code, 0) << ran(res);
            expect_file("out.lmp", r.out, in_time);
            expect_file("in.lmp", in, in_time);
            std::remove(path("out.lmp").c_str());
        }
    }
}

// A DSDA demo whose records turn out invalid only far into the file, past
// what a job has copied by then: the job removes its temporary, says the
// refusal alone with exit code 2, and Out and In are as they were. A tic
// count the demo would refuse waits for the same verdict, which comes
// first.
TEST_F(end_marker, a_dsda_job_that_finds_the_records_invalid_leaves_out_and_in_as_they_were)
{
    header_boom h = mbf21_header();
    h.players = {1, 1, 0, 0};
    const std::string inner = bytes_of(h);
    const int count = 2000001;  // 24 MB of records, more than a copy takes at once
    const std::string first_half = dsda_records(count / 2, 2, 5, {0, 0, 0, 0x02, 0, 0});
    const std::string records = first_half + dsda_records(count - count / 2 - 1, 2, 5, {0, 0x04}) +
                                dsda_input(5, 0, 1) + dsda_input(5, 0, 2);
    struct row {
        const char* what;
        std::string in;
    };
    // The last action (of Indigo, whose action there asks for nothing) asks
    // for two bytes more than stand before the marker.
    std::string extra_bytes = records;
    ASSERT_EQ(extra_bytes.back(), '\0');
    extra_bytes.back() = '\x20';
    std::string early_marker = records;
    early_marker[first_half.size()] = '\x80';
    const row rows[] = {
        {"count one more", dsda_demo(2, inner, records, count, "", 0, 1)},
        {"the last record longer than its place", dsda_demo(2, inner, extra_bytes, count)},
        {"a record that starts with 128 halfway", dsda_demo(2, inner, early_marker, count)},
    };
    const std::string old_out = "the Out that was there";
    const mtime out_time = kept_time({1000000000, 0});
    for (const row& r : rows) {
        for (const std::vector<std::string>& job :
             {std::vector<std::string>{"-cut", "10", "20"}, {"-chop", "1"}, {"-wait", "1"}, {"-chop", "9999999"}}) {
            SCOPED_TRACE(std::string(r.what) + ", " + job[0] + " " + job[1]);
            put_in(r.in);
            put("out.lmp", old_out, out_time);
            std::vector<std::string> args = job;
            args.insert(args.end(), {"in.lmp", "out.lmp"});
            const run_result res = tavorin(args);
            EXPECT_EQ(res.code, 2) << ran(res);
            EXPECT_EQ(res.out, "Invalid DSDA header, offset 8.\n");
            EXPECT_EQ(res.err, "");
            expect_file("out.lmp", old_out, out_time);
            expect_file("in.lmp", r.in, in_time);
            EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp"}));
        }
    }
}

// A job on a large demo looks for its end marker in the tail first and
// searches the records before it beside the copy: an end marker far before
// the tail still ends the tics there, for every job.
TEST_F(end_marker, every_job_on_a_large_demo_ends_its_tics_at_the_first_marker)
{
    const std::string head = bytes_of(header13{});
    const std::string head7 = bytes_of(header7{});
    const std::string new_head("\x6d\x02\x01\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00", 13);
    const int count = 9 << 20;  // 36 MiB of tics
    const std::string t = tics(count, 4);
    // The marker of tic 1001, and the one at the end before a footer.
    std::string early = t;
    early[4 * 1000] = '\x80';
    const std::string after_early = early.substr(4 * 1000 + 1) + marker + testlib::woof_footer;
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
    const row rows[] = {
        {"-cut 10 20", head + early + marker + testlib::woof_footer, {"-cut", "10", "20"},
         line("00:00:01 to 00:00:01", cut_done), head + early.substr(0, 36) + early.substr(80, 4 * 980) + marker + after_early},
        {"-chop 1", head + early + marker + testlib::woof_footer, {"-chop", "1"}, line("00:00:29 to 00:00:29", done),
         head + early.substr(0, 4 * 999) + marker + after_early},
        {"-wait 1", head + early + marker + testlib::woof_footer, {"-wait", "1"}, line("adding 00:00:01", done),
         head + early.substr(0, 4 * 1000) + zeros(4) + marker + after_early},
        {"-convert", head7 + early + marker + testlib::woof_footer, {"-convert"},
         converting("in.lmp", "out.lmp", 9) + convert_done, new_head + early.substr(0, 4 * 1000) + marker + after_early},
        {"-chop 1, no early marker", head + t + marker + testlib::woof_footer, {"-chop", "1"},
         line("74:53:31 to 74:53:31", done), head + t.substr(0, 4 * (count - 1)) + marker + testlib::woof_footer},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        put_in(r.in);
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"in.lmp", "out.lmp"});
        const run_result res = tavorin(args);
        EXPECT_EQ(res.code, 0) << ran(res);
        EXPECT_EQ(res.out, r.line);
        expect_file("out.lmp", r.out, in_time);
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp"}));
        std::remove(path("out.lmp").c_str());
    }
    // A tic count the early marker refuses.
    put_in(head + early + marker);
    const run_result res = tavorin({"-chop", "1001", "in.lmp", "out.lmp"});
    EXPECT_EQ(res.code, 3) << ran(res);
    EXPECT_EQ(res.out, "Tics cannot be greater than 1000.00.\n");
    EXPECT_FALSE(file_exists(path("out.lmp")));
}
