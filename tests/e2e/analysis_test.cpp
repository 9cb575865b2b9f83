// -analysis end to end, on demos built byte by byte: each rule at its
// boundaries (turbo at 50 and 51 either way, any present player, the
// events of the buttons byte, DSDA actions), the footer's signature right
// and a bit off, the -complevel of the 1.x demos, the category, and the
// text and the JSON object of every demo saying the same.
#include "harness.h"
#include "lib/footer_bytes.h"
#include "lib/json.h"
#include "lmp/md5.h"

#include <string>
#include <vector>

using namespace e2e;

namespace {

using testlib::pwad;

// One player's input of four bytes.
std::string input(int forward, int side, int buttons = 0, int turn = 0)
{
    return bytes({forward & 0xff, side & 0xff, turn & 0xff, buttons & 0xff});
}

// count calm tics of the present players: walking, turning, firing.
std::string calm(int count, int players)
{
    std::string s;
    for (int t = 0; t < count; t++)
        for (int p = 0; p < players; p++)
            s += input(t % 101 - 50, 50 - t % 101, t % 2, t);
    return s;
}

// A demo of count calm tics.
std::string calm_demo(const header13& h, int count)
{
    return bytes_of(h) + calm(count, present(h)) + end_marker;
}

std::string calm_demo(const header7& h, int count)
{
    return bytes_of(h) + calm(count, present(h)) + end_marker;
}

header13 with_players(std::array<int, 4> players)
{
    header13 h;
    h.players = players;
    return h;
}

// A demo of calm tics around one tic of the present players' inputs.
std::string around(const header13& h, const std::string& tic)
{
    const int n = present(h);
    return bytes_of(h) + calm(10, n) + tic + calm(10, n) + end_marker;
}

// A FEATURES lump that signs demo (its bytes up to and including the end
// marker) for the feature number written as digits, hashed as hashed.
std::string features(const std::string& demo, const std::string& digits, const std::string& hashed)
{
    return "Tachyeres pteneres\n0x" + digits + "-" + md5_hex(demo + hashed) + std::string(4, '\0');
}

std::string signed_demo(const std::string& demo, const std::string& lump)
{
    return demo + pwad({{"FEATURES", lump}, {"PORTNAME", "dsda-doom 0.25.6"},
                        {"CMDLINE", "-iwad \"freedoom2.wad\" -complevel 2 "}});
}

const std::string no_features(8, '\0');

// The analysis lines as the issue of the JSON object would print them:
// the text and the object must agree line by line.
std::string lines_of_object(const json_value& a)
{
    std::string s = std::string("Turbo         : ") + (a["turbo"].boolean ? "Yes" : "No") + "\n";
    s += "Pauses        : " + a["pauses"].text + "\n";
    s += "Saves         : " + a["saves"].text + "\n";
    s += "Joins         : " + a["joins"].text + "\n";
    if (!a["actions"].is_null()) {
        const json_value& n = a["actions"];
        s += "Actions       : " + n["jump"].text + " jump, " + n["save"].text + " save, " + n["load"].text +
             " load, " + n["god"].text + " god, " + n["noclip"].text + " noclip\n";
    }
    if (!a["signature"].is_null())
        s += "Signature     : " + a["signature"].string + "\n";
    if (!a["complevel"].is_null())
        s += "-complevel    : " + a["complevel"].text + "\n";
    if (!a["category"].is_null())
        s += "Category      : " + a["category"].string + "\n";
    return s;
}

class analysis : public temp_dir_test {
protected:
    // The analysis lines of a demo: what the text report adds with
    // -analysis after the report of the same demo without it, the JSON
    // object agreeing.
    std::string analysed(const std::string& bytes)
    {
        write_file(path("a.lmp"), bytes);
        const run_result plain = tavorin({"a.lmp"});
        const run_result r = tavorin({"-analysis", "a.lmp"});
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(r.err, "");
        if (r.out.compare(0, plain.out.size(), plain.out) != 0) {
            ADD_FAILURE() << "the report changed:\n" << r.out;
            return "";
        }
        const std::string lines = r.out.substr(plain.out.size());
        const run_result j = tavorin({"--json", "-analysis", "a.lmp"});
        EXPECT_EQ(j.code, 0) << ran(j);
        const json_value o = parse_json(j.out);
        EXPECT_EQ(lines_of_object(o["analysis"]), lines);
        const json_value without = parse_json(tavorin({"--json", "a.lmp"}).out);
        EXPECT_EQ(without.keys().back(), "footer");
        return lines;
    }

    // One line of the analysis, by its label; empty without that line.
    std::string line(const std::string& bytes, const std::string& label)
    {
        const std::string lines = analysed(bytes);
        const std::size_t at = lines.find(label);
        if (at == std::string::npos)
            return "";
        return lines.substr(at + 16, lines.find('\n', at) - at - 16);
    }
};

TEST_F(analysis, lines_of_a_calm_demo)
{
    EXPECT_EQ(analysed(calm_demo(header13{}, 35)), "Turbo         : No\nPauses        : 0\nSaves         : 0\n"
                                              "Joins         : 0\n-complevel    : 2\nCategory      : Other\n");
    header13 uv;
    uv.skill = 3;
    EXPECT_EQ(analysed(around(uv, calm(1, 1))), "Turbo         : No\nPauses        : 0\nSaves         : 0\n"
                                                "Joins         : 0\n-complevel    : 2\n");
}

// Beyond 50, forward or side, either way; 50 is not; any present player,
// the second of four and the second present of two whose places are 1
// and 3.
TEST_F(analysis, turbo_beyond_fifty_of_any_present_player)
{
    const header13 one;
    const header13 four = with_players({1, 1, 1, 1});
    const header13 gaps = with_players({1, 0, 1, 0});
    const struct {
        header13 h;
        std::string tic;
        const char* turbo;
    } cases[] = {
        {one, input(50, 0), "No"},   {one, input(51, 0), "Yes"},   {one, input(-50, 0), "No"},
        {one, input(-51, 0), "Yes"}, {one, input(0, 50), "No"},    {one, input(0, 51), "Yes"},
        {one, input(0, -50), "No"},  {one, input(0, -51), "Yes"},  {one, input(50, -50, 0x3f, 127), "No"},
        {four, input(0, 0) + input(51, 0) + input(0, 0) + input(0, 0), "Yes"},
        {four, input(50, 50) + input(-50, -50) + input(50, -50) + input(-50, 50), "No"},
        {gaps, input(0, 0) + input(0, -51), "Yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.tic));
        EXPECT_EQ(line(around(c.h, c.tic), "Turbo"), c.turbo);
    }
}

// Pauses and saves (any slot) need 0x80 and 1 or 2 in the low bits; a
// join 0x40 without 0x80 and 0x04. The same bytes in other fields count
// for nothing.
TEST_F(analysis, pauses_saves_and_joins)
{
    const header13 two = with_players({1, 1, 0, 0});
    std::string tics;
    for (const int b : {0x81, 0x81, 0xc1, 0x82, 0x9e, 0x80, 0x83, 0x40, 0x7b, 0x44, 0x3f})
        tics += input(0, 0, b) + input(0x40, 0x41, b == 0x40 ? 0x81 : 0, 0x82);
    const std::string lines = analysed(around(two, tics));
    EXPECT_NE(lines.find("Pauses        : 4\nSaves         : 2\nJoins         : 2\n"), std::string::npos) << lines;
}

TEST_F(analysis, dsda_actions_of_each_bit)
{
    // Two players; the actions with bytes after them (save and load slots,
    // 0x20's two) keep the records in step.
    std::string records;
    int count = 0;
    for (const int a : {0x01, 0x02, 0x04, 0x08, 0x10, 0x1f, 0x20, 0x00, 0x36}) {
        records += testlib::dsda_input(4, a, 1).replace(0, 4, input(10, -10)) +
                   testlib::dsda_input(4, a == 0x01 ? 0x08 : 0, 2).replace(0, 4, input(-10, 10));
        count++;
    }
    const std::string inner = bytes_of(with_players({1, 1, 0, 0}));
    const std::string lines = analysed(testlib::dsda_demo(2, inner, records, count));
    EXPECT_NE(lines.find("Turbo         : No\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Actions       : 2 jump, 3 save, 3 load, 3 god, 3 noclip\n-complevel    : 2\nCategory      : Other\n"),
              std::string::npos)
        << lines;
    std::string fast = records;
    fast[1] = 51;  // the first player's side move in the first record
    EXPECT_EQ(line(testlib::dsda_demo(2, inner, fast, count), "Turbo"), "Yes");
}

TEST_F(analysis, signature_right_and_a_bit_off)
{
    const std::string d = calm_demo(header13{}, 70);
    const std::string eight("\x01\0\0\0\0\0\0\0", 8);
    const std::string zero(8, '\0');
    std::string edited = d;
    edited[20] ^= 0x01;  // one bit of a tic
    std::string upper = features(d, "0000000000000000", zero);
    for (std::size_t i = upper.find('-') + 1; i < upper.size(); i++)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    const struct {
        std::string name;
        std::string bytes;
        std::string verdict;
    } cases[] = {
        {"signed", signed_demo(d, features(d, "0000000000000000", zero)), "Valid"},
        {"two digits hashed as 8 bytes", signed_demo(d, features(d, "01", eight)), "Valid"},
        {"two digits hashed as 1 byte", signed_demo(d, features(d, "01", "\x01")), "Invalid"},
        {"another number", signed_demo(d, features(d, "02", eight)), "Invalid"},
        {"a bit of a tic", signed_demo(edited, features(d, "0000000000000000", zero)), "Invalid"},
        {"capital digits", signed_demo(d, upper), "Invalid"},
        {"no signed line", signed_demo(d, "Tachyeres pteneres\n"), "Invalid"},
        {"an empty lump", signed_demo(d, ""), "Invalid"},
        {"no FEATURES", d + pwad({{"PORTNAME", "x"}, {"CMDLINE", "-iwad doom2.wad"}}), ""},
        {"a text footer", d + testlib::woof_footer, ""},
        {"no footer", d, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line(c.bytes, "Signature"), c.verdict);
    }
}

// A demo edited after its recording is Invalid: nothing signs it anew.
TEST_F(analysis, an_edited_demo_is_invalid)
{
    const std::string d = calm_demo(header13{}, 70);
    write_file(path("in.lmp"), signed_demo(d, features(d, "0000000000000000", std::string(8, '\0'))));
    for (const std::vector<std::string>& job :
         {std::vector<std::string>{"-wait", "35"}, {"-chop", "1"}, {"-cut", "2", "3"}}) {
        std::vector<std::string> args = job;
        args.insert(args.end(), {"in.lmp", "out.lmp"});
        ASSERT_EQ(tavorin(args).code, 0);
        const run_result r = tavorin({"-analysis", "out.lmp"});
        EXPECT_NE(r.out.find("Signature     : Invalid\n"), std::string::npos) << r.out;
    }
    EXPECT_NE(tavorin({"-analysis", "in.lmp"}).out.find("Signature     : Valid\n"), std::string::npos);
}

TEST_F(analysis, complevel_of_the_1x_demos)
{
    const auto with = [](int version, const std::string& command_line) {
        header13 h;
        h.version = version;
        h.skill = 3;
        const std::string d = calm_demo(h, 5);
        if (command_line.empty())
            return d;
        const std::vector<testlib::lump_spec> lumps = {{"PORTNAME", "x"}, {"CMDLINE", command_line}};
        return d + pwad(lumps);
    };
    header13 v191;
    v191.version = 111;
    v191.skill = 3;
    const struct {
        std::string bytes;
        std::string level;
    } cases[] = {
        {with(104, ""), "1"},
        {with(106, "-iwad freedoom1.wad"), "1"},
        {with(107, ""), "2"},
        {with(109, "-iwad freedoom2.wad"), "2"},
        {with(107, "-iwad freedoom1.wad"), "3"},
        {with(109, "-iwad \"DOOM.WAD\""), "3"},
        {with(108, "-iwad /games/doom/doomu.wad"), "3"},
        {with(109, "-iwad tnt.wad"), "4"},
        {with(109, "-iwad plutonia.wad -file x.wad"), "4"},
        {with(109, "-iwad freedoom1.wad -complevel 2"), "2"},
        {with(104, "-complevel 3"), "3"},
        {with(109, "-iwad freedoom1.wad -complevel 0"), "0"},
        {with(109, "-iwad freedoom1.wad -complevel vanilla"), "3"},
        {calm_demo(header13{}, 3) + testlib::woof_footer, "2"},
        {bytes_of(v191) + std::string(25, '\0') + end_marker, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes.substr(c.bytes.size() > 40 ? c.bytes.size() - 40 : 0)));
        EXPECT_EQ(line(c.bytes, "-complevel"), c.level);
    }
    // The layouts with a level of their own keep their line alone.
    write_file(path("b.lmp"), demo(boom_header(202), 5, 4));
    const run_result boom = tavorin({"-analysis", "b.lmp"});
    EXPECT_EQ(boom.out.find("-complevel    : "), boom.out.rfind("-complevel    : ")) << boom.out;
    // 110 is no version: refused, with no analysis.
    write_file(path("c.lmp"), calm_demo(with_players({1, 0, 0, 0}), 5).replace(0, 1, "\x6e"));
    const run_result refused = tavorin({"-analysis", "c.lmp"});
    EXPECT_NE(refused.out.find("Not a valid LMP file"), std::string::npos) << refused.out;
    EXPECT_EQ(refused.out.find("Turbo"), std::string::npos) << refused.out;
}

TEST_F(analysis, category_other_only_when_certain)
{
    const auto h = [](int skill, int respawn, int fast, int nomonsters) {
        header13 v;
        v.skill = skill - 1;
        v.respawn = respawn;
        v.fast = fast;
        v.nomonsters = nomonsters;
        return v;
    };
    const auto footer = [](const std::string& command_line) {
        return pwad({{"PORTNAME", "x"}, {"CMDLINE", command_line}});
    };
    const struct {
        std::string name;
        std::string bytes;
        bool other;
    } cases[] = {
        {"skill 1", calm_demo(h(1, 0, 0, 0), 5), true},
        {"skill 3", calm_demo(h(3, 0, 0, 0), 5), true},
        {"skill 4", calm_demo(h(4, 0, 0, 0), 5), false},
        {"skill 5", calm_demo(h(5, 0, 0, 0), 5), false},
        {"skill 4 -nomonsters", calm_demo(h(4, 0, 0, 1), 5), false},
        {"skill 5 -nomonsters", calm_demo(h(5, 0, 0, 1), 5), true},
        {"skill 4 -respawn", calm_demo(h(4, 2, 0, 0), 5), true},
        {"skill 4 -fast", calm_demo(h(4, 0, 1, 0), 5), true},
        {"skill 5 -respawn -fast", calm_demo(h(5, 1, 1, 0), 5), false},
        {"turbo", around(h(4, 0, 0, 0), input(-51, 0)), true},
        {"-solo-net", calm_demo(h(4, 0, 0, 0), 5) + footer("-iwad doom2.wad -solo-net"), true},
        {"-coop_spawns", calm_demo(h(5, 0, 0, 0), 5) + footer("-coop_spawns -iwad doom2.wad"), true},
        {"-solo-net as a file", calm_demo(h(4, 0, 0, 0), 5) + footer("-iwad doom2.wad -file -solo-net.wad"), false},
        {"old layout, skill 4", calm_demo(header7{4 - 1, 1, 1, {1, 0, 0, 0}}, 5), false},
        {"old layout, skill 2", calm_demo(header7{2 - 1, 1, 1, {1, 0, 0, 0}}, 5), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line(c.bytes, "Category"), c.other ? "Other" : "");
    }
}

// The tics end at the first byte 128 where an input starts, any
// player's: what stands after it counts for nothing, the other players'
// inputs of that tic neither, while a 128 in another field is no end.
// Only the whole tics of the report count.
TEST_F(analysis, nothing_after_the_first_end_marker_counts)
{
    header13 two = with_players({1, 1, 0, 0});
    two.skill = 3;
    const std::string head = bytes_of(two) + calm(10, 2);
    const std::string after = input(51, 0, 0x81) + input(0, -51, 0x82) + input(0, 0, 0x40) + input(0, 0, 0) + end_marker;
    const struct {
        std::string name;
        std::string bytes;
        std::string lines;
    } cases[] = {
        {"after the marker", head + end_marker + after, "Turbo         : No\nPauses        : 0\nSaves         : 0\n"},
        {"player 2's first byte", head + input(51, 0, 0x81) + "\x80" + after.substr(1),
         "Turbo         : No\nPauses        : 0\nSaves         : 0\n"},
        {"a 128 in the buttons and the turn", head + input(0, 0, 0x80, 0x80) + input(0, 0, 0x81) + after,
         "Turbo         : Yes\nPauses        : 2\nSaves         : 1\n"},
        // No end marker: the last byte is taken for one, so the last tic
        // is partial, even where it would be whole without it.
        {"no marker", head + input(51, 0, 0x81) + input(0, 51, 0x81),
         "Turbo         : No\nPauses        : 0\nSaves         : 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lines = analysed(c.bytes);
        EXPECT_EQ(lines.substr(0, c.lines.size()), c.lines) << lines;
    }
}

// A footer's bytes are no tics: nothing there counts.
TEST_F(analysis, nothing_in_the_footer_counts)
{
    header13 uv;
    uv.skill = 3;
    const std::string lump = "x\n" + std::string(20, '\x81') + input(51, 51, 0x81) + input(0, 0, 0x40);
    const std::string lines = analysed(calm_demo(uv, 20) + pwad({{"FEATURES", lump}, {"CMDLINE", "-iwad doom2.wad"}}));
    EXPECT_NE(lines.find("Turbo         : No\nPauses        : 0\nSaves         : 0\nJoins         : 0\n"),
              std::string::npos)
        << lines;
}

}  // namespace
