// End-to-end tests of -totext and -fromtext: every kind of demo the
// program reads goes to text and back byte for byte, each token makes its
// input bytes, hand edits of the tics and the header build the demo they
// say, and a wrong text is refused with its line, nothing written.
#include "harness.h"
#include "lib/footer_bytes.h"

#include <string>
#include <vector>

using namespace e2e;

namespace {

// The three times differ, so a file's time tells where it came from: in_time belongs to the demo
// given to -totext, text_time to the text given to -fromtext, and old_time to an output that a
// refused text must leave alone.
const mtime in_time = kept_time({1234567890, 123456789});
const mtime text_time = kept_time({1300000000, 987654321});
const mtime old_time = kept_time({1100000000, 5});

// Tic bytes never 128 at an input's start: the tests' own pattern, with
// each input's first byte kept below 128.
std::string safe_tics(int count, int record, int input, int seed = 1)
{
    std::string t = tics(count, record, seed);
    // The loop steps from one player's input to the next, not from tic to tic: with a record of 16
    // and an input of 4 it visits bytes 0, 4, 8 and 12 of each tic. Clearing the top bit turns 128
    // into 0 and 133 into 5; a 128 left there would read as the end marker and cut the tics short.
    // input must be above 0 for the loop to advance.
    for (std::size_t i = 0; i < t.size(); i += static_cast<std::size_t>(input))
        t[i] = static_cast<char>(t[i] & 0x7f);
    return t;
}

std::string header_of(const header13& h)
{
    return bytes_of(h);
}

// The lines of a text; the text of lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // The newline is dropped and an empty line is kept: "a\n\nb\n" gives "a", "" and "b". An
        // empty text gives no lines.
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string text_of(const std::vector<std::string>& lines)
{
    // The inverse of lines_of: every line gets its newline back, the last one too, so a test can
    // append a further line straight to the result.
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

// The index of the line that begins with prefix; -1 when none does.
int line_with(const std::vector<std::string>& lines, const std::string& prefix)
{
    // The first match wins, and a line shorter than the prefix cannot match. Callers that look for
    // a tic pass its number with the space after it, so "1 " finds tic 1 and not tic 10.
    for (std::size_t i = 0; i < lines.size(); i++) {
        if (lines[i].compare(0, prefix.size(), prefix) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

struct kind {
    const char* name;
    std::string bytes;
    // Adds -heretic to the -totext run, and tells whether the text must say "game: heretic". The
    // way back gets no such option.
    bool heretic = false;
};

std::vector<kind> every_kind()
{
    header13 four;
    four.players = {1, 1, 1, 1};
    four.viewer = 2;
    header13 flags;
    // Values other than 0 and 1: a text that kept these flags as a mere yes or no would not build
    // the same bytes again.
    flags.respawn = 7;
    flags.fast = 255;
    flags.nomonsters = 2;
    header7 old;
    // Two players take part, so the tics made with this header are 8 bytes, 2 inputs of 4.
    old.players = {1, 0, 1, 0};
    header13 lt;
    // Version 111 has long tics: the turn takes two bytes, which makes an input 5 bytes instead of
    // 4.
    lt.version = 111;
    // The eight bits one by one, none of them, all of them, and mixes of 0x02, 0x04 and 0x20, the
    // bits that bring further bytes after the action byte. Those make the record length vary from
    // tic to tic.
    const std::vector<int> actions = {0, 0x02, 0x04, 0x20, 0x26, 0x01, 0x08, 0x10, 0x40, 0x80, 0x06, 0x22, 0xff};
    header_boom two = mbf21_header();
    two.players = {1, 1, 0, 0};
    const std::string mbf21 = bytes_of(mbf21_header());
    // The record size given to safe_tics must be the number of players times the input size: 16
    // for four players of 4 bytes, 14 for two Heretic players of 7. A wrong product would leave a
    // partial tic where a whole one is meant. The strings that hold a zero byte are built with an
    // explicit length, since a plain literal would end at that byte. The later entries vary what
    // follows the tics: a partial tic, no end marker, no tics, and several kinds of footer.
    std::vector<kind> kinds = {
        {"1.9, one player", header_of(header13()) + safe_tics(40, 4, 4) + end_marker},
        {"1.9, four players", header_of(four) + safe_tics(30, 16, 4) + end_marker},
        {"1.9, flags of any value", header_of(flags) + safe_tics(5, 4, 4) + end_marker},
        {"1.4", header_of(header13{104}) + safe_tics(5, 4, 4) + end_marker},
        {"7-byte header", bytes_of(old) + safe_tics(20, 8, 4) + end_marker},
        {"1.91 long tics", header_of(lt) + safe_tics(20, 5, 5) + end_marker},
        {"Boom 2.00", demo(boom_header(200), 12, 4)},
        {"Boom 2.01", demo(boom_header(201), 12, 4)},
        {"Boom 2.02", demo(boom_header(202), 12, 4)},
        {"MBF", demo(mbf_header(203), 12, 4)},
        {"LxDoom", demo(lxdoom_header(), 12, 4)},
        {"PrBoom 2.1", demo(mbf_header(210), 12, 4)},
        {"PrBoom 2.5 long tics", demo(mbf_header(214), 12, 5)},
        {"MBF21", demo(mbf21_header(), 12, 5)},
        {"MBF21 without options", demo(mbf21_header(0), 12, 5)},
        {"MBF21 two players", demo(two, 12, 5)},
        {"DSDA 1, every action", dsda_demo(1, mbf21, dsda_records(26, 1, 5, actions), 26)},
        {"DSDA 2, two players", dsda_demo(2, bytes_of(two), dsda_records(26, 2, 5, actions), 26)},
        {"DSDA 3, 1.9", dsda_demo(3, header_of(header13()), dsda_records(13, 1, 4, actions), 13)},
        {"DSDA with a footer", dsda_demo(2, mbf21, dsda_records(5, 1, 5, actions), 5, testlib::dsda_footer)},
        {"Heretic 1.9", header_of(header13()) + safe_tics(20, 6, 6) + end_marker, true},
        {"Heretic 7-byte, long tics and flags", bytes({2, 5, 9, 0x33, 1, 0, 0}) + safe_tics(9, 14, 7) + end_marker,
         true},
        {"Heretic MBF21", demo(mbf21_header(), 6, 7), true},
        {"Heretic DSDA", dsda_demo(2, mbf21, dsda_records(13, 1, 7, actions), 13), true},
        {"partial last tic", header_of(four) + safe_tics(3, 16, 4) + std::string("\x05\x06\x07", 3) + end_marker},
        {"no end marker", header_of(header13()) + safe_tics(7, 4, 4)},
        {"partial tic, no end marker", header_of(four) + safe_tics(3, 16, 4) + std::string("\x05\x86", 2)},
        {"header alone", header_of(header13())},
        {"header and end marker", header_of(header13()) + end_marker},
        {"PWAD footer", header_of(header13()) + safe_tics(9, 4, 4) + end_marker + testlib::dsda_footer},
        {"made PWAD footer", header_of(header13()) + safe_tics(9, 4, 4) + end_marker +
                                 testlib::pwad({{"PORTNAME", "some port 1.0"}, {"", "\n"}, {"CMDLINE", std::string("a\0b", 3)}})},
        {"text footer", header_of(header13()) + safe_tics(9, 4, 4) + end_marker + testlib::woof_footer},
        {"unknown footer", header_of(header13()) + safe_tics(9, 4, 4) + end_marker + std::string("\x80\x00\xff zz", 6)},
        {"every byte after an early end marker", header_of(header13()) + safe_tics(3, 4, 4) + end_marker +
                                                     tics(20, 4, 3, true)},
    };
    // Every value of every input byte, in one demo.
    std::string all;
    // One tic for each b. The first byte keeps to 0 to 127 so that no tic reads as the end marker,
    // while the other three run through all 256 values. For b = 200 the tic is 72, 200, 55, 200.
    for (int b = 0; b < 256; b++)
        all += std::string({static_cast<char>(b & 0x7f), static_cast<char>(b), static_cast<char>(255 - b),
                            static_cast<char>(b)});
    kinds.push_back({"every byte value", header_of(header13()) + all + end_marker});
    return kinds;
}

// The two directions use separate names, in.lmp to in.txt and edit.txt to out.lmp, so a test can
// build a demo and still compare it with the input it started from. Each call overwrites the files
// of the one before.
class text_test : public temp_dir_test {
protected:
    // -totext of in.lmp into in.txt; its text.
    std::string to_text(const std::string& bytes, bool heretic = false)
    {
        put("in.lmp", bytes, in_time);
        std::vector<std::string> args = {"-totext", "in.lmp", "in.txt"};
        // The option has to stand before -totext: a word after a job's own words is refused as an
        // unexpected argument.
        if (heretic)
            args.insert(args.begin(), "-heretic");
        run_result r = tavorin(args);
        // These checks are EXPECT and not ASSERT, because a fatal assertion needs a function that
        // returns void. After a failure the test goes on with whatever in.txt holds.
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, std::string(1, square) + " \"in.lmp\" " + guillemet + " \"in.txt\" : as text .... [done]\n");
        // The text takes over the time of the demo it was made from.
        EXPECT_EQ(get_mtime(path("in.txt")), in_time);
        return read_file(path("in.txt"));
    }

    // -fromtext of the text into out.lmp: its run.
    run_result from_text(const std::string& text)
    {
        // Nothing is checked here, so that the tests of refused texts can use the same call and
        // judge the exit code and the message themselves.
        put("edit.txt", text, text_time);
        return tavorin({"-fromtext", "edit.txt", "out.lmp"});
    }

    // The demo a text builds; fails the test when it is refused.
    std::string built(const std::string& text)
    {
        run_result r = from_text(text);
        // The whole text is printed on failure, as the refusal names a line by its number.
        EXPECT_EQ(r.code, 0) << r.out << r.err << text;
        EXPECT_EQ(r.err, "");
        // The time comes from the text given to -fromtext, not from the moment of the run.
        EXPECT_EQ(get_mtime(path("out.lmp")), text_time);
        return read_file(path("out.lmp"));
    }
};

TEST_F(text_test, every_kind_of_demo_goes_to_text_and_back_byte_for_byte)
{
    for (const kind& k : every_kind()) {
        SCOPED_TRACE(k.name);
        const std::string text = to_text(k.bytes, k.heretic);
        // Newline and the range 0x20 to 0x7e are allowed, so a tab, a carriage return or a raw
        // footer byte in the text fails. The ASSERT stops at the first bad character instead of
        // reporting thousands.
        for (const char c : text)
            ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "not ASCII: " << int(c);
        // Checked both ways: a Heretic demo must have the line, and a Doom demo must not.
        EXPECT_EQ(text.find("game: heretic") != std::string::npos, k.heretic);
        // No -heretic needed: the text says so.
        EXPECT_TRUE(same_bytes(built(text), k.bytes));
        // Neither run may have touched the input demo.
        EXPECT_TRUE(same_bytes(read_file(path("in.lmp")), k.bytes));
        // CR LF reads as LF.
        std::string crlf;
        for (const char c : text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_TRUE(same_bytes(built(crlf), k.bytes));
    }
}

TEST_F(text_test, the_text_says_what_it_holds)
{
    // Players 1 and 3 take part, so the text names Green and Brown and gives a tic two inputs,
    // with no column for the absent players.
    header13 h;
    h.players = {1, 0, 1, 0};
    h.skill = 4;
    h.map = 7;
    // One tic of two inputs. 25, 0, 3, 1 becomes "mf25 tl3 a", where the zero strafe leaves no
    // token, and the four zeros of the second input become "-".
    std::string record = {25, 0, 3, 1, 0, 0, 0, 0};
    const std::string text = to_text(header_of(h) + record + end_marker + testlib::woof_footer);
    const std::string want_start =
        "game: doom\n"
        "layout: 1.x\n"
        "version: 109  # 1.9\n"
        "skill: 4\n"
        "episode: 1\n"
        "map: 7\n"
        "mode: 0\n"
        "respawn: 0\n"
        "fast: 0\n"
        "nomonsters: 0\n"
        "recording player: 0  # Green\n"
        "players: Green Brown\n"
        "# tic Green Brown\n"
        "1 mf25 tl3 a | -\n"
        "end: marker\n"
        "footer: text\n"
        "text: Woof 10.5.1\n";
    // The wanted lines are searched for as one block, so their order and what stands between them
    // count, while lines before or after the block do not matter.
    EXPECT_NE(text.find(want_start), std::string::npos) << text;
}

TEST_F(text_test, each_token_makes_its_bytes)
{
    struct token_case {
        const char* line;
        std::string input;  // the one player's input it makes
    };
    const auto b = [](std::initializer_list<int> v) { return bytes(v); };
    // The four bytes are forward, strafe, turn and buttons. Backward, left strafe and right turn
    // are stored as 256 minus the amount: mb1 is 255, sl7 is 249, tr3 is 253. A weapon goes in as
    // its number less one, shifted by 3, with bit 4 set, so w8 is 4 + 56 = 60; save7 is 0x82 + 28
    // = 0x9e. raw gives the button byte as it stands. The last cases show that the order of
    // tokens, tabs and extra spaces do not matter, and that # starts a comment.
    const std::vector<token_case> doom = {
        {"-", b({0, 0, 0, 0})},          {"mf50", b({50, 0, 0, 0})},       {"mb127", b({129, 0, 0, 0})},
        {"mb1", b({255, 0, 0, 0})},      {"sr40", b({0, 40, 0, 0})},      {"sl128", b({0, 128, 0, 0})},
        {"tl127", b({0, 0, 127, 0})},    {"tr3", b({0, 0, 253, 0})},      {"a", b({0, 0, 0, 1})},
        {"u", b({0, 0, 0, 2})},          {"w1", b({0, 0, 0, 4})},         {"w8", b({0, 0, 0, 4 | 7 << 3})},
        {"join", b({0, 0, 0, 0x40})},    {"pause", b({0, 0, 0, 0x81})},   {"save0", b({0, 0, 0, 0x82})},
        {"save7", b({0, 0, 0, 0x82 | 7 << 2})}, {"raw08", b({0, 0, 0, 8})}, {"rawff", b({0, 0, 0, 255})},
        {"mf25 sl7 tr1 a u w3", b({25, 249, 255, 1 | 2 | 4 | 2 << 3})},
        {"  u   mf1\ta  ", b({1, 0, 0, 3})}, {"a # fire", b({0, 0, 0, 1})},
    };
    // A demo of one tic whose line each case replaces, in the second
    // player's input.
    header13 two;
    two.players = {1, 1, 0, 0};
    // Eight zero bytes are one idle tic of two players, which gives the text a line "1 " to
    // replace.
    const std::string text = to_text(header_of(two) + std::string(8, '\0') + end_marker);
    std::vector<std::string> lines = lines_of(text);
    const int at = line_with(lines, "1 ");
    // Stops the test before a -1 could be turned into a huge index.
    ASSERT_GE(at, 0) << text;
    for (const token_case& c : doom) {
        SCOPED_TRACE(c.line);
        lines[static_cast<std::size_t>(at)] = std::string("1 - | ") + c.line;
        // The first input must stay four zeros, so a token that landed in the wrong player's input
        // would show.
        EXPECT_TRUE(same_bytes(built(text_of(lines)), header_of(two) + std::string(4, '\0') + c.input + end_marker));
    }

    // Long tics: a two-byte turn; Heretic: look, fly and an artifact.
    header13 lt;
    lt.version = 111;
    lines = lines_of(to_text(header_of(lt) + std::string(5, '\0') + end_marker));
    // The turn is stored low byte first: 32767 is 0x7fff, thus 255, 127. A right turn of 32768 is
    // 0x8000, thus 0, 128, one step further than the left turn can go.
    lines[static_cast<std::size_t>(line_with(lines, "1 "))] = "1 tl32767";
    EXPECT_TRUE(same_bytes(built(text_of(lines)), header_of(lt) + b({0, 0, 255, 127, 0}) + end_marker));
    lines[static_cast<std::size_t>(line_with(lines, "1 "))] = "1 tr32768 mf1";
    EXPECT_TRUE(same_bytes(built(text_of(lines)), header_of(lt) + b({1, 0, 0, 128, 0}) + end_marker));
    lines = lines_of(to_text(header_of(header13()) + std::string(6, '\0') + end_marker, true));
    // Look and fly share one byte, look in the low four bits and fly in the high four: look3 fly2
    // makes 0x23. The artifact has the last byte to itself.
    lines[static_cast<std::size_t>(line_with(lines, "1 "))] = "1 look3 fly2 art7 a";
    EXPECT_TRUE(same_bytes(built(text_of(lines)), header_of(header13()) + b({0, 0, 0, 1, 0x23, 7}) + end_marker));

    // DSDA: the action byte and its bytes; the extension counts anew.
    const std::string inner = bytes_of(mbf21_header());
    lines = lines_of(to_text(dsda_demo(2, inner, dsda_idle(1, 5), 1)));
    const std::size_t tic = static_cast<std::size_t>(line_with(lines, "1 "));
    // The number after act is in hex, and the values after = follow the action byte. One replaced
    // line and four inserted ones make five tics out of one.
    lines[tic] = "1 mf2 act26=1,2,3,4";
    lines.insert(lines.begin() + static_cast<long>(tic) + 1, {"2 act01", "3 act02=9", "4 act04=8", "5 act20=7,6"});
    // The records are 10, 6, 7, 7 and 8 bytes long: 5 bytes of input, the action byte, then four,
    // none, one, one and two further bytes. The 5 given to dsda_demo below must match the number
    // of tics, not the 1 of the demo the text came from.
    const std::string records = b({2, 0, 0, 0, 0, 0x26, 1, 2, 3, 4}) + b({0, 0, 0, 0, 0, 1}) +
                                b({0, 0, 0, 0, 0, 2, 9}) + b({0, 0, 0, 0, 0, 4, 8}) + b({0, 0, 0, 0, 0, 0x20, 7, 6});
    EXPECT_TRUE(same_bytes(built(text_of(lines)), dsda_demo(2, inner, records, 5)));

    // A run of idle tics.
    lines = lines_of(to_text(header_of(two) + std::string(8, '\0') + end_marker));
    // Three tics of two idle players are 3 x 8 = 24 zero bytes.
    lines[static_cast<std::size_t>(line_with(lines, "1 "))] = "idle 3";
    EXPECT_TRUE(same_bytes(built(text_of(lines)), header_of(two) + std::string(24, '\0') + end_marker));
}

TEST_F(text_test, hand_edits_build_the_demo_they_say)
{
    header13 h;
    h.players = {1, 1, 0, 0};
    const std::string t = safe_tics(6, 8, 4);
    // Tics are counted from 1, as in the text: tic(3) is the 8 bytes from offset 16.
    const auto tic = [&t](int k) { return t.substr(static_cast<std::size_t>(8 * (k - 1)), 8); };
    // Every wanted demo ends with this footer, so an edit of the tics or the header must also
    // leave the footer whole.
    const std::string footer = testlib::dsda_footer;
    const std::string text = to_text(header_of(h) + t + end_marker + footer);
    const std::vector<std::string> lines = lines_of(text);
    // Looks in the unedited lines, so the index fits a copy only until a line is added to or taken
    // from it.
    const auto line_of = [&](int k) { return static_cast<std::size_t>(line_with(lines, std::to_string(k) + " ")); };
    const auto demo_of = [&](const header13& head, const std::string& tics) {
        return header_of(head) + tics + end_marker + footer;
    };
    struct edit_case {
        const char* what;
        std::vector<std::string> lines;
        std::string want;
        int tics = 6;  // the report counts
    };
    std::vector<edit_case> cases;
    std::vector<std::string> l = lines;
    // The remaining lines still read 1, 2, 4, 5, 6. The gap must be accepted, since the order of
    // the lines makes the tics and not their numbers.
    l.erase(l.begin() + static_cast<long>(line_of(3)));
    cases.push_back({"tic 3 removed", l, demo_of(h, tic(1) + tic(2) + tic(4) + tic(5) + tic(6)), 5});
    l = lines;
    // The inserted line is itself an element of the vector; inserting a single value is defined
    // for that case, so no copy is needed first.
    l.insert(l.begin() + static_cast<long>(line_of(2)), l[line_of(2)]);
    cases.push_back({"tic 2 twice", l, demo_of(h, tic(1) + tic(2) + tic(2) + tic(3) + tic(4) + tic(5) + tic(6)), 7});
    l = lines;
    std::swap(l[line_of(1)], l[line_of(6)]);
    cases.push_back({"tics 1 and 6 swapped", l, demo_of(h, tic(6) + tic(2) + tic(3) + tic(4) + tic(5) + tic(1))});
    l = lines;
    // Both inputs of the tic change: "mf10 a" is 10, 0, 0, 1, and "sl3" is 0, 253, 0, 0.
    l[line_of(4)] = "4 mf10 a | sl3";
    cases.push_back({"tic 4 changed", l, demo_of(h, tic(1) + tic(2) + tic(3) + bytes({10, 0, 0, 1, 0, 253, 0, 0}) +
                                                      tic(5) + tic(6))});
    l = lines;
    // Changed before the insertion below, which moves this line down by four; afterwards
    // line_of(5) would point at the first blank line.
    l[line_of(5)] = "mf1 | mf2";
    l.insert(l.begin() + static_cast<long>(line_of(5)), {"", "   ", "# a comment", "\t"});
    cases.push_back({"a line without its number, blank lines and comments", l,
                     demo_of(h, tic(1) + tic(2) + tic(3) + tic(4) + bytes({1, 0, 0, 0, 2, 0, 0, 0}) + tic(6))});
    l = lines;
    // erase leaves out its end position, hence the + 1 to take tic 6 as well.
    l.erase(l.begin() + static_cast<long>(line_of(1)), l.begin() + static_cast<long>(line_of(6)) + 1);
    cases.push_back({"every tic removed", l, demo_of(h, ""), 0});
    header13 changed = h;
    changed.skill = 0;
    changed.episode = 4;
    changed.map = 9;
    changed.mode = 2;
    changed.respawn = 200;
    changed.viewer = 1;
    // Version 104 keeps the 13-byte header, so the tics need no change. A version of another
    // layout is refused, as the test of wrong texts shows.
    changed.version = 104;
    l = lines;
    for (std::string& line : l) {
        // The colon is part of each prefix, so a key matches as a whole.
        for (const auto& kv : std::vector<std::pair<std::string, std::string>>{
                 {"skill:", "skill: 0"}, {"episode:", "episode: 4"}, {"map:", "map: 9"}, {"mode:", "mode: 2"},
                 {"respawn:", "respawn: 200  # any value"}, {"recording player:", "recording player: Indigo"}, {"version:", "version: 104"}}) {
            if (line.compare(0, kv.first.size(), kv.first) == 0)
                line = kv.second;
        }
    }
    cases.push_back({"header values changed", l, demo_of(changed, t)});
    header13 green = h;
    green.players = {1, 0, 0, 0};
    l = lines;
    // Players may be given as four numbers as well as by name.
    l[static_cast<std::size_t>(line_with(l, "players:"))] = "players: 1 0 0 0";
    // With one player left, every tic must drop to one input, or the text is refused.
    for (int k = 1; k <= 6; k++)
        l[line_of(k)] = std::to_string(k) + " mf" + std::to_string(k);
    std::string green_tics;
    for (int k = 1; k <= 6; k++)
        green_tics += bytes({k, 0, 0, 0});
    cases.push_back({"a player less, the tics with one input", l, demo_of(green, green_tics)});

    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(same_bytes(built(text_of(c.lines)), c.want));
        // The program's own report on the built demo gives a second check of the tic count, apart
        // from the bytes.
        run_result r = tavorin({"out.lmp"});
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find("Game Tics     : " + std::to_string(c.tics) + "\n"), std::string::npos) << r.out;
    }
}

TEST_F(text_test, a_wrong_text_is_refused_with_its_line_and_nothing_is_written)
{
    header13 h;
    h.players = {1, 1, 0, 0};
    const std::string text = to_text(header_of(h) + safe_tics(4, 8, 4) + end_marker);
    const std::vector<std::string> lines = lines_of(text);
    const int first_tic = line_with(lines, "1 ");
    const int skill = line_with(lines, "skill:");
    const int end = line_with(lines, "end:");
    ASSERT_GE(first_tic, 0);
    struct error_case {
        std::string text;
        std::string message;
    };
    // Works on a fresh copy each time, so every case holds just one wrong line.
    const auto with = [&lines](int at, const std::string& line) {
        std::vector<std::string> l = lines;
        l[static_cast<std::size_t>(at)] = line;
        return text_of(l);
    };
    // Turns an index from 0 into the line number from 1 that the message uses.
    const auto n = [](int at) { return "line " + std::to_string(at + 1) + ": "; };
    const std::string last_tic = std::to_string(first_tic + 4);
    const std::vector<error_case> cases = {
        {with(first_tic + 2, "3 mz | -"), n(first_tic + 2) + "unknown token \"mz\""},
        {with(first_tic, "1 mf50"), n(first_tic) + "2 players take part, and this tic has 1 input"},
        {with(first_tic, "1 - | - | -"), n(first_tic) + "2 players take part, and this tic has more inputs"},
        {with(first_tic, "1 | -"), n(first_tic) + "an input without tokens (- for an idle one)"},
        {with(first_tic, "1 mb128 | -"), n(first_tic) + "mb128 here would read as the end marker"},
        {with(first_tic, "1 mf128 | -"), n(first_tic) + "\"mf128\": mf takes 0 to 127"},
        {with(first_tic, "1 mf1 mf2 | -"), n(first_tic) + "\"mf2\": this input moves that way twice"},
        {with(first_tic, "1 w9 | -"), n(first_tic) + "\"w9\": w takes a weapon 1 to 8"},
        {with(first_tic, "1 save8 | -"), n(first_tic) + "\"save8\": save takes a slot 0 to 7"},
        {with(first_tic, "1 rawxyz | -"), n(first_tic) + "\"rawxyz\": raw takes a byte in hex"},
        {with(first_tic, "1 look3 | -"), n(first_tic) + "unknown token \"look3\""},
        {with(first_tic, "1 act01 | -"), n(first_tic) + "unknown token \"act01\""},
        {with(first_tic, "1 mf1 | - \xc3\xa9"), n(first_tic) + "a byte that is not ASCII text"},
        {with(skill, "skill: 9"), n(skill) + "Invalid skill level, offset 1 - \"9\""},
        {with(skill, "skill: 300"), n(skill) + "skill must be a number 0 to 255"},
        {with(skill, "skil: 1"), n(skill) + "unknown key \"skil\""},
        {with(line_with(lines, "players:"), "players: Green Mauve"), n(line_with(lines, "players:")) + "unknown player \"Mauve\""},
        {with(line_with(lines, "players:"), "players: 0 0 0 0"), n(line_with(lines, "players:")) + "No active player found! Offset 9, 10, 11, 12."},
        {with(line_with(lines, "layout:"), "layout: 2.x"), n(line_with(lines, "layout:")) + "unknown layout \"2.x\" for doom"},
        {with(line_with(lines, "version:"), "version: 221"), n(line_with(lines, "version:")) + "this header makes a \"mbf21\" demo, not \"1.x\""},
        {with(end, "end: maybe"), n(end) + "end: marker or none"},
        {with(end, "partial: 01 02 03 04 05 06 07 08"), n(end) + "partial: fewer bytes than a whole tic's 8"},
        {text + "5 - | -\n", "line " + std::to_string(lines.size() + 1) + ": a tic after the end of the tics"},
        {text + "footer: raw\n", "line " + std::to_string(lines.size() + 1) + ": an empty footer"},
        {with(0, "bytes 3: 01"), n(0) + "header byte 3 is no byte of its own in a \"1.x\" header of 13 bytes"},
        {with(0, "bytes 13: 01"), n(0) + "header byte 13 is no byte of its own in a \"1.x\" header of 13 bytes"},
        {with(skill, "# no skill"), n(first_tic) + "the header has no skill"},
        {"", "line 1: no header: a demo text begins with its header"},
        {"# nothing but a comment\n\n", "line 3: no header: a demo text begins with its header"},
        {"1 mf50\n", "line 1: the header must come first, with its layout"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.message);
        // An older file stands at the output before each run, so the check after it proves that a
        // refusal neither replaces the file nor changes its time.
        put("out.lmp", "old", old_time);
        run_result r = from_text(c.text);
        EXPECT_EQ(r.code, 2);
        // The job's line is already begun when the text is refused, so the message follows it on
        // standard output, and standard error stays empty.
        EXPECT_EQ(r.out, std::string(1, square) + " \"edit.txt\" " + guillemet + " \"out.lmp\" : from text \n" +
                             c.message + "\n");
        EXPECT_EQ(r.err, "");
        expect_file("out.lmp", "old", old_time);
    }
}

// Two recordings that part at a tic: their texts agree up to that tic's
// line, which names it, as diff shows.
TEST_F(text_test, two_texts_part_at_the_line_of_the_first_tic_whose_inputs_differ)
{
    header13 h;
    h.players = {1, 1, 0, 0};
    const std::string same = safe_tics(40, 8, 4);
    std::string other = same;
    // Tic 30 begins at 8 x 29 = 232, and byte 5 of it is the strafe byte of the second input.
    // Flipping the lowest bit is sure to change the value, and as this byte does not start an
    // input it cannot make an end marker.
    other[8 * 29 + 5] = static_cast<char>(other[8 * 29 + 5] ^ 1);  // tic 30, Indigo's side
    const std::vector<std::string> a = lines_of(to_text(header_of(h) + same + end_marker));
    const std::vector<std::string> b = lines_of(to_text(header_of(h) + other + end_marker));
    // The texts are compared line by line below, which needs the same number of lines.
    ASSERT_EQ(a.size(), b.size());
    std::size_t k = 0;
    while (k < a.size() && a[k] == b[k])
        k++;
    // Fails when the texts are the same throughout, and guards the reads of a[k] and b[k].
    ASSERT_LT(k, a.size());
    EXPECT_EQ(a[k].substr(0, 3), "30 ") << a[k];
    EXPECT_EQ(b[k].substr(0, 3), "30 ") << b[k];
    EXPECT_EQ(a[k].substr(0, a[k].find('|')), b[k].substr(0, b[k].find('|'))) << "Green's input is the same";
    // One changed input must not alter a later line.
    for (std::size_t i = k + 1; i < a.size(); i++)
        EXPECT_EQ(a[i], b[i]);
}

TEST_F(text_test, a_rejected_demo_is_refused_and_the_names_take_their_extensions)
{
    header13 bad;
    bad.skill = 7;
    put("bad.lmp", header_of(bad) + end_marker, in_time);
    // The same bare word serves for both names: it becomes bad.lmp as input and bad.txt as output.
    // The message carries no line number, since the fault is in a demo and not in a text.
    run_result r = tavorin({"-totext", "bad", "bad"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "Invalid skill level, offset 1 - \"7\"\n");
    EXPECT_FALSE(file_exists(path("bad.txt")));

    // In.lmp to Out.txt, then In.txt to Out.lmp.
    const std::string d = header_of(header13()) + safe_tics(5, 4, 4) + end_marker;
    put("demo.lmp", d, in_time);
    r = tavorin({"-totext", "demo", "text"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(file_exists(path("text.txt")));
    r = tavorin({"-fromtext", "text", "back"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, std::string(1, square) + " \"text.txt\" " + guillemet + " \"back.lmp\" : from text ... [done]\n");
    // The time survives both steps, from demo to text and from text to demo, along with the bytes.
    expect_file("back.lmp", d, in_time);

    r = tavorin({"-totext", "demo"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "1 more parameter(s) required for -totext.\n");
    // Reading and writing one file is refused with code 1, like a missing word, while an input
    // that cannot be opened gives 3.
    r = tavorin({"-fromtext", "text.txt", "text.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "In.LMP and Out.LMP must be different files.\n");
    // The message shows missing.txt: for -fromtext a bare input name gets .txt, not .lmp.
    r = tavorin({"-fromtext", "missing", "x"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, "Cannot open In.LMP - \"missing.txt\"\n");
}

}  // namespace
