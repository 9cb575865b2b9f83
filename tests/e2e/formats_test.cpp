// End-to-end tests of the demos of byte 0 = 111 and 200 and up: the 1.91
// long-tic layout and the Boom, MBF, LxDoom, PrBoom and MBF21 headers. Each
// is read at its own offsets, reported with its version text, its
// -complevel and its long tics, checked in order, edited in place at its
// recording-player byte, refused a version change, and cut, chopped and
// padded with its header copied whole and its own record size.
#include "harness.h"
#include "lib/footer_bytes.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <map>
#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// The whole second and the nanosecond part are both set, so a time carried over at second
// precision alone would fail the comparisons in expect_written and expect_same.
const mtime in_time = kept_time({1234567890, 123456789});

// The fields a test sets, whatever the layout holds them at.
struct fields {
    // Bytes as the header stores them: skill and viewer count from 0, episode and map from 1. A
    // skill of 4 is listed as "5, NIGHTMARE" and a viewer of 2 is Brown, the third player.
    int skill = 2, episode = 1, map = 1, mode = 0, viewer = 0;
    int respawn = 0, fast = 0, nomonsters = 0;
    // One presence byte per player, in the order Green, Indigo, Brown, Red. The player that viewer
    // names has to be present, or the header is rejected, so a test that clears the first byte
    // must move viewer as well.
    std::array<int, 4> players = {1, 0, 0, 0};
};

// One format: its LMP Version text, its header (header13 of version 111
// for 1.91), the bytes of one player's input, and the -complevel the
// report gives (-1: no such line).
struct format {
    const char* text;
    // Left at its defaults in the 1.91 row, where describe, header_of and viewer_at branch on v191
    // before they look at it.
    header_boom h;
    bool v191;
    // One player's share of a tic without -heretic. A whole record is this times the players
    // present, and a value of 5 also makes added_lines expect the -longtics line.
    int input;
    int complevel;
};

// Works on a copy, so it can wrap a header builder inside the table below. The flag changes the
// expected -complevel to 7 for each of the three Boom versions, but not the version text.
header_boom with_compatibility(header_boom h)
{
    h.compatibility = 1;
    return h;
}

// Tests pick rows by position: 0 is 1.91, 1 is Boom 2.00, 5 is Boom 2.02, 7 is MBF, 8 is LxDoom,
// 13 is PrBoom 2.5, and 14 to 16 are MBF21 with the default, 23 and 0 options. A row put anywhere
// but at the end shifts those numbers. The table is static, so references and pointers to its rows
// stay valid between calls.
const std::vector<format>& formats()
{
    static const std::vector<format> all = {
        {"1.91", {}, true, 5, -1},
        {"Boom 2.00", boom_header(200), false, 4, 8},
        {"Boom 2.00", with_compatibility(boom_header(200)), false, 4, 7},
        {"Boom 2.01", boom_header(201), false, 4, 8},
        {"Boom 2.01", with_compatibility(boom_header(201)), false, 4, 7},
        {"Boom 2.02", boom_header(202), false, 4, 9},
        {"Boom 2.02", with_compatibility(boom_header(202)), false, 4, 7},
        {"MBF", mbf_header(203), false, 4, 11},
        {"LxDoom", lxdoom_header(), false, 4, 10},
        {"PrBoom 2.1", mbf_header(210), false, 4, 13},
        {"PrBoom 2.2", mbf_header(211), false, 4, 14},
        {"PrBoom 2.3", mbf_header(212), false, 4, 15},
        {"PrBoom 2.4", mbf_header(213), false, 4, 16},
        {"PrBoom 2.5", mbf_header(214), false, 5, 17},
        {"MBF21", mbf21_header(), false, 5, 21},
        {"MBF21", mbf21_header(23), false, 5, 21},
        {"MBF21", mbf21_header(0), false, 5, 21},
    };
    return all;
}

// Names a row in failure traces. The version text alone would not do, since the Boom rows come in
// pairs and MBF21 has three rows with the same text.
std::string describe(const format& f)
{
    std::string s = f.text;
    if (f.v191)
        return s;
    // For MBF21 the option count sets the header's length and the place of its presence bytes, so
    // it is what tells these rows apart.
    if (f.h.kind == layout::mbf21)
        s += ", c = " + std::to_string(f.h.options);
    if (f.h.compatibility != 0)
        s += ", compatibility flag";
    return s;
}

// Builds the 13-byte header that 1.91 shares with 1.9; byte 0 is the one thing that marks it as
// the long-tic layout.
header13 header191(const fields& x)
{
    header13 h;
    h.version = 111;
    h.skill = x.skill;
    h.episode = x.episode;
    h.map = x.map;
    h.mode = x.mode;
    h.viewer = x.viewer;
    h.respawn = x.respawn;
    h.fast = x.fast;
    h.nomonsters = x.nomonsters;
    h.players = x.players;
    return h;
}

// Replaces just the fields common to the layouts. Version, signature, option count and
// compatibility flag stay as the table row has them, so one set of fields can be laid out in every
// format.
header_boom with_fields(header_boom h, const fields& x)
{
    h.skill = x.skill;
    h.episode = x.episode;
    h.map = x.map;
    h.mode = x.mode;
    h.viewer = x.viewer;
    h.respawn = x.respawn;
    h.fast = x.fast;
    h.nomonsters = x.nomonsters;
    h.players = x.players;
    return h;
}

// With no fields given the result is a valid single-player header: skill byte 2, episode 1, map 1,
// Green present and recording.
std::string header_of(const format& f, const fields& x = {})
{
    return f.v191 ? bytes_of(header191(x)) : bytes_of(with_fields(f.h, x));
}

// Offset of the byte that -viewer rewrites. For MBF21 it does not depend on the option count,
// because the recording player stands at 11 and the count only at 32.
int viewer_at(const format& f)
{
    return f.v191 ? 8 : viewer_offset(f.h);
}

int count_present(const fields& x)
{
    int n = 0;
    // Adds the result of the comparison, so a presence byte counts when it is exactly 1; any other
    // value adds nothing.
    for (int p : x.players)
        n += p == 1;
    return n;
}

// The lines after Duration that the format adds.
std::string added_lines(const format& f)
{
    // The order matters, as the output is compared as one text: -complevel first, then -longtics.
    // 1.91 gets the second line alone, Boom the first alone, PrBoom 2.5 and MBF21 both.
    std::string s;
    if (f.complevel >= 0)
        s += "-complevel    : " + std::to_string(f.complevel) + "\n";
    if (f.input == 5)
        s += "-longtics     : Yes\n";
    return s;
}

// What a listing prints for a file it turns down: the reason first, then the closing line with the
// file's name. Jobs print the reason alone, so they do not use this.
std::string rejected(const std::string& messages, const std::string& name)
{
    return messages + "Not a valid LMP file - \"" + name + "\"\n";
}

// Stands between the old and the new value in the lines an edit prints, as in Green, this, Indigo.
const std::string to = std::string(" ") + guillemet + " ";

// Runs the program on files in a temporary folder and checks three things about them afterwards:
// bytes, times and, for demos set up by put_edited, whether they were touched at all.
class formats_test : public temp_dir_test {
protected:
    // Serves rejected files too: a listing that turns a demo down still ends with code 0 and
    // writes its messages to standard output, with nothing on standard error.
    void expect_listing(const std::vector<std::string>& args, const std::string& out)
    {
        run_result r = tavorin(args);
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 0);
    }

    void put_in(const std::string& bytes, const std::string& name = "in.lmp") { put(name, bytes, in_time); }

    // A demo to edit in place: In's time, and its change time noted once
    // the clock has passed it, so that any later write shows.
    void put_edited(const std::string& bytes, const std::string& name)
    {
        put_in(bytes, name);
        // Has to come after the file is written and given its time, since setting a modification
        // time moves the change time on. A program cannot set the change time to a value of its
        // choice, so even a write that puts the old modification time back leaves a trace here.
        changed[name] = get_ctime(path(name));
        for (;;) {
            struct timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            // Compares seconds first and nanoseconds on a tie. Equal times keep the loop going,
            // because a write stamped with the very same time could not be told from no write.
            if (now.tv_sec > changed[name].sec || (now.tv_sec == changed[name].sec && now.tv_nsec > changed[name].nsec))
                break;
            // One millisecond between looks at the clock, so that the wait does not spin.
            struct timespec pause = {0, 1000000};
            nanosleep(&pause, nullptr);
        }
    }

    // Written (Out, or a demo edited in place): its bytes, In's time as
    // modification and access time.
    void expect_written(const std::string& name, const std::string& bytes)
    {
        SCOPED_TRACE(name + " written");
        // Ends this helper at once if there is no file, as the checks below would have nothing to
        // read. The calling test itself goes on.
        ASSERT_TRUE(file_exists(path(name)));
        EXPECT_EQ(get_mtime(path(name)), in_time);
        // Both times are taken before read_file below, since reading the file can move its access
        // time and spoil the comparison.
        EXPECT_EQ(get_atime(path(name)), in_time) << "access time";
        EXPECT_TRUE(same_bytes(read_file(path(name)), bytes));
    }

    // Read, perhaps, but its bytes and modification time as they were, and
    // for a demo put_edited not even stamped.
    void expect_same(const std::string& name, const std::string& bytes)
    {
        SCOPED_TRACE(name + " unchanged");
        EXPECT_EQ(get_mtime(path(name)), in_time);
        EXPECT_TRUE(same_bytes(read_file(path(name)), bytes));
        // Looks with count first, because changed[name] would insert an empty entry for a file
        // that put_in alone has set up. For such a file the change time is not checked.
        if (changed.count(name) != 0) {
            EXPECT_EQ(get_ctime(path(name)), changed[name]) << "the file was written or stamped";
        }
    }

    // Change times noted by put_edited, by file name. Writing a demo again under the same name
    // replaces its entry, so a loop can reuse one name.
    std::map<std::string, mtime> changed;
};

// Every layout reports the thirteen lines from its own offsets, its version
// text and its added lines. The fields differ from each other and from the
// filler bytes, so that a field read at another offset shows.
TEST_F(formats_test, listing_of_every_layout)
{
    // The three flags cover 0, 1 and 3: the report says Yes for 3 as well, so a flag counts as set
    // by being non-zero, not by being 1. The viewer, 2, is one of the three players present, as
    // the header check demands.
    fields x;
    x.skill = 4;
    x.episode = 2;
    x.map = 5;
    x.mode = 1;
    x.viewer = 2;
    x.respawn = 1;
    x.nomonsters = 3;
    x.players = {1, 0, 1, 1};
    for (const format& f : formats()) {
        SCOPED_TRACE(describe(f));
        // Three players make records of 12 or 15 bytes. 70 tics at 35 a second are exactly 2
        // seconds, so the same Duration holds for every layout only if each is divided by its own
        // record size.
        write_file(path("f.lmp"), demo_of(header_of(f, x), 3 * f.input, 70));
        expect_listing({"f.lmp"},
                       "LMP file      : f.lmp\n"
                       "LMP Version   : " + std::string(f.text) + "\n"
                       "Skill Level   : 5, NIGHTMARE\n"
                       "Episode       : 2, The Shores of Hell\n"
                       "Map           : 5, Command Center\n"
                       "Play Mode     : Original DeathMatch\n"
                       "-respawn      : Yes\n"
                       "-fast         : No\n"
                       "-nomonsters   : Yes\n"
                       "Recorded by   : Brown\n"
                       "Active Player : Green, Brown, Red\n"
                       "Game Tics     : 70\n"
                       "Duration      : 00:00:02\n" +
                           added_lines(f));
    }
}

// woof's default recording: MBF21 with 25 options, its text footer.
TEST_F(formats_test, listing_of_a_woof_recording)
{
    header_boom h = mbf21_header();
    h.skill = 3;
    // The first line is 12 bytes and the second 22, newlines included, which gives the 34 bytes of
    // the Footer line.
    const std::string footer = "Woof 10.5.1\n-iwad \"freedoom2.wad\"\n";
    // 109 tics at 35 a second are 3.11 seconds, and the report rounds up to 00:00:04. The footer
    // starts right after the demo, at a bound of 5-byte records.
    write_file(path("woof.lmp"), demo(h, 109, 5) + footer);
    expect_listing({"woof.lmp"},
                   "LMP file      : woof.lmp\n"
                   "LMP Version   : MBF21\n"
                   "Skill Level   : 4, Ultra-Violence\n"
                   "Episode       : 1, Hell on Earth / Knee-Deep in the Dead\n"
                   "Map           : 1, Entryway / Hangar\n"
                   "Play Mode     : Single\n"
                   "-respawn      : No\n"
                   "-fast         : No\n"
                   "-nomonsters   : No\n"
                   "Recorded by   : Green\n"
                   "Active Player : Green\n"
                   "Game Tics     : 109\n"
                   "Duration      : 00:00:04\n"
                   "-complevel    : 21\n"
                   "-longtics     : Yes\n"
                   "Footer        : 34 bytes\n"
                   "Source port   : Woof 10.5.1\n"
                   "Command line  : -iwad \"freedoom2.wad\"\n");
}

// Tics count with the layout's record size: a partial last record, Heretic
// inputs (two bytes more), and the footers found at those record bounds.
TEST_F(formats_test, game_tics_count_the_layouts_records)
{
    const format& v191 = formats()[0];
    const format& boom = formats()[5];
    const format& mbf21 = formats()[14];
    // Doubles the record: 10 bytes for 1.91 and MBF21 and 8 for Boom, or 14 and 12 with -heretic.
    fields two;
    two.players = {1, 1, 0, 0};
    struct row {
        const char* what;
        std::string file;
        std::vector<std::string> options;
        std::string tics_line, duration, after;
    };
    // Expected after the format's own added lines, for both layouts that are given this footer.
    const std::string pwad_lines =
        "Footer        : 190 bytes\n"
        "Source port   : dsda-doom 0.25.6\n"
        "Command line  : -iwad \"freedoom2.wad\" -complevel 2\n"
        "Features      : Tachyeres pteneres\n";
    // The count is (file size - header - 1) / record, the 1 being the end marker. 52 bytes of
    // 5-byte records are 10.40 tics, and 3 more bytes would make 11. For two players on 1.91, 201
    // bytes are 20.10 tics and 9 are missing. A bare MBF21 header gives -1 / 5 = -0.20 and lacks 6
    // bytes: one record and the marker.
    const row rows[] = {
        {"MBF21, 10.4 tics", header_of(mbf21) + tics(1, 52) + end_marker, {}, "10.40 <- file missing 3 byte(s).",
         "00:00:01", added_lines(mbf21)},
        {"1.91, two players, 20.1 tics", header_of(v191, two) + tics(1, 201) + end_marker, {},
         "20.10 <- file missing 9 byte(s).", "00:00:01", added_lines(v191)},
        {"MBF21 Heretic, two players", header_of(mbf21, two) + tics(12, 14) + end_marker, {"-heretic"}, "12",
         "00:00:01", added_lines(mbf21)},
        {"Boom Heretic, two players", header_of(boom, two) + tics(12, 12) + end_marker, {"-heretic"}, "12",
         "00:00:01", added_lines(boom)},
        {"MBF21 header only", header_of(mbf21), {}, "-0.20 <- file missing 6 byte(s).", "00:00:01",
         added_lines(mbf21)},
        {"MBF21 with a PWAD footer", demo_of(header_of(mbf21), 5, 40) + testlib::dsda_footer, {}, "40", "00:00:02",
         added_lines(mbf21) + pwad_lines},
        {"1.91 with a PWAD footer", demo_of(header_of(v191, two), 10, 40) + testlib::dsda_footer, {}, "40",
         "00:00:02", added_lines(v191) + pwad_lines},
        // A footer after 4-byte bounds only is no footer for 5-byte records:
        // 42 records of 4 bytes, the marker and 190 bytes are 71.6 records.
        {"footer off the MBF21 record bounds", demo_of(header_of(mbf21), 4, 42) + testlib::dsda_footer, {},
         "71.60 <- file missing 2 byte(s).", "00:00:03", added_lines(mbf21)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        write_file(path("t.lmp"), r.file);
        std::vector<std::string> args = r.options;
        args.push_back("t.lmp");
        run_result res = tavorin(args);
        EXPECT_EQ(res.code, 0);
        const std::vector<std::string> lines = lines_of(res.out);
        // A rejected file prints fewer lines, so this stops the test before lines[11] and
        // lines[12] would read past the end.
        ASSERT_GE(lines.size(), 13u) << res.out;
        EXPECT_EQ(lines[11], "Game Tics     : " + r.tics_line);
        EXPECT_EQ(lines[12], "Duration      : " + r.duration);
        // Takes everything behind the Duration line and compares it whole, so that an extra line,
        // such as a Footer line for a footer that should not be found, fails as surely as a
        // lacking one.
        EXPECT_EQ(res.out.substr(res.out.find('\n', res.out.find("Duration      : ")) + 1), r.after);
    }
}

// Episodes and maps beyond the name tables print their numbers alone.
TEST_F(formats_test, episode_and_map_numbers_without_names)
{
    struct row {
        int episode, map;
        const char* episode_line;   // nullptr: not checked
        const char* map_line;
    };
    // The map name depends on the episode. Map 10 has none in episodes 2 and 4, while episode 1
    // goes on to map 32, and there the episode line names Hell on Earth alone. Episode 9 and map
    // 99 are the highest values the header check lets through for these layouts.
    const row rows[] = {
        {5, 3, "Episode       : 5", "Map           : 3"},
        {9, 99, "Episode       : 9", "Map           : 99"},
        {6, 1, "Episode       : 6", "Map           : 1"},
        {2, 10, "Episode       : 2, The Shores of Hell", "Map           : 10"},
        {3, 99, "Episode       : 3, Inferno", "Map           : 99"},
        {4, 10, "Episode       : 4, Thy Flesh Consumed", "Map           : 10"},
        {4, 9, "Episode       : 4, Thy Flesh Consumed", "Map           : 9, Ep4Lv9"},
        {1, 32, "Episode       : 1, Hell on Earth", "Map           : 32, Grosse"},
        {1, 33, nullptr, "Map           : 33"},
        {1, 99, nullptr, "Map           : 99"},
    };
    // Boom 2.02 has its skill byte at offset 8, LxDoom and MBF21 at 7, so the names are looked up
    // from both positions. 1.91 is left out because it keeps the limits of 1.9, which reject
    // episode 5 and map 10 of episode 2.
    for (const format* f : {&formats()[5], &formats()[8], &formats()[14]}) {
        for (const row& c : rows) {
            SCOPED_TRACE(describe(*f) + " " + std::to_string(c.episode) + "/" + std::to_string(c.map));
            fields x;
            x.episode = c.episode;
            x.map = c.map;
            write_file(path("e.lmp"), demo_of(header_of(*f, x), f->input, 3));
            run_result r = tavorin({"e.lmp"});
            const std::vector<std::string> lines = lines_of(r.out);
            ASSERT_GE(lines.size(), 13u) << r.out;
            // Guards more than the comparison: building a string from a null pointer would be
            // undefined.
            if (c.episode_line != nullptr) {
                EXPECT_EQ(lines[3], c.episode_line);
            }
            EXPECT_EQ(lines[4], c.map_line);
        }
    }
}

// The checks of the new layouts in their order, each message at its
// layout's offsets; 1.91 is checked as 1.9 is.
TEST_F(formats_test, validation_messages)
{
    // The offsets in the messages can be worked out. MBF21 presence bytes start at 33 plus the
    // option count: 58 with 25 options, 56 with 23 (so Indigo is 57) and 33 with none. LxDoom's
    // offsets are one lower than those of Boom 2.02: 7 against 8 for the skill, 76 against 77 for
    // the first presence byte.
    struct row {
        std::string header;
        const char* message;
    };
    // Starts from a valid Boom 2.02 header and lets the row spoil it, so the fields named in the
    // row are the only ones wrong.
    auto boom = [](auto change) {
        header_boom h = boom_header(202);
        change(h);
        return bytes_of(h);
    };
    // Same idea for any layout. The header comes in by value, and a row that needs no change
    // passes an empty lambda.
    auto of = [](header_boom h, auto change) {
        change(h);
        return bytes_of(h);
    };
    auto v191 = [](auto change) {
        header13 h;
        h.version = 111;
        change(h);
        return bytes_of(h);
    };
    // Differs from a true MBF signature in its last byte alone, to show that all six bytes are
    // compared and not just the letters.
    const std::string mbf_off_by_one("\x1d" "MBF" "\xe6\x01", 6);
    // Rows with two faults fix the order of the checks, as the earlier one must be reported: skill
    // 255 before episode 0, episode 10 before map 0, mode 3 before viewer 4, viewer 4 before a
    // presence byte of 2. In the lower-case signature the literal is split after \x1d because b is
    // a hex digit and would be read into the escape.
    const row rows[] = {
        // The signature each version needs; 203 takes either.
        {of(boom_header(200), [&](header_boom& h) { h.signature = mbf_signature; }),
         "Invalid LMP signature! Offset 1 to 6.\n"},
        {of(boom_header(201), [&](header_boom& h) { h.signature = "\x1d" "boom" "\xe6"; }),
         "Invalid LMP signature! Offset 1 to 6.\n"},
        {boom([&](header_boom& h) { h.signature = mbf_signature; }), "Invalid LMP signature! Offset 1 to 6.\n"},
        {of(mbf_header(203), [&](header_boom& h) { h.signature = mbf_off_by_one; }),
         "Invalid LMP signature! Offset 1 to 6.\n"},
        {of(mbf_header(210), [&](header_boom& h) { h.signature = boom_signature; }),
         "Invalid LMP signature! Offset 1 to 6.\n"},
        {of(mbf_header(214), [&](header_boom& h) { h.signature = mbf_off_by_one; }),
         "Invalid LMP signature! Offset 1 to 6.\n"},
        {of(mbf21_header(), [&](header_boom& h) { h.signature = boom_signature; }),
         "Invalid LMP signature! Offset 1 to 6.\n"},
        // The signature comes before the fields, the option count before them too.
        {of(mbf21_header(), [&](header_boom& h) { h.signature[0] = 0; h.skill = 9; }),
         "Invalid LMP signature! Offset 1 to 6.\n"},
        {of(mbf21_header(26), [](header_boom&) {}), "Invalid MBF21 option count, offset 32 - \"26\"\n"},
        {of(mbf21_header(255), [](header_boom& h) { h.skill = 9; }),
         "Invalid MBF21 option count, offset 32 - \"255\"\n"},
        // The fields of a Boom header.
        {boom([](header_boom& h) { h.skill = 5; }), "Invalid skill level, offset 8 - \"5\"\n"},
        {boom([](header_boom& h) { h.skill = 255; h.episode = 0; }), "Invalid skill level, offset 8 - \"255\"\n"},
        {boom([](header_boom& h) { h.episode = 0; }), "Invalid episode, offset 9 - \"0\"\n"},
        {boom([](header_boom& h) { h.episode = 10; h.map = 0; }), "Invalid episode, offset 9 - \"10\"\n"},
        {boom([](header_boom& h) { h.map = 100; }), "Invalid map for episode 1, offset 10 - \"100\"\n"},
        {boom([](header_boom& h) { h.episode = 9; h.map = 0; }), "Invalid map for episode 9, offset 10 - \"0\"\n"},
        {boom([](header_boom& h) { h.mode = 3; h.viewer = 4; }), "Invalid play mode, offset 11 - \"3\"\n"},
        {boom([](header_boom& h) { h.viewer = 4; h.players = {2, 0, 0, 0}; }),
         "Invalid recording player, offset 12 - \"4\"\n"},
        {boom([](header_boom& h) { h.players = {1, 2, 0, 0}; }),
         "Invalid Indigo player indicator, offset 78 - \"2\"\n"},
        {boom([](header_boom& h) { h.players = {1, 0, 0, 128}; }),
         "Invalid Red player indicator, offset 80 - \"128\"\n"},
        {boom([](header_boom& h) { h.players = {0, 0, 0, 0}; }), "No active player found! Offset 77, 78, 79, 80.\n"},
        {boom([](header_boom& h) { h.viewer = 1; }), "Recording player not active, offset 12 - \"1\"\n"},
        // The other layouts' offsets.
        {of(boom_header(200), [](header_boom& h) { h.players = {0, 0, 3, 0}; }),
         "Invalid Brown player indicator, offset 271 - \"3\"\n"},
        {of(boom_header(200), [](header_boom& h) { h.players = {0, 0, 0, 0}; }),
         "No active player found! Offset 269, 270, 271, 272.\n"},
        {of(mbf_header(213), [](header_boom& h) { h.viewer = 3; }), "Recording player not active, offset 12 - \"3\"\n"},
        {of(lxdoom_header(), [](header_boom& h) { h.skill = 5; }), "Invalid skill level, offset 7 - \"5\"\n"},
        {of(lxdoom_header(), [](header_boom& h) { h.map = 100; }), "Invalid map for episode 1, offset 9 - \"100\"\n"},
        {of(lxdoom_header(), [](header_boom& h) { h.players = {0, 0, 0, 0}; }),
         "No active player found! Offset 76, 77, 78, 79.\n"},
        {of(lxdoom_header(), [](header_boom& h) { h.viewer = 2; }), "Recording player not active, offset 11 - \"2\"\n"},
        {of(mbf21_header(), [](header_boom& h) { h.episode = 0; }), "Invalid episode, offset 8 - \"0\"\n"},
        {of(mbf21_header(), [](header_boom& h) { h.mode = 7; }), "Invalid play mode, offset 10 - \"7\"\n"},
        {of(mbf21_header(), [](header_boom& h) { h.viewer = 5; }), "Invalid recording player, offset 11 - \"5\"\n"},
        {of(mbf21_header(), [](header_boom& h) { h.players = {0, 0, 0, 0}; }),
         "No active player found! Offset 58, 59, 60, 61.\n"},
        {of(mbf21_header(), [](header_boom& h) { h.viewer = 1; }), "Recording player not active, offset 11 - \"1\"\n"},
        {of(mbf21_header(23), [](header_boom& h) { h.players = {1, 9, 0, 0}; }),
         "Invalid Indigo player indicator, offset 57 - \"9\"\n"},
        {of(mbf21_header(0), [](header_boom& h) { h.players = {0, 0, 0, 0}; }),
         "No active player found! Offset 33, 34, 35, 36.\n"},
        // 1.91 as 1.9.
        {v191([](header13& h) { h.skill = 5; }), "Invalid skill level, offset 1 - \"5\"\n"},
        {v191([](header13& h) { h.episode = 5; }), "Invalid episode, offset 2 - \"5\"\n"},
        {v191([](header13& h) { h.episode = 2; h.map = 10; }), "Invalid map for episode 2, offset 3 - \"10\"\n"},
        {v191([](header13& h) { h.viewer = 1; }), "Recording player not active, offset 8 - \"1\"\n"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.message);
        // The 200 bytes of tics keep the file longer than its header, so the size message cannot
        // come first. Their 4-byte records need not suit the layout, since the header is turned
        // down before any tic is counted.
        write_file(path("bad.lmp"), c.header + tics(50, 4) + end_marker);
        expect_listing({"bad.lmp"}, rejected(c.message, "bad.lmp"));
    }
}

// The first bytes that no layout takes keep the version message, whatever
// follows them: here a whole MBF header.
TEST_F(formats_test, first_bytes_of_no_layout_stay_invalid)
{
    // Fills the gaps around the versions that have a layout: 204 to 209 lie between MBF and PrBoom
    // 2.1, 215 to 220 between PrBoom 2.5 and MBF21. A newly supported version has to be taken out
    // of these ranges.
    std::vector<int> invalid = {5, 103, 110};
    for (int b = 204; b <= 209; b++)
        invalid.push_back(b);
    for (int b = 215; b <= 220; b++)
        invalid.push_back(b);
    for (int b = 222; b <= 255; b++)
        invalid.push_back(b);
    for (int b : invalid) {
        SCOPED_TRACE(b);
        // The rest of the header is valid, which leaves byte 0 as the one possible reason for the
        // rejection.
        header_boom h = mbf_header(b);
        write_file(path("v.lmp"), demo(h, 60, 4));
        expect_listing({"v.lmp"},
                       rejected("Invalid LMP version number, offset 0 - \"" + std::to_string(b) + "\"\n", "v.lmp"));
    }
}

// A file shorter than its layout's header names that size; below 13 bytes
// the 13-byte message stands, and an MBF21 file too short to hold its
// option count counts as 90 bytes.
TEST_F(formats_test, files_too_short_for_their_layout)
{
    struct row {
        std::string bytes;
        int needed;
    };
    const std::string boom = bytes_of(boom_header(202));
    // An MBF21 header takes 65 bytes plus its options: 90 with 25, 88 with 23, 65 with none. The
    // count sits at offset 32, so a file of 33 bytes just holds it and one of 32 does not. Boom
    // 2.00 needs 301 bytes, which is why 109 bytes, a whole header for 2.02, are too few for it.
    const row rows[] = {
        {boom.substr(0, 12), 13},
        {boom.substr(0, 13), 109},
        {boom.substr(0, 108), 109},
        {bytes_of(boom_header(200)).substr(0, 300), 301},
        {bytes_of(boom_header(200)).substr(0, 109), 301},
        {bytes_of(mbf_header(203)).substr(0, 108), 109},
        {bytes_of(lxdoom_header()).substr(0, 107), 108},
        {bytes_of(mbf_header(214)).substr(0, 50), 109},
        {bytes_of(mbf21_header()).substr(0, 89), 90},
        {bytes_of(mbf21_header()).substr(0, 33), 90},
        {bytes_of(mbf21_header()).substr(0, 32), 90},
        {bytes_of(mbf21_header()).substr(0, 13), 90},
        {bytes_of(mbf21_header(23)).substr(0, 87), 88},
        {bytes_of(mbf21_header(0)).substr(0, 64), 65},
        {bytes_of(mbf21_header()).substr(0, 12), 13},
        {bytes({111, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0}), 13},
    };
    for (const row& c : rows) {
        // char may be signed, and without the mask a first byte of 202 would be shown as -54.
        SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes, byte 0 " + std::to_string(c.bytes[0] & 0xFF));
        // The mixed-case name shows that the two lines differ: the size message gives the name as
        // typed, the closing line gives it in lower case.
        write_file(path("Short.LMP"), c.bytes);
        expect_listing({"Short.LMP"},
                       rejected("File must have at least " + std::to_string(c.needed) + " bytes - \"Short.LMP\"\n",
                                "short.lmp"));
    }
    // A header with nothing after it is whole: 203 with the Boom signature
    // is LxDoom's 108 bytes.
    write_file(path("lx.lmp"), bytes_of(lxdoom_header()));
    // at() throws when the program prints fewer than two lines, where [] would read past the end
    // of the vector.
    EXPECT_EQ(lines_of(tavorin({"lx.lmp"}).out).at(1), "LMP Version   : LxDoom");
}

// -viewer writes the layout's recording-player byte and cycles over the
// layout's presence bytes; the lines are those of 1.9 demos.
TEST_F(formats_test, viewer_writes_the_layouts_recording_player)
{
    // The -viewer argument counts players from 1, while viewer and written hold the header's byte,
    // which counts from 0: "-viewer 2" writes 1.
    struct row {
        const format* f;
        std::array<int, 4> players;
        int viewer;
        std::vector<std::string> options;
        std::string printed;
        int written;   // the new recording player, -1: nothing written
    };
    const std::vector<format>& all = formats();
    // Without a number, -viewer moves to the next player present: from Green with {1, 0, 0, 1} it
    // passes two absent players and lands on Red, and from Red with {1, 0, 1, 1} it wraps round to
    // Green. With one player present there is nowhere to go, so the line is just [done] and the
    // file stays as it was.
    const std::vector<row> rows = {
        {&all[5], {1, 1, 0, 0}, 0, {"-viewer", "2"}, "Green" + to + "Indigo [done]\n", 1},
        {&all[1], {1, 0, 0, 1}, 0, {"-viewer"}, "Green" + to + "Red [done]\n", 3},
        {&all[7], {0, 1, 1, 0}, 2, {"-viewer", "2"}, "Brown" + to + "Indigo [done]\n", 1},
        {&all[8], {0, 1, 1, 0}, 1, {"-viewer"}, "Indigo" + to + "Brown [done]\n", 2},
        {&all[8], {1, 0, 1, 1}, 3, {"-viewer", "1"}, "Red" + to + "Green [done]\n", 0},
        {&all[13], {1, 1, 1, 1}, 0, {"-viewer", "4"}, "Green" + to + "Red [done]\n", 3},
        {&all[14], {1, 0, 1, 1}, 3, {"-viewer"}, "Red" + to + "Green [done]\n", 0},
        {&all[14], {1, 1, 0, 0}, 0, {"-viewer", "3"}, "Viewpoint not active - 3 [done]\n", -1},
        {&all[14], {0, 0, 1, 0}, 2, {"-viewer"}, "[done]\n", -1},
        {&all[15], {1, 0, 1, 0}, 0, {"-viewer"}, "Green" + to + "Brown [done]\n", 2},
        {&all[0], {1, 1, 0, 0}, 1, {"-viewer", "1"}, "Indigo" + to + "Green [done]\n", 0},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(describe(*c.f) + " " + joined(c.options));
        fields x;
        x.players = c.players;
        x.viewer = c.viewer;
        // The record has to match the players present, or the demo would not hold 20 whole tics.
        const std::string original = demo_of(header_of(*c.f, x), c.f->input * count_present(x), 20);
        put_edited(original, "demo.lmp");
        std::vector<std::string> args = c.options;
        args.push_back("demo.lmp");
        run_result r = tavorin(args);
        // A run that finds nothing to change, or is asked for an absent player, still counts as
        // processed, hence the same summary for each row.
        EXPECT_EQ(r.out, edit_line("demo.lmp", c.printed) + summary(1, 0));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 0);
        std::string want = original;
        // For a row with written at -1 this puts a meaningless byte into want, but the branch
        // below then compares with original instead.
        want[static_cast<std::size_t>(viewer_at(*c.f))] = static_cast<char>(c.written);
        if (c.written >= 0)
            expect_written("demo.lmp", want);
        else
            expect_same("demo.lmp", original);
    }
}

// Any -ver on these demos is refused with the version text; nothing is
// written, not the -viewer part either, and the file counts as skipped.
TEST_F(formats_test, version_change_is_refused)
{
    fields x;
    // With Indigo present, "-viewer 2" would be a valid edit by itself. That the byte stays as it
    // was is therefore due to the refused version change.
    x.players = {1, 1, 0, 0};
    for (const format& f : formats()) {
        // Has -ver alone, before -viewer and after it, so the refusal cannot depend on the order
        // of the options. The first element spells out its type because the loop deduces the
        // list's element type from it.
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"-ver", "1.9"}, {"-ver", "1.6", "-viewer", "2"}, {"-viewer", "2", "-ver", "1.4"}}) {
            SCOPED_TRACE(describe(f) + " " + joined(options));
            const std::string original = demo_of(header_of(f, x), 2 * f.input, 20) + testlib::woof_footer;
            put_edited(original, "demo.lmp");
            std::vector<std::string> args = options;
            args.push_back("demo.lmp");
            run_result r = tavorin(args);
            EXPECT_EQ(r.out, edit_line("demo.lmp", "Cannot change the version of a " + std::string(f.text) +
                                                       " demo.\n") +
                                 summary(0, 1));
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.code, 0);
            expect_same("demo.lmp", original);
        }
    }
}

// The jobs copy the header whole and take whole records of the layout's
// size, for one to four players, 4- and 5-byte inputs, with and without a
// footer, which follows Out's end marker unchanged.
TEST_F(formats_test, jobs_on_every_layout_and_player_count)
{
    // Entry n has n + 1 players, and the record size below relies on that. {0, 1, 0, 1} leaves out
    // Green and has a gap, so a count taken from the highest player rather than from the presence
    // bytes would show.
    const std::array<std::array<int, 4>, 4> player_sets = {{{1, 0, 0, 0}, {0, 1, 0, 1}, {1, 1, 1, 0}, {1, 1, 1, 1}}};
    const std::string footers[] = {"", testlib::dsda_footer, testlib::woof_footer};
    const std::string in = "in.lmp", out = "out.lmp";
    // Runs on across formats. With four player sets and three footers, k % 3 equals (format index
    // + n) % 3, so each format meets all three footers and each player set gets a different footer
    // in the next format.
    int k = 0;
    for (const format& f : formats()) {
        for (std::size_t n = 0; n < player_sets.size(); n++, k++) {
            fields x;
            x.players = player_sets[n];
            // Green records when present, otherwise Indigo, who is in the one set without Green.
            // An absent recording player would have the header rejected.
            x.viewer = x.players[0] == 1 ? 0 : 1;
            const int record = f.input * static_cast<int>(n + 1);
            const std::string& footer = footers[k % 3];
            const std::string head = header_of(f, x);
            const std::string t = tics(50, record, k);
            const std::string d = head + t + end_marker + footer;
            // The two helpers cut the tics as the jobs should: first(4) is tics 1 to 4, and
            // from(9) is tic 9, counted from 1, up to the last.
            auto first = [&](int count) { return t.substr(0, static_cast<std::size_t>(record * count)); };
            auto from = [&](int tic) { return t.substr(static_cast<std::size_t>(record * (tic - 1))); };
            struct job {
                std::vector<std::string> args;
                std::string line, out;
            };
            // Of 50 tics, cutting 5 to 8 leaves 46, cutting 1 to 50 leaves a header followed
            // directly by the end marker, and chopping 20 leaves 30. Waiting 40 adds 40 records of
            // zero bytes before the marker. Its 40 tics are 1.14 seconds, shown rounded up as
            // 00:00:02.
            const job jobs[] = {
                {{"-cut", "5", "8"}, progress(in, out, "00:00:01 to 00:00:01") + cut_done,
                 head + first(4) + from(9) + end_marker + footer},
                {{"-cut", "1", "50"}, progress(in, out, "00:00:01 to 00:00:02") + cut_done, head + end_marker + footer},
                {{"-chop", "20"}, progress(in, out, "00:00:01 to 00:00:02") + done,
                 head + first(30) + end_marker + footer},
                {{"-wait", "40"}, progress(in, out, "adding 00:00:02") + done,
                 head + t + zeros(static_cast<std::size_t>(40 * record)) + end_marker + footer},
            };
            for (const job& j : jobs) {
                SCOPED_TRACE(describe(f) + ", " + std::to_string(n + 1) + " players, footer of " +
                             std::to_string(footer.size()) + " bytes, " + joined(j.args));
                // Written afresh for each job, so that a job which damaged In fails by itself and
                // does not drag the next ones along.
                put_in(d);
                std::vector<std::string> args = j.args;
                args.insert(args.end(), {in, out});
                run_result r = tavorin(args);
                EXPECT_EQ(r.code, 0) << ran(r);
                EXPECT_EQ(r.out, j.line);
                EXPECT_EQ(r.err, "");
                expect_written(out, j.out);
                expect_same(in, d);
                // Without this, an Out left by the job before could stand in for one the next job
                // failed to create.
                std::remove(path(out).c_str());
            }
        }
    }
}

// A partial last record of 5-byte inputs (the end marker after the first
// of two players' inputs, where a footer is found), and Heretic inputs of
// 7 bytes.
TEST_F(formats_test, jobs_on_partial_and_heretic_long_tic_records)
{
    const std::string in = "in.lmp", out = "out.lmp";
    fields two;
    two.players = {1, 1, 0, 0};
    const std::string head = header_of(formats()[14], two);
    const std::string t = tics(10, 10);
    const std::string partial = tics(1, 5, 7);
    // 100 bytes of whole tics and 5 of the partial one. The end marker thus follows a whole input
    // but not a whole record of 10, and the jobs must still find the footer and carry it over.
    const std::string d = head + t + partial + end_marker + testlib::woof_footer;   // 10.5 tics
    const std::string head191 = header_of(formats()[0], two);
    // Two players at 5 + 2 bytes each make the 14-byte Heretic record.
    const std::string t14 = tics(10, 14, 3);
    const std::string heretic = head191 + t14 + end_marker;
    struct row {
        const char* what;
        std::string in;
        std::vector<std::string> args;
        std::string line, out;
    };
    // Cutting tics 2 and 3 drops bytes 10 to 29 and keeps the 5-byte partial tic at the end, while
    // chopping drops it with the tail. For Heretic, chopping 2 of 10 tics leaves 8 * 14 = 112
    // bytes; without -heretic the same bytes would be split at 10.
    const row rows[] = {
        // 5 zero bytes complete tic 11, the first idle tic; one more follows.
        {"-wait 2 on 10.5 tics", d, {"-wait", "2"}, progress(in, out, "adding 00:00:01") + done,
         head + t + partial + zeros(5) + zeros(10) + end_marker + testlib::woof_footer},
        // 9.5 rounded up: 10 whole tics stay.
        {"-chop 1 of 10.5 tics", d, {"-chop", "1"}, progress(in, out, "00:00:01 to 00:00:01") + done,
         head + t + end_marker + testlib::woof_footer},
        {"-cut 2 3 of 10.5 tics", d, {"-cut", "2", "3"}, progress(in, out, "00:00:01 to 00:00:01") + cut_done,
         head + t.substr(0, 10) + t.substr(30) + partial + end_marker + testlib::woof_footer},
        {"-heretic -chop 2 on 1.91", heretic, {"-heretic", "-chop", "2"},
         progress(in, out, "00:00:01 to 00:00:01") + done, head191 + t14.substr(0, 8 * 14) + end_marker},
        {"-heretic -wait 1 on 1.91", heretic, {"-heretic", "-wait", "1"}, progress(in, out, "adding 00:00:01") + done,
         head191 + t14 + zeros(14) + end_marker},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        put_in(c.in);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {in, out});
        run_result r = tavorin(args);
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(r.out, c.line);
        expect_written(out, c.out);
        expect_same(in, c.in);
        std::remove(path(out).c_str());
    }
}

// The tic arguments are checked against the count of the layout's records,
// and a -wait count whose Out would pass 2,147,483,647 bytes is refused.
TEST_F(formats_test, job_checks_count_the_layouts_records)
{
    fields two;
    two.players = {1, 1, 0, 0};
    const format& mbf21 = formats()[14];
    // Four players give 4 * 4 = 16 bytes a record, the largest among the limits below, on the
    // longest header in the table.
    header_boom four200 = boom_header(200);
    four200.players = {1, 1, 1, 1};
    struct row {
        const char* what;
        std::string in;
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<row> rows = {
        // Read as 4-byte records these would be 62.5 tics.
        {"-chop past 50 tics", demo_of(header_of(mbf21), 5, 50), {"-chop", "51"}, "Tics cannot be greater than 50.00.\n"},
        {"-cut past 50 tics", demo_of(header_of(mbf21), 5, 50), {"-cut", "1", "50.5"},
         "End Tics cannot be greater than 50.00.\n"},
    };
    // Out holds the header, the whole records, n idle records, the end
    // marker and the footer: the largest n is
    // (2147483647 - header - 1 - footer - whole * record) div record.
    struct limit {
        const char* what;
        std::string in;
        long long header, footer, whole, record;
    };
    // Worked for the first row: 2147483647 - 109 - 1 - 0 - 50 * 4 = 2147483337, and div 4 gives
    // 536870834. The last header-only and PWAD rows show that a file without tics and a long
    // footer enter the sum as well.
    const limit limits[] = {
        {"Boom 2.02, 50 tics", demo_of(header_of(formats()[5]), 4, 50), 109, 0, 50, 4},
        {"MBF21, two players, woof footer", demo_of(header_of(mbf21, two), 10, 30) + testlib::woof_footer, 90, 70, 30,
         10},
        {"Boom 2.00, four players, header only", bytes_of(four200), 301, 0, 0, 16},
        {"1.91, PWAD footer", demo_of(header_of(formats()[0]), 5, 10) + testlib::dsda_footer, 13, 190, 10, 5},
    };
    for (const limit& l : limits) {
        // Uses long long throughout, as the number given to the program is n + 1 and the sums lie
        // at the very edge of a 32-bit int.
        const long long n = (2147483647LL - l.header - 1 - l.footer - l.whole * l.record) / l.record;
        // The first refused value is only queued here; the loop at the end of the test runs it
        // together with the -chop and -cut rows.
        rows.push_back({l.what, l.in, {"-wait", std::to_string(n + 1)},
                        "Tics cannot be greater than " + std::to_string(n) + ".00.\n"});
        SCOPED_TRACE(l.what);
        // n itself passes: the job starts, and the file-size limit ends it.
        put_in(l.in);
        // The low limit of 4096 lets the test see that n is accepted without writing an Out of
        // nearly 2 GiB.
        run_result r = tavorin({"-wait", std::to_string(n), "in.lmp", "out.lmp"}, 4096);
        EXPECT_EQ(r.code, 3) << ran(r);
        // rfind with position 0 matches at the very start or not at all, so this is a prefix test.
        // The rest of the line is left open, as the run breaks off in the middle of the job.
        EXPECT_EQ(r.out.rfind(progress("in.lmp", "out.lmp", "adding"), 0), 0u) << ran(r);
        EXPECT_EQ(r.err.rfind(write_error_start, 0), 0u) << ran(r);
        // Out was begun before the write failed, so its absence shows that the unfinished file is
        // removed.
        EXPECT_FALSE(file_exists(path("out.lmp")));
    }
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        put_in(c.in);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"in.lmp", "out.lmp"});
        // Should a count be accepted by mistake, the limit ends the run early and keeps a huge Out
        // off the disk.
        run_result r = tavorin(args, 1 << 20);
        EXPECT_EQ(r.code, 3) << ran(r);
        // The message is the whole output. A progress line before it would mean that the job had
        // started before its arguments were checked.
        EXPECT_EQ(r.out, c.message);
        EXPECT_FALSE(file_exists(path("out.lmp")));
        expect_same("in.lmp", c.in);
    }
}

// -convert refuses every one of them; a job on a rejected header ends with
// code 2 and its message, before Out.
TEST_F(formats_test, convert_refused_and_rejected_headers_stop_jobs)
{
    for (const format& f : formats()) {
        SCOPED_TRACE(describe(f));
        const std::string d = demo_of(header_of(f), f.input, 10);
        put_in(d);
        // The refusal has the same code, 3, as a bad tic count; the code 2 further down is for
        // headers that fail their checks.
        run_result r = tavorin({"-convert", "in.lmp", "out.lmp"});
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.out, "LMP is already the newer format - \"in.lmp\"\n");
        EXPECT_FALSE(file_exists(path("out.lmp")));
        expect_same("in.lmp", d);
    }
    header_boom bad_signature = mbf_header(211);
    bad_signature.signature = boom_signature;
    struct row {
        std::string in;
        std::string message;
    };
    // One row for each kind of rejection: signature, option count, size and version number. The
    // third keeps 100 of the 109 bytes a Boom 2.01 header needs.
    const row rows[] = {
        {demo(bad_signature, 10, 4), "Invalid LMP signature! Offset 1 to 6.\n"},
        {demo(mbf21_header(26), 10, 5), "Invalid MBF21 option count, offset 32 - \"26\"\n"},
        {bytes_of(boom_header(201)).substr(0, 100), "File must have at least 109 bytes - \"in.lmp\"\n"},
        {demo(mbf_header(204), 10, 4), "Invalid LMP version number, offset 0 - \"204\"\n"},
    };
    for (const row& c : rows) {
        // Each job would be valid on a demo of 10 tics, so nothing but the header can stop it.
        for (const std::vector<std::string>& job :
             {std::vector<std::string>{"-cut", "1", "2"}, {"-chop", "1"}, {"-wait", "1"}}) {
            SCOPED_TRACE(c.message + job[0]);
            put_in(c.in);
            std::vector<std::string> args = job;
            args.insert(args.end(), {"in.lmp", "out.lmp"});
            run_result r = tavorin(args, 1 << 20);
            EXPECT_EQ(r.code, 2) << ran(r);
            EXPECT_EQ(r.out, c.message);
            EXPECT_FALSE(file_exists(path("out.lmp")));
        }
    }
}

// A folder of every kind lists each as it lists alone, and an edit of the
// folder refuses the version change of every new kind and edits the rest.
TEST_F(formats_test, a_folder_of_every_kind)
{
    fields two;
    two.players = {1, 1, 0, 0};
    // The one file here whose version can be changed. Indigo is present, so that a bare -viewer
    // has a player to move to.
    header13 v19;
    v19.players = {1, 1, 0, 0};
    header_boom bad_signature = boom_header(202);
    bad_signature.signature = mbf_signature;
    struct file {
        std::string name, bytes, edit;   // edit: the -ver 1.6 -viewer line after the name
    };
    // The edit line of a rejected file is its reason alone, without the closing line that a
    // listing adds.
    std::vector<file> files = {
        {"a19.lmp", demo(v19, 30) + testlib::dsda_footer,
         std::string("1.9") + to + "1.6 " + bar + " Green" + to + "Indigo [done]\n"},
        {"aold.lmp", demo(header7{}, 30), "Old LMP format, use /convert.\n"},
        {"bad204.lmp", demo(mbf_header(204), 30, 4), "Invalid LMP version number, offset 0 - \"204\"\n"},
        {"badsig.lmp", demo(bad_signature, 30, 4), "Invalid LMP signature! Offset 1 to 6.\n"},
        {"short.lmp", bytes_of(mbf21_header()).substr(0, 60), "File must have at least 90 bytes - \"short.lmp\"\n"},
    };
    int i = 0;
    for (const format& f : formats()) {
        // Even rows get a footer, odd ones none. This reads i before the push below raises it.
        const std::string footer = i % 2 == 0 ? testlib::woof_footer : "";
        // The elements of a braced list are evaluated from left to right, so 35 + i already sees
        // the raised i: f10.lmp has 36 tics, f11.lmp has 37. Starting at 10 keeps the numbers at
        // two digits, and sorting by name then keeps the table's order.
        files.push_back({"f" + std::to_string(10 + i++) + ".lmp", demo_of(header_of(f, two), 2 * f.input, 35 + i) + footer,
                         "Cannot change the version of a " + std::string(f.text) + " demo.\n"});
    }
    // The expected texts are built in this order, and the folder's output is compared with them as
    // one string, so the files must be in the order in which the program is to list them.
    std::sort(files.begin(), files.end(), [](const file& a, const file& b) { return a.name < b.name; });
    std::string listing, edits;
    int processed = 0;
    for (const file& f : files) {
        put_edited(f.bytes, f.name);
        run_result alone = tavorin({f.name});
        ASSERT_EQ(alone.code, 0) << f.name;
        // Each file's own output ends its last line, so the newline put between two of them makes
        // an empty line. There is none before the first or after the last.
        listing += (listing.empty() ? "" : "\n") + alone.out;
        edits += edit_line(f.name, f.edit);
        // An edit line with [done] marks a processed file, which here is a19.lmp alone; the other
        // 21 of the 22 count as skipped.
        processed += f.edit.find("[done]") != std::string::npos;
    }
    expect_listing({"*.lmp"}, listing);

    // What follows -viewer is not a number, so it is taken as the file pattern, and the viewpoint
    // moves on to the next player present.
    run_result r = tavorin({"-ver", "1.6", "-viewer", "*.lmp"});
    EXPECT_EQ(r.out, edits + summary(processed, static_cast<int>(files.size()) - processed));
    EXPECT_EQ(r.code, 0);
    for (const file& f : files) {
        if (f.name != "a19.lmp") {
            expect_same(f.name, f.bytes);
            continue;
        }
        // Two bytes may differ: the version, 106 for 1.6, and the recording player at offset 8,
        // from Green to Indigo. Tics, end marker and footer have to come through unchanged.
        std::string want = f.bytes;
        want[0] = 106;
        want[8] = 1;
        expect_written(f.name, want);
    }
}

}  // namespace
