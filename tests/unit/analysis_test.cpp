// The analysis's rules over decoded values, at their boundaries: MD5, the
// turbo and button rules, the fast look over whole records against the
// rules input by input, the signed line of a FEATURES lump, the
// -complevel of the DOS layouts and the category.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/demo_bytes.h"
#include "lmp/complevel.h"
#include "lmp/layout.h"
#include "lmp/md5.h"
#include "report/analysis.h"

namespace {

// The inputs run from 0 to 80 bytes. Up to 26 bytes, text and padding fit one 64-byte block. The
// 62-byte text leaves no room for the marker byte and the 8-byte length (62 + 9 = 71), and the
// 80-byte one has a full block before its last, so both take two blocks.
TEST(md5, test_suite_of_its_definition)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(md5_hex(text), digest) << text;
}

// Fed in pieces of every size, across the padding's boundaries (55, 56,
// 63, 64 bytes and more), the digest is the one of the bytes in one go.
TEST(md5, pieces_give_the_digest_of_the_whole)
{
    // As 37 is odd, the pattern passes through 256 different byte values before it repeats, so the
    // first four 64-byte blocks all differ and one hashed twice or out of turn would show in the
    // digest.
    std::string bytes;
    for (int i = 0; i < 300; i++)
        bytes.push_back(static_cast<char>(i * 37 + 11));
    // 55 bytes are the most that share a block with the padding (55 + 1 + 8 = 64), and 56 need
    // another one. 119 and 120 are the same pair one block further on.
    for (const std::size_t size : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
        const std::string whole = md5_hex(bytes.substr(0, size));
        // Pieces of 1 and 3 fill a block slowly, 64 meets its edge exactly, and 63 and 65 drift
        // across it. The last piece is whatever remains: 128 bytes in pieces of 65 go in as 65 and
        // 63.
        for (const std::size_t piece : {1u, 3u, 63u, 64u, 65u}) {
            md5 m;
            for (std::size_t at = 0; at < size; at += piece)
                m.add(bytes.substr(at, std::min(piece, size - at)));
            EXPECT_EQ(m.hex(), whole) << size << " bytes in pieces of " << piece;
        }
    }
}

TEST(analysis_rules, turbo_is_beyond_fifty_either_way)
{
    // Each axis is judged by itself: 50 with -50 stays calm, though the two make 100 together.
    // -128 is the lowest value of a signed byte and has no positive twin there, so it is tried
    // too.
    const struct {
        int forward, side;
        bool turbo;
    } cases[] = {
        {50, 0, false}, {51, 0, true},  {-50, 0, false}, {-51, 0, true},  {0, 50, false},   {0, 51, true},
        {0, -50, false}, {0, -51, true}, {50, -50, false}, {127, 0, true}, {0, -128, true}, {0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_turbo(c.forward, c.side), c.turbo) << c.forward << ", " << c.side;
}

TEST(analysis_rules, events_of_the_buttons_byte)
{
    // With 0x80 set, the two lowest bits decide: 1 is a pause, 2 a save, 0 and 3 nothing. 0x80
    // goes before 0x40, so 0xc1 is a pause and no join. Among the bytes with 0x40 alone on top,
    // 0x44 is no join while 0x40, 0x41 and 0x7b are. 0x3f has neither top bit and gives no event.
    const struct {
        int buttons;
        button_event event;
    } cases[] = {
        {0x00, button_event::none},  {0x81, button_event::pause}, {0x82, button_event::save},
        {0x80, button_event::none},  {0x83, button_event::none},  {0x9e, button_event::save},  // slot 7
        {0xc1, button_event::pause}, {0x40, button_event::join},  {0x41, button_event::join},
        {0x44, button_event::none},  {0x7b, button_event::join},  {0x3f, button_event::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(event_of(c.buttons), c.event) << c.buttons;
    // The slot stands in bits 2 to 4, above the two that make it a save: 0x9e is 1001 1110, which
    // gives 111 or 7, and 0x8a is 1000 1010, which gives 010 or 2.
    EXPECT_EQ(save_slot(0x82), 0);
    EXPECT_EQ(save_slot(0x9e), 7);
    EXPECT_EQ(save_slot(0x8a), 2);
}

TEST(analysis_rules, actions_count_each_bit)
{
    input_tally t({5, 0, 1, 4}, 1);
    for (const int a : {0x01, 0x02, 0x04, 0x08, 0x10, 0x1f, 0x20, 0x40, 0x80, 0x00})
        t.add_action(a);
    // Each of the five low bits comes once by itself and once within 0x1f, which makes 2. The bits
    // above them, 0x20 to 0x80, must add to no count.
    const std::array<std::int64_t, action_count> want = {2, 2, 2, 2, 2};
    EXPECT_EQ(t.counts().actions, want);
}

// The counts an input at a time, by the rules alone.
input_counts by_the_rules(const std::vector<unsigned char>& bytes, const input_columns& c, std::size_t inputs)
{
    input_counts n;
    // Moves are signed bytes kept as unsigned ones: 205 reads as -51, which is turbo, and 206 as
    // -50, which is not.
    const auto s = [](unsigned char b) { return b < 128 ? b : b - 256; };
    for (std::size_t i = 0; i < inputs; i++) {
        const unsigned char* in = bytes.data() + i * static_cast<std::size_t>(c.stride);
        n.turbo = n.turbo || is_turbo(s(in[c.forward_at]), s(in[c.side_at]));
        const button_event e = event_of(in[c.buttons_at]);
        n.pauses += e == button_event::pause;
        n.saves += e == button_event::save;
        n.joins += e == button_event::join;
        // A negative action_at marks a shape without an action byte; the loop then ends before it
        // reads anything, and the counts stay 0.
        for (int k = 0; c.action_at >= 0 && k < 5; k++)
            n.actions[static_cast<std::size_t>(k)] += (in[c.action_at] >> k) & 1;
    }
    return n;
}

// Records of every input shape and player count, of calm inputs with a
// few events and turbo moves strewn in: the look over whole records finds
// what the rules find input by input, wherever the records end.
TEST(analysis_rules, whole_records_count_as_input_by_input)
{
    // The seed is fixed and the engine's sequence is set by the standard, so a failing case comes
    // back with the same bytes on the next run.
    std::mt19937 random(27);
    // DOOM's, long tics, Heretic's, both, and a DSDA input of 4 bytes with
    // its action byte.
    const input_columns shapes[] = {{4, 0, 1, 3}, {5, 0, 1, 4}, {6, 0, 1, 3}, {7, 0, 1, 4}, {5, 0, 1, 3, 4}};
    // The columns are the input's size, then the places of the forward, side and buttons bytes,
    // and last the action byte where there is one.
    for (const input_columns& c : shapes) {
        for (int players = 1; players <= 4; players++) {
            for (const std::size_t records : {0u, 1u, 700u, 5000u, 20011u}) {
                const std::size_t inputs = records * static_cast<std::size_t>(players);
                std::vector<unsigned char> bytes(inputs * static_cast<std::size_t>(c.stride));
                for (unsigned char& b : bytes)
                    b = static_cast<unsigned char>(random() % 101 - 50);  // -50 to 50
                for (std::size_t i = 0; i < inputs; i++) {
                    unsigned char* in = bytes.data() + i * static_cast<std::size_t>(c.stride);
                    // Random bytes such as 206 have the top bits set and could be events by
                    // chance. Clearing both bits leaves the events to the two rare cases below.
                    in[c.buttons_at] &= 0x3f;
                    if (random() % 997 == 0)
                        in[c.buttons_at] = static_cast<unsigned char>(0x80 | random() % 128);
                    if (random() % 1999 == 0)
                        in[c.buttons_at] = static_cast<unsigned char>(0x40 | random() % 64);
                    // Values up to 63 also set bit 5, which belongs to none of the five actions
                    // and must not be counted.
                    if (c.action_at >= 0)
                        in[c.action_at] = random() % 499 == 0 ? static_cast<unsigned char>(random() % 64) : 0;
                    // Only batches of more than 3000 inputs hold a turbo move, 51 or 205 (-51), in
                    // the last input but one. A look that stopped early or dropped the tail would
                    // miss it, and the smaller batches check that calm moves raise no turbo.
                    if (inputs > 3000 && i == inputs - 2)  // turbo only near the end
                        in[random() % 2 ? c.forward_at : c.side_at] = random() % 2 ? 51 : 205;
                }
                SCOPED_TRACE(std::to_string(c.stride) + " bytes, " + std::to_string(players) + " players, " +
                             std::to_string(records) + " records");
                input_tally t(c, players);
                // Two calls must add up to one count. An odd number splits unevenly, 20011 into
                // 10005 and 10006, and a single record leaves the first call with none.
                const std::size_t half = records / 2;
                t.add_records(bytes.data(), half);
                // The offset is in bytes while the count is in records: for 700 records of 4
                // players with 7-byte inputs, the second half starts at 350 * 28 = 9800.
                t.add_records(bytes.data() + half * static_cast<std::size_t>(players * c.stride), records - half);
                const input_counts want = by_the_rules(bytes, c, inputs);
                EXPECT_EQ(t.counts().turbo, want.turbo);
                EXPECT_EQ(t.counts().pauses, want.pauses);
                EXPECT_EQ(t.counts().saves, want.saves);
                EXPECT_EQ(t.counts().joins, want.joins);
                EXPECT_EQ(t.counts().actions, want.actions);
            }
        }
    }
}

TEST(analysis_rules, signed_line_of_a_features_lump)
{
    // The accepted form is a first line, then 0x, 1 to 16 hex digits of either case, a dash and 32
    // digest digits. Zero bytes may follow to the end of the lump, but neither a line end nor
    // anything after the zeros. Without a line before it, the signed line is not read.
    const std::string digest = "0123456789abcdef0123456789abcdef";
    const struct {
        std::string lump;
        bool read;
        std::uint64_t number;
    } cases[] = {
        {"Tachyeres pteneres\n0x0000000000000000-" + digest + std::string(4, '\0'), true, 0},
        {"Join\n0x0800000080000000-" + digest, true, 0x0800000080000000},
        {"x\n0x1-" + digest, true, 1},
        {"x\n0xFfFfFfFfFfFfFfFf-" + digest, true, UINT64_MAX},
        {"x\n0x10000000000000000-" + digest, false, 0},  // 17 digits
        {"x\n0x-" + digest, false, 0},
        {"x\n0xg-" + digest, false, 0},
        {"x\n1-" + digest, false, 0},
        {"x\n0x1-" + digest.substr(1), false, 0},
        {"x\n0x1-" + digest + "\n", false, 0},
        {"x\n0x1-" + digest + std::string(2, '\0') + "0", false, 0},
        {"0x1-" + digest, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lump);
        const std::optional<signed_features> s = signed_line(c.lump);
        ASSERT_EQ(s.has_value(), c.read);
        if (s) {
            EXPECT_EQ(s->number, c.number);
            EXPECT_EQ(s->digest, digest);
        }
    }
    // The digits as they stand: capitals are kept, and never match.
    EXPECT_EQ(signed_line("x\n0x1-" + std::string(32, 'A'))->digest, std::string(32, 'A'));
}

// The feature number is hashed as 8 bytes, however many digits it has.
TEST(analysis_rules, signature_hashes_the_number_as_eight_bytes)
{
    const std::string demo = testlib::demo(testlib::header13{}, 20);
    const auto digest_of = [&demo](const std::string& tail) { return md5_hex(demo + tail); };
    const auto valid = [&demo](const std::string& lump) {
        // The hash handed over has taken in the demo alone; the number's bytes are left for
        // signature_valid to add.
        md5 m;
        m.add(demo);
        return signature_valid(signed_line(lump).value(), m);
    };
    // The explicit length keeps the seven zero bytes, as a plain literal would end at the first
    // one. The 1 stands first because the number is hashed lowest byte first.
    const std::string eight("\x01\0\0\0\0\0\0\0", 8);
    EXPECT_TRUE(valid("x\n0x01-" + digest_of(eight)));
    EXPECT_TRUE(valid("x\n0x0000000000000001-" + digest_of(eight)));
    EXPECT_FALSE(valid("x\n0x01-" + digest_of("\x01")));
    EXPECT_FALSE(valid("x\n0x02-" + digest_of(eight)));
    std::string upper = digest_of(eight);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Were the digest made of decimal digits alone, capitals would change nothing and the next
    // check would prove nothing.
    ASSERT_NE(upper, digest_of(eight));
    EXPECT_FALSE(valid("x\n0x01-" + upper));
}

TEST(analysis_rules, complevel_of_the_dos_layouts)
{
    // The header alone is enough here, with no tics behind it: the version byte selects the
    // layout, and the level comes from that, the footer's number and the IWAD's name.
    const auto level = [](int version, std::optional<int> footer, std::optional<std::string> iwad) {
        testlib::header13 h;
        h.version = version;
        const std::string header = testlib::bytes_of(h);
        return dos_complevel(recognise(header), header, footer, iwad);
    };
    using o = std::optional<int>;
    using w = std::optional<std::string>;
    // Versions 104 and 106 give 1 whatever the IWAD. From 107 to 109 the IWAD decides between 2, 3
    // and 4, with 2 when none is named. The name is compared without its folder, after either kind
    // of slash, and without regard to case, but as a whole: a .bak ending makes it another file.
    EXPECT_EQ(level(104, o(), w()), 1);
    EXPECT_EQ(level(106, o(), w("freedoom1.wad")), 1);
    EXPECT_EQ(level(107, o(), w()), 2);
    EXPECT_EQ(level(109, o(), w("freedoom2.wad")), 2);
    EXPECT_EQ(level(109, o(), w("doom2.wad")), 2);
    EXPECT_EQ(level(107, o(), w("freedoom1.wad")), 3);
    EXPECT_EQ(level(109, o(), w("DOOM.WAD")), 3);
    EXPECT_EQ(level(108, o(), w("/games/doom/doomu.wad")), 3);
    EXPECT_EQ(level(109, o(), w("C:\\doom\\Tnt.wad")), 4);
    EXPECT_EQ(level(109, o(), w("plutonia.wad")), 4);
    EXPECT_EQ(level(109, o(), w("freedoom1.wad.bak")), 2);
    EXPECT_EQ(level(109, o(0), w("freedoom1.wad")), 0);  // the footer's -complevel wins
    EXPECT_EQ(level(104, o(3), w()), 3);
    // Version 111 has no level to fall back on, so the IWAD does not help and only the footer's
    // number gives one.
    EXPECT_EQ(level(111, o(), w("freedoom1.wad")), o());
    EXPECT_EQ(level(111, o(2), w()), 2);
    // A layout with a level of its own, and one without a version.
    const std::string boom = testlib::bytes_of(testlib::boom_header(202));
    // In both cases the footer's 2 is passed in and must be ignored.
    EXPECT_EQ(dos_complevel(recognise(boom), boom, o(2), w()), o());
    const std::string old = testlib::bytes_of(testlib::header7{});
    EXPECT_EQ(dos_complevel(recognise(old), old, o(2), w()), o());
}

TEST(analysis_rules, what_the_footers_command_line_says)
{
    // The quotes around the IWAD's name are taken off.
    const command_line_facts a = facts_of("-iwad \"freedoom1.wad\" -complevel 3 -solo-net");
    EXPECT_EQ(a.complevel, 3);
    EXPECT_EQ(a.iwad, "freedoom1.wad");
    EXPECT_TRUE(a.solo_net);
    EXPECT_FALSE(a.coop_spawns);
    // Options are matched in any case. A -complevel that is a word, is missing or is negative
    // leaves the level unset rather than 0, since 0 is a level of its own.
    const command_line_facts b = facts_of("-COOP_SPAWNS -complevel vanilla -iwad doom2.wad");
    EXPECT_EQ(b.complevel, std::nullopt);
    EXPECT_TRUE(b.coop_spawns);
    EXPECT_FALSE(b.solo_net);
    EXPECT_EQ(facts_of("-complevel").complevel, std::nullopt);
    EXPECT_EQ(facts_of("-complevel -1").complevel, std::nullopt);
    // An option counts only as a whole word, so a longer one that begins with it does not set the
    // fact.
    EXPECT_FALSE(facts_of("-solo-netx -file -coop_spawns.wad").solo_net);
}

TEST(analysis_rules, category_other_only_when_certain)
{
    const auto other = [](int skill, bool nomonsters, bool respawn, bool fast) {
        category_facts f;
        f.skill = skill;
        f.nomonsters = nomonsters;
        f.respawn = respawn;
        f.fast = fast;
        return category_other(f);
    };
    EXPECT_TRUE(other(1, false, false, false));
    EXPECT_TRUE(other(3, false, false, false));
    EXPECT_FALSE(other(4, false, false, false));
    EXPECT_FALSE(other(5, false, false, false));
    EXPECT_FALSE(other(4, true, false, false));  // NoMo, or another as played
    EXPECT_TRUE(other(5, true, false, false));
    EXPECT_TRUE(other(4, false, true, false));
    EXPECT_TRUE(other(4, true, false, true));
    EXPECT_FALSE(other(5, false, true, true));  // nightmare respawns and is fast anyway
    // Each flag is tried alone on a fresh skill 4 run. The check before it is set shows that the
    // run was not in the category already, so the flag by itself makes the difference.
    for (const auto set : {&category_facts::turbo, &category_facts::dsda, &category_facts::solo_net,
                           &category_facts::coop_spawns}) {
        category_facts f;
        f.skill = 4;
        EXPECT_FALSE(category_other(f));
        f.*set = true;
        EXPECT_TRUE(category_other(f));
    }
}

}  // namespace
