// End-to-end tests of demos with the DSDA extension (byte 0 = 255, its
// signature and version 1, 2 or 3): the demo header after it is read at
// its own offsets, the tic records of varying length are walked to the
// stored end marker and counted, the jobs take whole records and rewrite
// the stored offset and count, and any other 255 file stays invalid.
#include "harness.h"
#include "lib/footer_bytes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const mtime in_time = kept_time({1234567890, 123456789});
const std::string to = std::string(" ") + guillemet + " ";

// Every action bit and the combinations that call for extra bytes.
const std::vector<int> actions = {0, 0x02, 0x04, 0x20, 0x26, 0x01, 0x08, 0x10, 0x40, 0x80, 0x06, 0x22};

// The records one by one: record r holds, for each of players, the input,
// the action actions[(r * players + p) % size] and its extra bytes.
std::vector<std::string> records_of(int count, int players, int input, int seed = 1)
{
    std::vector<std::string> records;
    for (int r = 0; r < count; r++) {
        std::string record;
        for (int p = 0; p < players; p++)
            record += dsda_input(input, actions[static_cast<std::size_t>(r * players + p) % actions.size()],
                                 seed + r * 5 + p);
        records.push_back(record);
    }
    return records;
}

std::string joined_records(const std::vector<std::string>& records, std::size_t first = 0,
                           std::size_t end = std::string::npos)
{
    std::string s;
    for (std::size_t i = first; i < records.size() && i < end; i++)
        s += records[i];
    return s;
}

header_boom with_players(header_boom h, std::array<int, 4> players, int viewer = 0)
{
    h.players = players;
    h.viewer = viewer;
    return h;
}

// The extension of version v that stores the end marker at offset and the
// count, with a flags byte and a UDMF byte where v has them.
std::string extension(int v, long long offset, long long count, int flags = 0, int udmf = 0)
{
    dsda_extension e;
    e.version = v;
    e.end_offset = offset;
    e.count = count;
    e.flags = flags;
    e.udmf = udmf;
    return bytes_of(e);
}

std::string rejected(const std::string& messages, const std::string& name)
{
    return messages + "Not a valid LMP file - \"" + name + "\"\n";
}

const std::string invalid_dsda = "Invalid DSDA header, offset 8.\n";

class dsda : public temp_dir_test {
protected:
    void expect_listing(const std::vector<std::string>& args, const std::string& out)
    {
        run_result r = tavorin(args);
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 0);
    }

    void put_in(const std::string& bytes, const std::string& name = "in.lmp") { put(name, bytes, in_time); }

    void expect_written(const std::string& name, const std::string& bytes)
    {
        SCOPED_TRACE(name + " written");
        ASSERT_TRUE(file_exists(path(name)));
        EXPECT_EQ(get_mtime(path(name)), in_time);
        EXPECT_EQ(get_atime(path(name)), in_time) << "access time";
        EXPECT_TRUE(same_bytes(read_file(path(name)), bytes));
    }

    void expect_same(const std::string& name, const std::string& bytes)
    {
        SCOPED_TRACE(name + " unchanged");
        EXPECT_EQ(get_mtime(path(name)), in_time);
        EXPECT_TRUE(same_bytes(read_file(path(name)), bytes));
    }
};

// The report of header_boom's and header13's default fields (skill byte 2,
// episode 1, map 1, Green alone) but the version line, through Duration.
std::string report(const std::string& name, const std::string& version, const std::string& tics,
                   const std::string& duration, const std::string& recorded = "Green",
                   const std::string& active = "Green", const std::string& mode = "Single")
{
    return "LMP file      : " + name + "\n"
           "LMP Version   : " + version + "\n"
           "Skill Level   : 3, Hurt me plenty\n"
           "Episode       : 1, Hell on Earth / Knee-Deep in the Dead\n"
           "Map           : 1, Entryway / Hangar\n"
           "Play Mode     : " + mode + "\n"
           "-respawn      : No\n"
           "-fast         : No\n"
           "-nomonsters   : No\n"
           "Recorded by   : " + recorded + "\n"
           "Active Player : " + active + "\n"
           "Game Tics     : " + tics + "\n"
           "Duration      : " + duration + "\n";
}

const std::string pwad_lines =
    "Footer        : 190 bytes\n"
    "Source port   : dsda-doom 0.25.6\n"
    "Command line  : -iwad \"freedoom2.wad\" -complevel 2\n"
    "Features      : Tachyeres pteneres\n";
const std::string text_lines =
    "Footer        : 70 bytes\n"
    "Source port   : Woof 10.5.1\n"
    "Command line  : -iwad \"freedoom2.wad\" -complevel vanilla -gameversion 1.9\n";

struct listed {
    const char* what;
    std::string file;
    std::string report;   // the whole listing of it as x.lmp
};

// Versions 1 to 3 with the headers of both tables inside, one to four
// players, every action bit, an input that starts with byte 128 inside a
// record, footers, and bytes after the end marker that are no footer of a
// known kind.
std::vector<listed> listed_demos()
{
    const header_boom mbf21 = mbf21_header();
    const header_boom boom = with_players(boom_header(202), {1, 0, 1, 1}, 2);
    const header_boom mbf21_23 = with_players(mbf21_header(23), {1, 1, 1, 1}, 3);
    header13 v19;
    v19.players = {0, 1, 0, 0};
    v19.viewer = 1;
    // Player 2's input in the first record starts with 128, which is no end
    // marker: only a record that starts with one ends these tics. (The
    // first record itself starting with 128 would end them there.)
    const std::string first128 = dsda_input(5, 0, 3) + dsda_input(5, 0x26, 4, true) + dsda_input(5, 0, 5) +
                                 dsda_input(5, 0x20, 6);
    const std::string r4 = first128 + dsda_records(34, 4, 5, actions);
    const std::string one = dsda_records(20, 1, 5, actions);
    return {
        {"v 2, MBF21, text footer",
         dsda_demo(2, bytes_of(mbf21), dsda_records(40, 1, 5, actions), 40, testlib::woof_footer),
         report("x.lmp", "MBF21", "40", "00:00:02") + "-complevel    : 21\n-longtics     : Yes\nDSDA format   : 2\n" +
             text_lines},
        {"v 1, Boom 2.02, three players",
         dsda_demo(1, bytes_of(boom), dsda_records(70, 3, 4, actions), 70),
         report("x.lmp", "Boom 2.02", "70", "00:00:02", "Brown", "Green, Brown, Red", "Cooperative") +
             "-complevel    : 9\nDSDA format   : 1\n"},
        {"v 3, MBF21 of 23 options, four players, PWAD footer", dsda_demo(3, bytes_of(mbf21_23), r4, 35,
                                                                          testlib::dsda_footer),
         report("x.lmp", "MBF21", "35", "00:00:01", "Red", "Green, Indigo, Brown, Red", "Cooperative") +
             "-complevel    : 21\n-longtics     : Yes\nDSDA format   : 3\n" + pwad_lines},
        {"v 2, the 13-byte header of 1.9", dsda_demo(2, bytes_of(v19), dsda_records(36, 1, 4, actions), 36),
         report("x.lmp", "1.9", "36", "00:00:02", "Indigo", "Indigo") + "DSDA format   : 2\n"},
        // Every byte after the end marker is the footer, of whatever kind.
        {"bytes after the marker that are no footer", dsda_demo(2, bytes_of(mbf21), one, 20, "junk\n"),
         report("x.lmp", "MBF21", "20", "00:00:01") + "-complevel    : 21\n-longtics     : Yes\nDSDA format   : 2\n" +
             "Footer        : 5 bytes\n"},
        {"a footer cut short", dsda_demo(2, bytes_of(mbf21), one, 20, testlib::dsda_footer.substr(0, 189)),
         report("x.lmp", "MBF21", "20", "00:00:01") + "-complevel    : 21\n-longtics     : Yes\nDSDA format   : 2\n" +
             "Footer        : 189 bytes\n"},
        {"v 2, LxDoom, no records", dsda_demo(2, bytes_of(lxdoom_header()), "", 0),
         report("x.lmp", "LxDoom", "0", "00:00:00") + "-complevel    : 10\nDSDA format   : 2\n"},
        {"v 1, PrBoom 2.5", dsda_demo(1, bytes_of(mbf_header(214)), dsda_records(3, 1, 5, {0x20}), 3),
         report("x.lmp", "PrBoom 2.5", "3", "00:00:01") + "-complevel    : 17\n-longtics     : Yes\nDSDA format   : 1\n"},
    };
}

TEST_F(dsda, listing_reports_the_inner_header_and_the_records_walked)
{
    for (const listed& d : listed_demos()) {
        SCOPED_TRACE(d.what);
        write_file(path("x.lmp"), d.file);
        expect_listing({"x.lmp"}, d.report);
    }
}

// Each fault of the extension's stored values or of what follows the
// records rejects the demo with one message.
TEST_F(dsda, rejections_of_the_stored_values)
{
    const std::string inner = bytes_of(with_players(mbf21_header(), {1, 1, 0, 0}));
    const std::vector<std::string> rs = records_of(20, 2, 5);
    const std::string records = joined_records(rs);
    const long long end = 17 + static_cast<long long>(inner.size() + records.size());
    // Records whose 11th starts with 128.
    std::vector<std::string> with128 = rs;
    with128[10] = dsda_input(5, 0, 9, true) + dsda_input(5, 0, 10);
    const long long at11 = 17 + static_cast<long long>(inner.size() + joined_records(rs, 0, 10).size());
    // The last action calls for two bytes more than the file holds.
    const std::string cut_short = records.substr(0, records.size() - 2);
    struct row {
        const char* what;
        std::string file;
    };
    const row rows[] = {
        {"offset inside the last record", dsda_demo(2, inner, records, 20, "", -1)},
        {"offset one past the end marker", dsda_demo(2, inner, records, 20, "", 1)},
        {"offset at an earlier record", dsda_demo(2, inner, records, 20, "", -static_cast<long long>(rs[19].size()))},
        {"offset past the file", dsda_demo(2, inner, records, 20, "", 1000)},
        {"offset 2^32 - 1", extension(2, 0xFFFFFFFFLL, 20) + inner + records + end_marker},
        {"offset 0", extension(2, 0, 20) + inner + records + end_marker},
        {"count one more", dsda_demo(2, inner, records, 20, "", 0, 1)},
        {"count one less", dsda_demo(2, inner, records, 20, "", 0, -1)},
        {"count 0", dsda_demo(2, inner, records, 20, "", 0, -20)},
        {"no end marker at the offset", extension(2, end, 20) + inner + records + '\x7f'},
        {"file ends at the offset", extension(2, end, 20) + inner + records},
        // A record that starts with 128 ends the records before the offset
        // stored. (An offset and a count that stop there are a demo of
        // ten records with a footer of no known kind.)
        {"an end marker in a record before the stored one",
         extension(2, end, 20) + inner + joined_records(with128) + end_marker},
        {"the last record's extra bytes missing", extension(2, end - 2, 20) + inner + cut_short + end_marker},
        {"version 1 with the offset of version 2", extension(1, end, 20) + inner + records + end_marker},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        write_file(path("bad.lmp"), c.file);
        expect_listing({"bad.lmp"}, rejected(invalid_dsda, "bad.lmp"));
    }
    write_file(path("x.lmp"), extension(2, at11, 10) + inner + joined_records(with128) + end_marker);
    const std::string footer_bytes = std::to_string(joined_records(with128).size() - joined_records(rs, 0, 10).size());
    expect_listing({"x.lmp"}, report("x.lmp", "MBF21", "10", "00:00:01", "Green", "Green, Indigo", "Cooperative") +
                                  "-complevel    : 21\n-longtics     : Yes\nDSDA format   : 2\nFooter        : " +
                                  footer_bytes + " bytes\n");
}

// A 255 file without the extension's signature, or with a version other
// than 1 to 3, keeps the version message.
TEST_F(dsda, other_255_files_keep_the_version_message)
{
    const std::string inner = bytes_of(mbf21_header());
    const std::string records = dsda_records(10, 1, 5, actions);
    const std::string good = dsda_demo(2, inner, records, 10);
    auto changed = [&good](std::size_t at, int value) {
        std::string s = good;
        s[at] = static_cast<char>(value);
        return s;
    };
    const std::string files[] = {
        changed(7, 0), changed(7, 4), changed(7, 255), changed(1, 0x1c), changed(2, 'd'), changed(6, 0xe5),
        std::string(1, '\xff') + mbf_signature + good.substr(7),
        std::string(1, '\xff') + std::string(30, '\0'),
    };
    for (const std::string& f : files) {
        SCOPED_TRACE(first_difference(f, good));
        write_file(path("v.lmp"), f);
        expect_listing({"v.lmp"}, rejected("Invalid LMP version number, offset 0 - \"255\"\n", "v.lmp"));
    }
}

// The inner header is checked first, before the records; its messages
// name the offsets of its own layout, counted from the header's start.
TEST_F(dsda, inner_header_checked_before_the_records)
{
    header_boom h = mbf21_header();
    h.skill = 5;
    write_file(path("bad.lmp"), dsda_demo(2, bytes_of(h), dsda_records(10, 1, 5, actions), 10, "", 0, 1));
    expect_listing({"bad.lmp"}, rejected("Invalid skill level, offset 7 - \"5\"\n", "bad.lmp"));
    header_boom nobody = with_players(boom_header(202), {0, 0, 0, 0});
    write_file(path("bad.lmp"), dsda_demo(1, bytes_of(nobody), "", 0, "junk"));
    expect_listing({"bad.lmp"}, rejected("No active player found! Offset 77, 78, 79, 80.\n", "bad.lmp"));
}

// A short file needs the extension and the inner header; when it ends
// before the inner byte 0 that header counts as 13 bytes, and an MBF21
// header too short for its option count as 90.
TEST_F(dsda, files_too_short_for_the_extension_and_header)
{
    auto head = [](int v, const std::string& inner, std::size_t size) {
        return (extension(v, 1000, 10) + inner).substr(0, size);
    };
    const std::string mbf21 = bytes_of(mbf21_header());
    struct row {
        std::string bytes;
        int needed;
    };
    const row rows[] = {
        {head(2, mbf21, 12), 13},
        {head(2, mbf21, 13), 30},
        {head(2, mbf21, 15), 30},
        {head(2, mbf21, 17), 30},
        {head(1, mbf21, 16), 29},
        {head(3, mbf21, 17), 31},
        {head(2, mbf21, 40), 107},
        {head(2, mbf21, 106), 107},
        {head(2, bytes_of(mbf21_header(23)), 100), 105},
        {head(2, bytes_of(boom_header(202)), 120), 126},
        {head(2, bytes_of(lxdoom_header()), 120), 125},
        {head(1, bytes_of(boom_header(200)), 200), 317},
        {head(2, bytes_of(header13{}), 25), 30},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes, needing " + std::to_string(c.needed));
        write_file(path("s.lmp"), c.bytes);
        expect_listing({"s.lmp"},
                       rejected("File must have at least " + std::to_string(c.needed) + " bytes - \"s.lmp\"\n", "s.lmp"));
    }
}

// The jobs take whole records; Out gets the extension with the offset and
// count of its own records (the flags and the UDMF byte kept), the inner
// header unchanged, the records chosen, idle records, the end marker and
// the footer.
TEST_F(dsda, jobs_take_whole_records_and_rewrite_the_extension)
{
    const std::array<std::array<int, 4>, 4> player_sets = {{{1, 0, 0, 0}, {0, 1, 0, 1}, {1, 1, 1, 0}, {1, 1, 1, 1}}};
    const std::string footers[] = {"", testlib::dsda_footer, testlib::woof_footer};
    const std::string in = "in.lmp", out = "out.lmp";
    struct inner_kind {
        header_boom h;
        int input;
    };
    const inner_kind inners[] = {{mbf21_header(), 5}, {boom_header(202), 4}, {lxdoom_header(), 4}};
    int k = 0;
    for (int v = 1; v <= 3; v++) {
        for (const inner_kind& ik : inners) {
            for (std::size_t n = 0; n < player_sets.size(); n++, k++) {
                const int players = static_cast<int>(n + 1);
                const std::string inner = bytes_of(with_players(ik.h, player_sets[n], player_sets[n][0] ? 0 : 1));
                const std::vector<std::string> rs = records_of(50, players, ik.input, k);
                const std::string& footer = footers[k % 3];
                const long long p = extension_size(v);
                auto demo_with = [&](const std::string& records, long long count) {
                    return extension(v, p + static_cast<long long>(inner.size() + records.size()), count, 1, 2) +
                           inner + records + end_marker + footer;
                };
                const std::string d = demo_with(joined_records(rs), 50);
                const std::string idle = dsda_idle(players, ik.input);
                std::string idle40;
                for (int i = 0; i < 40; i++)
                    idle40 += idle;
                struct job {
                    std::vector<std::string> args;
                    std::string line, out;
                };
                const job jobs[] = {
                    {{"-cut", "5", "8"}, progress(in, out, "00:00:01 to 00:00:01") + cut_done,
                     demo_with(joined_records(rs, 0, 4) + joined_records(rs, 8), 46)},
                    {{"-cut", "10.5", "12.5"}, progress(in, out, "00:00:01 to 00:00:01") + cut_done,
                     demo_with(joined_records(rs, 0, 10) + joined_records(rs, 12), 48)},
                    {{"-cut", "1", "50"}, progress(in, out, "00:00:01 to 00:00:02") + cut_done, demo_with("", 0)},
                    {{"-chop", "20"}, progress(in, out, "00:00:01 to 00:00:02") + done,
                     demo_with(joined_records(rs, 0, 30), 30)},
                    {{"-chop", "0.5"}, progress(in, out, "00:00:02 to 00:00:02") + done, d},
                    {{"-wait", "40"}, progress(in, out, "adding 00:00:02") + done,
                     demo_with(joined_records(rs) + idle40, 90)},
                    {{"-wait", "1.5"}, progress(in, out, "adding 00:00:01") + done,
                     demo_with(joined_records(rs) + idle + idle, 52)},
                };
                for (const job& j : jobs) {
                    SCOPED_TRACE("v " + std::to_string(v) + ", byte " + std::to_string(ik.h.version) + ", " +
                                 std::to_string(players) + " players, footer of " + std::to_string(footer.size()) +
                                 " bytes, " + joined(j.args));
                    put_in(d);
                    std::vector<std::string> args = j.args;
                    args.insert(args.end(), {in, out});
                    run_result r = tavorin(args);
                    EXPECT_EQ(r.code, 0) << ran(r);
                    EXPECT_EQ(r.out, j.line);
                    EXPECT_EQ(r.err, "");
                    expect_written(out, j.out);
                    expect_same(in, d);
                    std::remove(path(out).c_str());
                }
            }
        }
    }
}

// The tic arguments are checked against the records counted, the -wait
// limit counts every byte before the end marker and the footer, and a
// rejected demo stops a job with code 2.
TEST_F(dsda, job_checks)
{
    const std::string inner = bytes_of(with_players(mbf21_header(), {1, 1, 0, 0}));
    const std::string records = dsda_records(50, 2, 5, actions);
    const std::string d = dsda_demo(2, inner, records, 50, testlib::woof_footer);
    struct row {
        std::string in;
        std::vector<std::string> args;
        std::string message;
        int code;
    };
    // floor((2,147,483,646 - bytes before the end marker - footer) / idle record)
    const long long before = 17 + static_cast<long long>(inner.size() + records.size());
    const long long n = (2147483646LL - before - 70) / 12;
    const std::string bad = dsda_demo(2, inner, records, 50, testlib::woof_footer, 0, 1);
    const row rows[] = {
        {d, {"-chop", "51"}, "Tics cannot be greater than 50.00.\n", 3},
        {d, {"-cut", "1", "50.5"}, "End Tics cannot be greater than 50.00.\n", 3},
        {d, {"-wait", std::to_string(n + 1)}, "Tics cannot be greater than " + std::to_string(n) + ".00.\n", 3},
        {bad, {"-chop", "1"}, invalid_dsda, 2},
        {bad, {"-cut", "1", "2"}, invalid_dsda, 2},
        {bad, {"-wait", "1"}, invalid_dsda, 2},
        {d, {"-convert"}, "LMP is already the newer format - \"in.lmp\"\n", 3},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(joined(c.args));
        put_in(c.in);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"in.lmp", "out.lmp"});
        run_result r = tavorin(args, 1 << 20);
        EXPECT_EQ(r.code, c.code) << ran(r);
        EXPECT_EQ(r.out, c.message);
        EXPECT_FALSE(file_exists(path("out.lmp")));
        expect_same("in.lmp", c.in);
    }
    // n itself passes the check: the job starts, and the file-size limit ends it.
    put_in(d);
    run_result r = tavorin({"-wait", std::to_string(n), "in.lmp", "out.lmp"}, 4096);
    EXPECT_EQ(r.code, 3) << ran(r);
    EXPECT_EQ(r.out.rfind(progress("in.lmp", "out.lmp", "adding"), 0), 0u) << ran(r);
    EXPECT_EQ(r.err.rfind(write_error_start, 0), 0u) << ran(r);
    EXPECT_FALSE(file_exists(path("out.lmp")));
}

// -viewer writes the inner header's recording-player byte at P plus its
// offset and reads the headers alone (records the listing rejects do not
// stop it); -ver is refused with the inner version text.
TEST_F(dsda, in_place_edits)
{
    struct row {
        const char* what;
        std::string file;
        std::vector<std::string> options;
        std::string printed;
        int at, value;   // the byte written; at -1: nothing
    };
    const std::string two = bytes_of(with_players(mbf21_header(), {1, 1, 0, 0}));
    const std::string red = bytes_of(with_players(boom_header(202), {1, 0, 0, 1}));
    header13 v19;
    v19.players = {1, 0, 1, 0};
    const std::vector<row> rows = {
        {"v 2, MBF21", dsda_demo(2, two, dsda_records(20, 2, 5, actions), 20), {"-viewer", "2"},
         "Green" + to + "Indigo [done]\n", 17 + 11, 1},
        {"v 1, Boom 2.02", dsda_demo(1, red, dsda_records(20, 2, 4, actions), 20, testlib::dsda_footer), {"-viewer"},
         "Green" + to + "Red [done]\n", 16 + 12, 3},
        {"v 3, 1.9 inside", dsda_demo(3, bytes_of(v19), dsda_records(20, 2, 4, actions), 20), {"-viewer"},
         "Green" + to + "Brown [done]\n", 18 + 8, 2},
        {"v 2, stored count wrong", dsda_demo(2, two, dsda_records(20, 2, 5, actions), 20, "", 0, 5), {"-viewer"},
         "Green" + to + "Indigo [done]\n", 17 + 11, 1},
        {"v 2, MBF21, -ver", dsda_demo(2, two, dsda_records(20, 2, 5, actions), 20), {"-ver", "1.9", "-viewer", "2"},
         "Cannot change the version of a MBF21 demo.\n", -1, 0},
        {"v 1, Boom 2.02, -ver", dsda_demo(1, red, dsda_records(20, 2, 4, actions), 20), {"-ver", "1.6"},
         "Cannot change the version of a Boom 2.02 demo.\n", -1, 0},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        put_in(c.file, "demo.lmp");
        std::vector<std::string> args = c.options;
        args.push_back("demo.lmp");
        run_result r = tavorin(args);
        EXPECT_EQ(r.out, edit_line("demo.lmp", c.printed) + summary(c.at >= 0 ? 1 : 0, c.at >= 0 ? 0 : 1));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 0);
        if (c.at < 0) {
            expect_same("demo.lmp", c.file);
            continue;
        }
        std::string want = c.file;
        want[static_cast<std::size_t>(c.at)] = static_cast<char>(c.value);
        expect_written("demo.lmp", want);
    }
}

// A folder of DSDA demos, rejected ones among them, lists each as it lists
// alone.
TEST_F(dsda, a_folder_lists_each_as_alone)
{
    std::vector<std::string> names;
    int i = 0;
    for (const listed& d : listed_demos()) {
        names.push_back("d" + std::to_string(i++) + ".lmp");
        write_file(path(names.back()), d.file);
    }
    const std::string inner = bytes_of(mbf21_header());
    names.push_back("r1.lmp");
    write_file(path("r1.lmp"), dsda_demo(2, inner, dsda_records(9, 1, 5, actions), 9, "", 0, 1));
    names.push_back("r2.lmp");
    write_file(path("r2.lmp"), extension(2, 1000, 1).substr(0, 20));
    names.push_back("x.lmp");
    write_file(path("x.lmp"), demo(header13{}, 35));
    std::string expected;
    for (const std::string& name : names) {
        run_result alone = tavorin({name});
        ASSERT_EQ(alone.code, 0) << name;
        expected += (expected.empty() ? "" : "\n") + alone.out;
    }
    expect_listing({"*.lmp"}, expected);
}

}  // namespace
