// The record reader: every row's inputs by name and as their bytes, where
// the walk stops (the first end marker where an input starts, a partial
// last record, no marker at all), records of varying length with their
// actions, and a made-up row of eight players read with no other code.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/demo_bytes.h"
#include "lmp/check.h"
#include "lmp/demo.h"
#include "lmp/record_reader.h"
#include "report/report.h"
#include "scratch.h"

namespace {

using unit::memory_reader;

// The demo of a header, its layout resolved for the game.
demo demo_of(const std::string& file, std::size_t header_bytes, game g)
{
    // Only the header bytes are handed to recognise and decode_header, so neither sees the size of
    // the whole file.
    const std::string header = file.substr(0, header_bytes);
    demo d = decode_header(header, recognise(header, g));
    // The size covers header, records and whatever follows them. Tests that shorten a file must
    // set it again, as the one with the cut DSDA demo does.
    d.file_size = static_cast<std::int64_t>(file.size());
    return d;
}

// The values as the accessors of an input should return them: plain ints, so signed and unsigned
// bytes can both be compared without a conversion.
struct input_values {
    int forward, side, turn, buttons, look_fly, artifact;
};

// An input as the engines write it: forward, side, the turn (two bytes
// little-endian with long tics), buttons, then Heretic's two bytes.
std::string input_bytes_of(const input_values& v, bool long_turn, bool heretic)
{
    std::string b;
    b += static_cast<char>(v.forward);
    b += static_cast<char>(v.side);
    // The mask takes the low byte of a negative turn too. With long tics -9000 is 0xDCD8 in two
    // bytes, so D8 goes first and DC follows.
    b += static_cast<char>(v.turn & 0xff);
    if (long_turn)
        b += static_cast<char>((v.turn >> 8) & 0xff);
    b += static_cast<char>(v.buttons);
    // With these two bytes an input has 6 bytes, or 7 with long tics; without them it has 4 or 5.
    if (heretic) {
        b += static_cast<char>(v.look_fly);
        b += static_cast<char>(v.artifact);
    }
    return b;
}

// Values that change by tic and player; no first byte is 128.
input_values values_at(int t, int p, bool long_turn)
{
    // For tics 0 to 11 and players 0 and 2, forward stays within -40 to -5, so it never gives the
    // byte 128. Turns are negative throughout, which tests the sign. Buttons reach 128 at tic 8
    // and artifact starts at 200, so reading either as a signed byte would fail.
    return {t * 3 - 40 + p, -t - p, long_turn ? t * 701 - 9000 : t * 9 - 100, (t * 16 + p) & 0xff, t + p, 200 - t};
}

// Every record of a reader, walked with next().
std::vector<std::string> records_of(record_reader& r)
{
    // Each record is copied into a string of its own, so the result can be used after the reader
    // has moved on. The loop runs until next() gives null, which leaves end() ready to be looked
    // at.
    std::vector<std::string> out;
    while (const tic_record* t = r.next())
        out.emplace_back(reinterpret_cast<const char*>(t->bytes), static_cast<std::size_t>(t->size));
    return out;
}

// Used to show that next(), next_run() and skip_to_end() come to the same end of a file. The
// checks do not stop at the first difference, so one failure shows every field that differs.
void expect_same_end(const records_end& a, const records_end& b)
{
    EXPECT_EQ(a.marker, b.marker);
    EXPECT_EQ(a.records, b.records);
    EXPECT_EQ(a.at, b.at);
    EXPECT_EQ(a.marker_at, b.marker_at);
    EXPECT_EQ(a.partial, b.partial);
    EXPECT_EQ(a.error, b.error);
}

}  // namespace

TEST(record_reader, yields_every_rows_inputs_by_name_and_as_their_bytes)
{
    using testlib::bytes_of;
    testlib::header13 v19;
    // Players 0 and 2 are present with a gap between them, so the place of an input in its record
    // is not its player number.
    v19.players = {1, 0, 1, 0};
    testlib::header13 v191 = v19;
    v191.version = 111;
    testlib::header7 old;
    old.players = {1, 0, 1, 0};
    testlib::header7 heretic_long = old;
    heretic_long.players = {0x11, 0, 1, 0};  // the long-tic bit in Green's presence byte
    testlib::header_boom boom = testlib::boom_header(202), mbf = testlib::mbf_header(203),
                         lx = testlib::lxdoom_header(), pr25 = testlib::mbf_header(214), mbf21 = testlib::mbf21_header(7);
    for (testlib::header_boom* h : {&boom, &mbf, &lx, &pr25, &mbf21})
        h->players = {1, 0, 1, 0};
    struct row {
        std::string header;
        game g;
        bool long_turn;
    };
    // The last column is the turn width that the layout must arrive at from the header and the
    // game. The same 7-byte header comes with short turns and, through the bit in the presence
    // byte, with long ones.
    const row rows[] = {
        {bytes_of(v19), game::doom, false},      {bytes_of(v191), game::doom, true},
        {bytes_of(old), game::doom, false},      {bytes_of(boom), game::doom, false},
        {bytes_of(mbf), game::doom, false},      {bytes_of(lx), game::doom, false},
        {bytes_of(pr25), game::doom, true},      {bytes_of(mbf21), game::doom, true},
        {bytes_of(v19), game::heretic, false},   {bytes_of(v191), game::heretic, true},
        {bytes_of(old), game::heretic, false},   {bytes_of(heretic_long), game::heretic, true},
        {bytes_of(mbf21), game::heretic, true},
    };
    for (const row& r : rows) {
        const bool heretic = r.g == game::heretic;
        const int count = 12;
        std::string file = r.header;
        std::vector<std::string> inputs;
        // The expected bytes of each input are kept in file order, two per tic: player 0 of tic t
        // is entry 2t and player 2 is entry 2t + 1.
        for (int t = 0; t < count; t++) {
            for (const int p : {0, 2}) {
                inputs.push_back(input_bytes_of(values_at(t, p, r.long_turn), r.long_turn, heretic));
                file += inputs.back();
            }
        }
        const std::int64_t marker_at = static_cast<std::int64_t>(file.size());
        // The literal is split because the 'f' of "footer" would otherwise be read as a further
        // hex digit of \x80. The length 7 is the marker and six letters.
        file += std::string("\x80" "footer", 7);
        const demo d = demo_of(file, r.header.size(), r.g);
        SCOPED_TRACE(std::string(d.layout.id) + (heretic ? " heretic" : ""));
        // A wrong turn width or input size would shift every later byte, so these two checks end
        // the test instead of letting the walk report a flood of follow-on failures.
        ASSERT_EQ(d.layout.long_tics(), r.long_turn);
        const int input = static_cast<int>(inputs[0].size());
        ASSERT_EQ(d.layout.input.bytes(), input);

        record_reader reader(d, memory_reader(file));
        int t = 0;
        while (const tic_record* rec = reader.next()) {
            EXPECT_EQ(rec->number, t);
            // Offsets count from the start of the file. With a 13-byte header and 4-byte inputs,
            // tic 3 starts at 13 + 2 * 4 * 3 = 37.
            EXPECT_EQ(rec->offset, static_cast<std::int64_t>(r.header.size()) + 2 * input * t);
            ASSERT_EQ(rec->inputs, 2);
            for (int i = 0; i < 2; i++) {
                const tic_input in = rec->input(i);
                // Input 0 belongs to player 0 and input 1 to player 2.
                const int p = 2 * i;
                const input_values want = values_at(t, p, r.long_turn);
                EXPECT_EQ(in.player, p);
                EXPECT_EQ(in.forward(), want.forward);
                EXPECT_EQ(in.side(), want.side);
                EXPECT_EQ(in.turn(), want.turn);
                EXPECT_EQ(in.buttons(), want.buttons);
                // Without Heretic's two bytes the accessors give 0, so a zero alone does not tell
                // whether the value is there; has() does. In the same way action() gives -1 where
                // inputs have no action byte.
                EXPECT_EQ(in.look_fly(), heretic ? want.look_fly : 0);
                EXPECT_EQ(in.artifact(), heretic ? want.artifact : 0);
                EXPECT_EQ(in.has(input_name::look_fly), heretic);
                EXPECT_EQ(in.action(), -1);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(in.bytes), static_cast<std::size_t>(in.size)),
                          inputs[static_cast<std::size_t>(2 * t + i)]);
            }
            t++;
        }
        EXPECT_EQ(t, count);
        const records_end& end = reader.end();
        EXPECT_TRUE(end.marker);
        EXPECT_EQ(end.records, count);
        // The marker stands where the first input of a new record would start, so the end of the
        // whole records and the marker are at one place and nothing is left over.
        EXPECT_EQ(end.at, marker_at);
        EXPECT_EQ(end.marker_at, marker_at);
        EXPECT_EQ(end.partial, "");
        // A second reader is needed, since the first has already come to its end.
        record_reader skipping(d, memory_reader(file));
        expect_same_end(skipping.skip_to_end(), end);
    }
}

// Two players of 4 bytes: the walk ends at the first 128 that starts an
// input of either, or at the end of the file, and keeps the bytes of a
// partial last record.
TEST(record_reader, stops_at_the_first_end_marker_where_an_input_starts)
{
    testlib::header13 h;
    h.players = {1, 1, 0, 0};
    const std::string header = testlib::bytes_of(h);
    // Ten records of 8 bytes: two players with 4 bytes each.
    const std::string ten = testlib::tics(10, 8);
    const std::string with_128_inside = [&] {
        std::string t = ten;
        // Index 2 is the third byte of record 0. Index 13 is byte 5 of record 1, which is the
        // second byte of player 2's input.
        t[2] = '\x80', t[13] = '\x80';  // a turn and a side of 128 end nothing
        return t;
    }();
    struct row {
        const char* what;
        std::string tics;
        bool marker;
        std::int64_t records;
        std::string partial;
    };
    // Several rows have a second 128 after the first, or one that is no marker, so a search from
    // the back or for just any 128 would fail. The "\x80" literals stand apart so that a following
    // letter from a to f does not join the escape.
    const row rows[] = {
        {"marker after whole records", ten + "\x80" "rest", true, 10, ""},
        {"128 inside inputs", with_128_inside + "\x80", true, 10, ""},
        {"marker as player 2's first byte", ten + "abcd" "\x80" "efg\x80", true, 10, "abcd"},
        {"marker as player 1's", ten + "\x80" "bcdefgh\x80", true, 10, ""},
        {"no marker, a partial record", ten + "abcdef", false, 10, "abcdef"},
        {"no marker, whole records", ten, false, 10, ""},
        {"header only", "", false, 0, ""},
        {"marker right after the header", "\x80", true, 0, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = header + r.tics;
        const demo d = demo_of(file, header.size(), game::doom);
        record_reader reader(d, memory_reader(file));
        const std::vector<std::string> records = records_of(reader);
        EXPECT_EQ(static_cast<std::int64_t>(records.size()), r.records);
        const records_end& end = reader.end();
        EXPECT_EQ(end.marker, r.marker);
        EXPECT_EQ(end.records, r.records);
        // The end is where the last whole record stops, not where the marker is. For the marker as
        // player 2's first byte that is 13 + 80 = 93, and the marker is at 93 + 4 = 97, after the
        // partial "abcd". Without a marker its place is -1.
        EXPECT_EQ(end.at, 13 + 8 * r.records);
        EXPECT_EQ(end.marker_at, r.marker ? end.at + static_cast<std::int64_t>(r.partial.size()) : -1);
        EXPECT_EQ(end.partial, r.partial);
        record_reader skipping(d, memory_reader(file));
        expect_same_end(skipping.skip_to_end(), end);
    }

    // Over many blocks, with 128 at every place but where an input starts,
    // and the marker far in.
    std::string big = header;
    // 300000 records of 8 bytes make 2400000 bytes. The closing five bytes hold one whole input of
    // player 1 and then the marker as player 2's first byte, so the partial record is four bytes
    // long.
    const int count = 300000;
    for (int i = 0; i < count; i++)
        big += std::string("\x11\x80\x80\x80\x22\x80\x80\x80", 8);
    big += std::string("\x33\x33\x33\x33\x80", 5);
    const demo d = demo_of(big, header.size(), game::doom);
    record_reader skipping(d, memory_reader(big));
    const records_end& end = skipping.skip_to_end();
    EXPECT_TRUE(end.marker);
    EXPECT_EQ(end.records, count);
    EXPECT_EQ(end.partial, "\x33\x33\x33\x33");
    record_reader walking(d, memory_reader(big));
    EXPECT_EQ(records_of(walking).size(), static_cast<std::size_t>(count));
    expect_same_end(walking.end(), end);
    // In bulk, a record alone between the runs.
    record_reader runs(d, memory_reader(big));
    // The count of records passed so far, by either call. next_run() and next() share one
    // position: a run must begin at the record after the one that next() gave, with its number and
    // offset carried on.
    std::int64_t n = 0;
    while (const record_run* run = runs.next_run()) {
        EXPECT_EQ(run->number, n);
        EXPECT_EQ(run->offset, 13 + 8 * n);
        EXPECT_EQ(run->size, static_cast<std::size_t>(8 * run->count));
        // The bytes of a run are compared with the file at the offset it claims, so a right count
        // with the wrong data would still fail.
        EXPECT_EQ(std::memcmp(run->bytes, big.data() + run->offset, run->size), 0);
        n += run->count;
        // The last run may reach the end, and then next() gives null and nothing is added.
        if (const tic_record* one = runs.next()) {
            EXPECT_EQ(one->number, n);
            n++;
        }
    }
    EXPECT_EQ(n, count);
    expect_same_end(runs.end(), end);
}

// A large file is searched in parts side by side: the first marker of
// all, the same as the walk record by record finds, in any part.
TEST(record_reader, finds_the_first_marker_of_a_large_file_in_any_part)
{
    testlib::header13 h;
    h.players = {1, 0, 1, 0};
    const std::string header = testlib::bytes_of(h);
    const int count = 6 << 20;  // 48 MiB of records
    // Built once and copied for each row, because the markers are written into the copy.
    std::string records;
    records.reserve(static_cast<std::size_t>(count) * 8 + 16);
    for (int i = 0; i < count; i++)
        records += std::string("\x11\x80\x80\x80\x22\x80\x80\x80", 8);
    struct row {
        const char* what;
        std::vector<int> markers;  // the records whose Brown input starts with 128
        std::string after;
    };
    // In the third row the markers are records 2621440, 1572871 and 5242880, out of order on
    // purpose: the right answer is the middle entry of the list, whichever part finishes first.
    const row rows[] = {
        {"in the first part", {1000}, ""},
        {"in the last part", {count - 3}, ""},
        {"in the third part, then the second", {(5 << 20) / 2, (3 << 20) / 2 + 7, 5 << 20}, ""},
        {"none, a partial record", {}, "\x33\x33"},
        {"none, whole records", {}, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string file = header + records + r.after;
        for (const int m : r.markers)
            file[static_cast<std::size_t>(13 + 8 * m + 4)] = '\x80';
        const demo d = demo_of(file, header.size(), game::doom);
        record_reader searching(d, memory_reader(file));
        const records_end& end = searching.skip_to_end();
        record_reader walking(d, memory_reader(file));
        // The body is empty because only the end is wanted, and end() is compared once next_run()
        // has given null.
        while (walking.next_run() != nullptr) {
        }
        expect_same_end(end, walking.end());
        EXPECT_EQ(end.marker, !r.markers.empty());
        if (r.markers.empty()) {
            EXPECT_EQ(end.records, count);
            EXPECT_EQ(end.partial, r.after);
        } else {
            // The list need not be sorted, so the expected record is its smallest entry.
            const int first = *std::min_element(r.markers.begin(), r.markers.end());
            EXPECT_EQ(end.records, first);
            EXPECT_EQ(end.marker_at, 13 + 8 * static_cast<std::int64_t>(first) + 4);
            // Green's input of the marked record comes whole before the marker and is what remains
            // as the partial record.
            EXPECT_EQ(end.partial, "\x11\x80\x80\x80");
        }
    }
}

// After a DSDA extension each input has an action byte and the bytes it
// asks for; only a record that starts with 128 ends the walk.
TEST(record_reader, yields_the_actions_of_records_of_varying_length_and_their_bytes)
{
    testlib::header_boom h = testlib::mbf21_header();
    h.players = {1, 1, 0, 0};
    const std::string inner = testlib::bytes_of(h);
    struct part {
        int action;
        std::string bytes;  // what the action asks for
    };
    // In this table 0x02 and 0x04 ask for one byte each and 0x20 for two, while 0x01, 0x08 and
    // 0x10 ask for none. Bits add up: 0x26 asks for 1 + 1 + 2 = 4 bytes, and so does 0xff. An
    // input therefore takes 6 to 10 bytes.
    const part parts[] = {
        {0x00, ""}, {0x01, ""}, {0x02, "\x05"}, {0x04, "\x03"}, {0x06, "\x02\x07"}, {0x08, ""}, {0x10, ""},
        {0x20, "\x12\x34"}, {0x26, "\x01\x02\xaa\xbb"}, {0xff, "\x09\x08\x07\x06"},
    };
    std::string records;
    std::vector<std::string> inputs;
    const int count = 40;
    for (int t = 0; t < count; t++) {
        for (int p = 0; p < 2; p++) {
            // The ten parts repeat every five tics. Player 1 gets the even entries and player 2
            // the odd ones, so both the inputs and the records differ in length.
            const part& a = parts[(t * 2 + p) % 10];
            // Player 2's input may start with 128: it ends nothing here.
            const std::string fields = p == 1 && t == 3 ? "\x80\x01\x02\x03\x04" : "\x10\x20\x30\x40\x50";
            inputs.push_back(fields + static_cast<char>(a.action) + a.bytes);
            records += inputs.back();
        }
    }
    const std::string file = testlib::dsda_demo(2, inner, records, count, "tail\x80");
    // The header of this demo is the extension and the inner header together; the records start
    // after both.
    const std::size_t header_size = static_cast<std::size_t>(testlib::extension_size(2)) + inner.size();
    const std::optional<dsda_extension> e = read_extension(file);
    ASSERT_TRUE(e);
    // recognise gets the bytes from the inner header on, while decode_header gets them from the
    // start of the file. after_extension stands between the two, so the layout it returns has to
    // be the one used for decoding.
    const std::string inner_bytes = file.substr(static_cast<std::size_t>(e->size));
    demo d = decode_header(file.substr(0, header_size),
                           after_extension(recognise(inner_bytes, game::doom), *e));
    d.file_size = static_cast<std::int64_t>(file.size());
    ASSERT_TRUE(d.layout.input.actions);

    record_reader reader(d, memory_reader(file));
    int t = 0;
    while (const tic_record* rec = reader.next()) {
        for (int i = 0; i < 2; i++) {
            const tic_input in = rec->input(i);
            const part& a = parts[(t * 2 + i) % 10];
            const std::string& want = inputs[static_cast<std::size_t>(t * 2 + i)];
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(in.bytes), static_cast<std::size_t>(in.size)), want);
            EXPECT_EQ(in.action(), a.action);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(in.action_bytes()),
                                  static_cast<std::size_t>(in.action_byte_count())),
                      a.bytes);
            // The cast makes the byte signed on platforms where char is not. Player 2's input in
            // tic 3 starts with 0x80, so its forward value must be -128 and not 128.
            EXPECT_EQ(in.forward(), static_cast<signed char>(want[0]));
        }
        t++;
    }
    EXPECT_EQ(t, count);
    const records_end& end = reader.end();
    EXPECT_TRUE(end.marker);
    // The walk must arrive by the lengths of the records alone at the very place that the
    // extension gives for the marker.
    EXPECT_EQ(end.marker_at, e->marker_at);
    EXPECT_EQ(end.partial, "");
    record_reader skipping(d, memory_reader(file));
    expect_same_end(skipping.skip_to_end(), end);
    record_reader runs(d, memory_reader(file));
    // Varying lengths do not split the run: all 40 records come at once, the run ends right at the
    // marker, and the next call gives null.
    const record_run* run = runs.next_run();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->count, count);
    EXPECT_EQ(run->offset + static_cast<std::int64_t>(run->size), e->marker_at);
    EXPECT_EQ(runs.next_run(), nullptr);
    expect_same_end(runs.end(), end);

    // A record that runs past the end of the file: its bytes are the
    // partial record, and there is no marker.
    const std::string cut = file.substr(0, static_cast<std::size_t>(e->marker_at) - 2);
    // The demo still has the size of the uncut file, so it is set to the new one before a reader
    // is made from it.
    d.file_size = static_cast<std::int64_t>(cut.size());
    record_reader short_one(d, memory_reader(cut));
    const std::vector<std::string> walked = records_of(short_one);
    EXPECT_EQ(walked.size(), static_cast<std::size_t>(count - 1));
    EXPECT_FALSE(short_one.end().marker);
    // The last record is entries 78 and 79, with the actions 0x26 and 0xff: 10 + 10 bytes. The cut
    // took the marker and two of these bytes, so 18 remain as the partial record.
    const std::string last = inputs[2 * count - 2] + inputs[2 * count - 1];
    EXPECT_EQ(short_one.end().partial, last.substr(0, last.size() - 2));
    record_reader short_skip(d, memory_reader(cut));
    expect_same_end(short_skip.skip_to_end(), short_one.end());
}

namespace {

// A layout of a made-up game: eight players, each with a presence byte
// and a class byte after it, and an input of its own shape.
constexpr value_rule eight_rules[] = {
    {rule_kind::range, field::version, 70, 79, 0, "LMP version number"},
    {rule_kind::range, field::skill, 0, 4, 0, "skill level"},
    {rule_kind::range, field::viewer, 0, 7, 0, "recording player"},
    {rule_kind::presence},
    {rule_kind::any_player},
    {rule_kind::viewer_present},
};
// Six values of one byte each, and the 6 at the end is their sum. There is no look_fly here, and
// input_name::other is read through value().
constexpr input_record eight_input = {
    {{{input_name::forward, 1, true}, {input_name::side, 1, true}, {input_name::turn, 1, true},
      {input_name::buttons, 1, false}, {input_name::other, 1, false}, {input_name::artifact, 1, false}}},
    6};
// Indexed by player number, so 1, 4 and 7 are Red, Jade and Purple.
const char* const eight_names[8] = {"Blue", "Red", "Yellow", "Green", "Jade", "White", "Hazel", "Purple"};
// The header has 22 bytes: six single ones at 0 to 5, then eight pairs from 6 on, 6 + 8 * 2 = 22.
// The viewer is at 5 and the first presence byte at 6; no_field stands for what this header does
// not have. The last entry gives eight players, two bytes apart, and their names.
const header_layout eight_players = {
    "eight",
    {70, 79, 70, 79},
    {22},
    {0, 1, 2, 3, 4, no_field, no_field, no_field, 5, 6},
    eight_input,
    {version_naming::fixed, "Eight 1", 0, false, false},
    false,
    {},
    list_of(eight_rules),
    0,
    {},
    game::doom,
    0,
    {},
    {8, 2, eight_names},
};
const header_layout eight_rows[] = {eight_players, new_layout()};
// The 2 is the number of entries in eight_rows and has to change with them.
const layout_table eight_table = {eight_rows, 2};

// Version 72, players Red, Jade and Purple present, Jade the viewer.
std::string eight_header()
{
    std::string h(22, '\0');
    // Version 72 lies within the row's 70 to 79, and viewer 4 is one of the players made present
    // below, as the rules ask.
    h[0] = 72, h[1] = 2, h[2] = 1, h[3] = 3, h[5] = 4;
    for (const int p : {1, 4, 7}) {
        // Player p has the presence byte at 6 + 2p and the class right after it: 14 and 15 for
        // Jade. The class comes out as 1 for all three.
        h[static_cast<std::size_t>(6 + 2 * p)] = 1;
        h[static_cast<std::size_t>(7 + 2 * p)] = static_cast<char>(p % 3);  // the class
    }
    return h;
}

class eight_player_layout : public unit::scratch_test {
protected:
    // Writes the bytes to E.LMP in the scratch folder and loads them with the made-up table. Every
    // call uses the same file name, so a test must finish reading one file before it loads the
    // next.
    outcome<demo> load(const std::string& bytes)
    {
        write_file("E.LMP", bytes);
        const host_file file = host_open_read(path("E.LMP"));
        file_status status;
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(file.is_open() && file.status(status));
        return load_demo(file, status, "E.LMP", game::doom, load_scope::whole, eight_table);
    }
};

}  // namespace

TEST_F(eight_player_layout, is_loaded_checked_read_and_reported_from_its_row)
{
    // Three players of 6 bytes, 5 tics, then 3 bytes: no marker where an
    // input starts, so the last byte counts as one and a sixth tic lacks 16.
    std::string tics;
    for (int t = 0; t < 5; t++) {
        for (const int p : {1, 4, 7})
            tics += std::string{static_cast<char>(t), static_cast<char>(-p), 3, 4, static_cast<char>(p), 6};
    }
    const std::string file = eight_header() + tics + "ab\x80";
    const outcome<demo> d = load(file);
    ASSERT_TRUE(d) << d.error().message;
    EXPECT_EQ(d->layout.id, std::string("eight"));
    EXPECT_EQ(d->players, 3);
    // After the five whole tics of 18 bytes, "ab" is left once the last byte is taken as the
    // marker: 2 of 18 bytes, with 16 missing.
    EXPECT_DOUBLE_EQ(d->tics.count(), 5 + 2.0 / 18);
    EXPECT_EQ(d->tics.missing(), 16);
    const report_values v = values_of(*d);
    EXPECT_STREQ(v.recorded_by, "Jade");
    EXPECT_EQ(present_players(*d), "Red, Jade, Purple");

    const host_file in = host_open_read(path("E.LMP"));
    record_reader reader(*d, reader_of(in));
    int t = 0;
    while (const tic_record* rec = reader.next()) {
        ASSERT_EQ(rec->inputs, 3);
        for (int i = 0; i < 3; i++) {
            const tic_input input = rec->input(i);
            // The three inputs belong to players 1, 4 and 7.
            EXPECT_EQ(input.player, 1 + 3 * i);
            EXPECT_EQ(input.forward(), t);
            EXPECT_EQ(input.side(), -input.player);
            EXPECT_EQ(input.value(input_name::other), input.player);
            EXPECT_EQ(input.artifact(), 6);
        }
        t++;
    }
    EXPECT_EQ(t, 5);
    // Here the reader differs from the loaded demo's count: it does not take the last byte for a
    // marker, so all three bytes are the partial record and the marker's place is -1.
    EXPECT_EQ(reader.end().partial, "ab\x80");
    EXPECT_EQ(reader.end().marker_at, -1);

    // Its rules at its offsets: the presence bytes two apart.
    std::string h = eight_header();
    // White is player 5, so the byte is at 6 + 2 * 5 = 16.
    h[16] = 2;  // White's presence byte
    EXPECT_EQ(load(h + "\x80").error().message, "Invalid White player indicator, offset 16 - \"2\"\n");
    h = eight_header();
    // Clearing the three players leaves none, and the message lists all eight presence offsets,
    // not just those that were cleared.
    for (const int p : {1, 4, 7})
        h[static_cast<std::size_t>(6 + 2 * p)] = 0;
    EXPECT_EQ(load(h + "\x80").error().message,
              "No active player found! Offset 6, 8, 10, 12, 14, 16, 18, 20.\n");
    h = eight_header();
    // 5 is within the range 0 to 7, so it passes the range rule and is refused only because
    // White's presence byte is 0.
    h[5] = 5;  // White, absent
    EXPECT_EQ(load(h + "\x80").error().message, "Recording player not active, offset 5 - \"5\"\n");
}
