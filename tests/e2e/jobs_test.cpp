// End-to-end tests of -cut, -chop and -wait: the bytes of Out, the progress
// line, the checks of the tic arguments, and the files left after a refusal.
#include "harness.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// In's modification time, with nanoseconds, that Out must receive.
const mtime in_time = kept_time({1234567890, 123456789});

// The demo without its end marker.
std::string body(const std::string& demo)
{
    return demo.substr(0, demo.size() - 1);
}

// The demo with data bytes of a partial last tic put before its end marker.
std::string with_partial(const std::string& demo, const std::string& data)
{
    return body(demo) + data + end_marker;
}

header13 four_players()
{
    header13 h;
    h.players = {1, 1, 1, 1};
    return h;
}

// Demos of the worked examples: 100 one-player tics (414 bytes), and the
// same with one further data byte (415 bytes, 100.25 tics, 3 missing).
const std::string whole100 = demo(header13{}, 100);
const std::string partial100 = with_partial(whole100, "\x2A");
const std::string head = bytes_of(header13{});
const std::string ten = demo(header13{}, 10);

struct written_case {
    const char* what;
    std::string in;
    std::vector<std::string> args;   // In is in.lmp, Out out.lmp
    std::string line;                // whole console output
    std::string out;                 // Out's bytes
};

class jobs : public temp_dir_test {
protected:
    void put_in(const std::string& bytes, const std::string& name = "in.lmp")
    {
        put(name, bytes, in_time);
    }

    // In is unchanged: same bytes, same modification time.
    void expect_in_kept(const std::string& bytes, const std::string& name = "in.lmp")
    {
        expect_file(name, bytes, in_time);
    }

    // A successful job: exit 0, the exact console line, Out's bytes, Out's
    // access and modification times equal to In's modification time.
    void expect_written(const run_result& r, const std::string& line, const std::string& out_bytes,
                        const std::string& in_bytes, const std::string& out = "out.lmp",
                        const std::string& in = "in.lmp")
    {
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(r.out, line);
        EXPECT_EQ(r.err, "");
        ASSERT_TRUE(file_exists(path(out))) << ran(r);
        EXPECT_EQ(get_mtime(path(out)), in_time);
        EXPECT_EQ(get_atime(path(out)), in_time);
        std::string got = read_file(path(out));
        EXPECT_EQ(got.size(), out_bytes.size());
        EXPECT_EQ(got, out_bytes);
        expect_in_kept(in_bytes, in);
    }

    // A refusal: the exact message, exit code 3 (or as given), In unchanged;
    // no Out created, and an existing Out left as it was. A refusal comes
    // before any write, so the file-size limit only keeps a job that should
    // have been refused from filling the disk.
    void expect_refused(const std::string& in_bytes, const std::vector<std::string>& args,
                        const std::string& message, int code = 3)
    {
        const long long limit = 1 << 20;
        put_in(in_bytes);
        run_result r = tavorin(args, limit);
        EXPECT_EQ(r.code, code) << ran(r);
        EXPECT_EQ(r.out, message);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(file_exists(path("out.lmp"))) << "Out was created";
        expect_in_kept(in_bytes);

        const std::string old = "an older file under Out's name";
        const mtime old_time{987654321, 5};
        write_file(path("out.lmp"), old);
        set_mtime(path("out.lmp"), old_time);
        r = tavorin(args, limit);
        EXPECT_EQ(r.code, code) << ran(r);
        EXPECT_EQ(r.out, message);
        EXPECT_EQ(read_file(path("out.lmp")), old) << "existing Out was touched";
        EXPECT_EQ(get_mtime(path("out.lmp")), old_time) << "existing Out's time changed";
        expect_in_kept(in_bytes);
        std::remove(path("out.lmp").c_str());
    }

    void check_cases(const std::vector<written_case>& cases)
    {
        for (const written_case& c : cases) {
            SCOPED_TRACE(c.what);
            put_in(c.in);
            expect_written(tavorin(c.args), c.line, c.out, c.in);
            std::remove(path("out.lmp").c_str());
        }
    }
};

}  // namespace

// The table of worked examples: one-player demos with the 13-byte header.
TEST_F(jobs, WorkedExamples)
{
    const std::string d800 = demo(header13{}, 800);
    const std::string in = "in.lmp", out = "out.lmp";
    std::vector<written_case> cases = {
        {"-cut 10 20 of 100 tics", whole100, {"-cut", "10", "20", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + cut_done,
         head + tic_range(whole100, 13, 4, 1, 9) + tic_range(whole100, 13, 4, 21, 100) + end_marker},
        {"-chop 30 of 100 tics", whole100, {"-chop", "30", in, out},
         progress(in, out, "00:00:02 to 00:00:03") + done,
         head + tic_range(whole100, 13, 4, 1, 70) + end_marker},
        {"-wait 70 on 100 tics", whole100, {"-wait", "70", in, out},
         progress(in, out, "adding 00:00:02") + done,
         body(whole100) + zeros(70 * 4) + end_marker},
        // The second copy ends with the data byte; In's old end marker is
        // replaced by the new one, so Out's last tic is partial too.
        {"-cut 10 20 of 100.25 tics", partial100, {"-cut", "10", "20", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + cut_done,
         head + tic_range(partial100, 13, 4, 1, 9) + tic_range(partial100, 13, 4, 21, 100) + "\x2A" +
             end_marker},
        // 90.25 rounded up: 91 whole tics, no partial tic left.
        {"-chop 10 of 100.25 tics", partial100, {"-chop", "10", in, out},
         progress(in, out, "00:00:03 to 00:00:03") + done,
         head + tic_range(partial100, 13, 4, 1, 91) + end_marker},
        // 3 zero bytes complete tic 101 (the first idle tic), then 34 idle tics.
        {"-wait 35 on 100.25 tics", partial100, {"-wait", "35", in, out},
         progress(in, out, "adding 00:00:01") + done,
         body(partial100) + zeros(3) + zeros(34 * 4) + end_marker},
        {"-cut 350 700 of 800 tics", d800, {"-cut", "350", "700", in, out},
         progress(in, out, "00:00:10 to 00:00:20") + cut_done,
         head + tic_range(d800, 13, 4, 1, 349) + tic_range(d800, 13, 4, 701, 800) + end_marker},
    };
    check_cases(cases);
    // The sizes the worked examples give.
    EXPECT_EQ(cases[0].out.size(), 370u);
    EXPECT_EQ(cases[1].out.size(), 294u);
    EXPECT_EQ(cases[2].out.size(), 694u);
    EXPECT_EQ(cases[3].out.size(), 371u);
    EXPECT_EQ(cases[4].out.size(), 378u);
    EXPECT_EQ(cases[5].out.size(), 554u);
}

// The edge cases of cutting, chopping and waiting that succeed.
TEST_F(jobs, EdgeCases)
{
    const std::string in = "in.lmp", out = "out.lmp";
    const std::string old10 = demo(header7{}, 10);
    const std::string head7 = bytes_of(header7{});
    const std::string heretic10 = demo(header13{}, 10, 6);
    const std::string empty_demo = head + end_marker;   // header and end marker: 0 tics
    header13 green_brown;
    green_brown.players[2] = 1;
    const std::string two_heretic = demo(green_brown, 3, 6);
    header13 three;
    three.players[1] = three.players[2] = 1;
    const std::string three10 = demo(three, 10);   // 12 bytes a tic
    std::vector<written_case> cases = {
        {"-cut with start equal to end removes that tic", ten, {"-cut", "4", "4", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + cut_done,
         head + tic_range(ten, 13, 4, 1, 3) + tic_range(ten, 13, 4, 5, 10) + end_marker},
        {"-cut 1 tick leaves header and end marker", ten, {"-cut", "1", "10", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + cut_done, head + end_marker},
        {"-chop tick leaves header and end marker", ten, {"-chop", "10", in, out},
         progress(in, out, "00:00:00 to 00:00:01") + done, head + end_marker},
        // 9.5 tics copied: 10 passes, so every tic stays.
        {"-chop 0.5 is accepted", ten, {"-chop", "0.5", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + done, ten},
        {"-wait 1.5 appends two idle tics", ten, {"-wait", "1.5", in, out},
         progress(in, out, "adding 00:00:01") + done, body(ten) + zeros(8) + end_marker},
        // A fractional range removes the whole tics inside it: ceil(start)
        // to floor(end), so every later tic record stays in step.
        {"-cut 2.5 3 removes tic 3 only", ten, {"-cut", "2.5", "3", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + cut_done,
         head + tic_range(ten, 13, 4, 1, 2) + tic_range(ten, 13, 4, 4, 10) + end_marker},
        {"-cut 1 1.5 removes tic 1 only", ten, {"-cut", "1", "1.5", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + cut_done,
         head + tic_range(ten, 13, 4, 2, 10) + end_marker},
        {"-cut 2.1 2.3 holds no whole tic and removes nothing", ten, {"-cut", "2.1", "2.3", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + cut_done, ten},
        {"-cut 1 1.3333333333333333 removes tic 1 of three players", three10,
         {"-cut", "1", "1.3333333333333333", in, out}, progress(in, out, "00:00:01 to 00:00:01") + cut_done,
         bytes_of(three) + three10.substr(13 + 12)},
        {"-cut 10.5 20.5 removes tics 11 to 20", whole100, {"-cut", "10.5", "20.5", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + cut_done,
         head + tic_range(whole100, 13, 4, 1, 10) + tic_range(whole100, 13, 4, 21, 100) + end_marker},
        {"-cut 1.2 1.7 removes nothing", whole100, {"-cut", "1.2", "1.7", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + cut_done, whole100},
        {"-cut 10 100.25 keeps the partial last tic", partial100, {"-cut", "10", "100.25", in, out},
         progress(in, out, "00:00:01 to 00:00:03") + cut_done,
         head + tic_range(partial100, 13, 4, 1, 9) + "\x2A" + end_marker},
        {"-chop below the fraction keeps the partial tic", partial100, {"-chop", "0.2", in, out},
         progress(in, out, "00:00:03 to 00:00:03") + done, partial100},
        {"-chop 1 of 100.25 tics leaves 100 whole tics", partial100, {"-chop", "1", in, out},
         progress(in, out, "00:00:03 to 00:00:03") + done, whole100},
        {"-wait on a demo of 0 tics", empty_demo, {"-wait", "1", in, out},
         progress(in, out, "adding 00:00:01") + done, head + zeros(4) + end_marker},
        {"-cut of a 7-byte-header demo", old10, {"-cut", "2", "3", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + cut_done,
         head7 + tic_range(old10, 7, 4, 1, 1) + tic_range(old10, 7, 4, 4, 10) + end_marker},
        {"-chop of a 7-byte-header demo", old10, {"-chop", "4", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + done,
         head7 + tic_range(old10, 7, 4, 1, 6) + end_marker},
        {"-wait on a 7-byte-header demo", old10, {"-wait", "2", in, out},
         progress(in, out, "adding 00:00:01") + done, body(old10) + zeros(8) + end_marker},
        {"-heretic before the option: 6 bytes a tic", heretic10, {"-heretic", "-chop", "2", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + done,
         head + tic_range(heretic10, 13, 6, 1, 8) + end_marker},
        {"-heretic wait on a two-player demo", two_heretic, {"-heretic", "-wait", "1", in, out},
         progress(in, out, "adding 00:00:01") + done, body(two_heretic) + zeros(12) + end_marker},
    };
    check_cases(cases);
    // Changed on purpose: a -heretic after the job's words, -ver or -viewer
    // before a job that does not use them, and any word after the job's
    // own are refused instead of ignored, with exit code 1 and nothing
    // opened.
    expect_refused(heretic10, {"-chop", "2", in, out, "-heretic"}, "Unexpected argument - \"-heretic\"\n", 1);
    expect_refused(ten, {"-ver", "1.4", "-viewer", "-chop", "2", in, out}, "-ver cannot be used with -chop.\n", 1);
    expect_refused(ten, {"-viewer", "-chop", "2", in, out}, "-viewer cannot be used with -chop.\n", 1);
    expect_refused(ten, {"-chop", "2", in, out, "junk", "-nonsense", "-help"}, "Unexpected argument - \"junk\"\n",
                   1);
}

// Mended fault: the copy stepped back over any last byte 128, so a tic whose
// last byte is 128 lost that byte to the next write. Only In's own end
// marker is stepped over.
TEST_F(jobs, TicsEndingIn128AreCopiedIntact)
{
    const std::string in = "in.lmp", out = "out.lmp";
    const std::string d = head + tics(10, 4, 3, true) + end_marker;
    std::vector<written_case> cases = {
        {"-chop 3", d, {"-chop", "3", in, out}, progress(in, out, "00:00:01 to 00:00:01") + done,
         head + tic_range(d, 13, 4, 1, 7) + end_marker},
        {"-wait 2", d, {"-wait", "2", in, out}, progress(in, out, "adding 00:00:01") + done,
         body(d) + zeros(8) + end_marker},
        {"-cut 2 3", d, {"-cut", "2", "3", in, out}, progress(in, out, "00:00:01 to 00:00:01") + cut_done,
         head + tic_range(d, 13, 4, 1, 1) + tic_range(d, 13, 4, 4, 10) + end_marker},
        {"-cut 1 9", d, {"-cut", "1", "9", in, out}, progress(in, out, "00:00:01 to 00:00:01") + cut_done,
         head + tic_range(d, 13, 4, 10, 10) + end_marker},
        {"-chop 0.5 (a whole copy)", d, {"-chop", "0.5", in, out},
         progress(in, out, "00:00:01 to 00:00:01") + done, d},
    };
    check_cases(cases);
}

// Mended fault: a demo that ends right after its header has no partial tic
// to complete; Out is the header, the count rounded up of idle tics and the
// end marker.
TEST_F(jobs, WaitOnHeaderOnlyDemo)
{
    const std::string in = "in.lmp", out = "out.lmp";
    const std::string head4 = bytes_of(four_players());
    const std::string head7 = bytes_of(header7{});
    std::vector<written_case> cases = {
        {"one player", head, {"-wait", "2.5", in, out}, progress(in, out, "adding 00:00:01") + done,
         head + zeros(3 * 4) + end_marker},
        {"four Heretic players (24-byte tics)", head4, {"-heretic", "-wait", "1", in, out},
         progress(in, out, "adding 00:00:01") + done, head4 + zeros(24) + end_marker},
        {"four players", head4, {"-wait", "3", in, out}, progress(in, out, "adding 00:00:01") + done,
         head4 + zeros(3 * 16) + end_marker},
        {"7-byte header", head7, {"-wait", "1", in, out}, progress(in, out, "adding 00:00:01") + done,
         head7 + zeros(4) + end_marker},
    };
    check_cases(cases);
}

// A demo without an end marker: its last byte is a tic's, and stays. -wait
// completes the last tic from the bytes copied, so Out is whole tics, the
// idle tics and the end marker (ten tics that list as 9.75 become 12).
TEST_F(jobs, WaitOnDemoWithoutEndMarker)
{
    const std::string in = "in.lmp", out = "out.lmp";
    const std::string ten = head + tics(10, 4, 5);
    const std::string partial = head + tics(9, 4, 5) + "\x11\x22\x33";
    ASSERT_NE(ten.back(), '\x80');
    ASSERT_NE(partial.back(), '\x80');
    std::vector<written_case> cases = {
        {"-wait 2 on ten whole tics", ten, {"-wait", "2", in, out}, progress(in, out, "adding 00:00:01") + done,
         ten + zeros(8) + end_marker},
        {"-wait 2 on nine tics and three bytes", partial, {"-wait", "2", in, out},
         progress(in, out, "adding 00:00:01") + done, partial + zeros(1) + zeros(4) + end_marker},
    };
    check_cases(cases);
    ASSERT_EQ(ten.size() + 8 + 1, 62u);
}

// The checks of the tic arguments, in their order, with %.2f bounds.
TEST_F(jobs, RefusedTicArguments)
{
    struct refusal {
        const std::string& in;
        std::vector<std::string> tics;   // the option and its tic arguments
        const char* message;
        int code = 3;
    };
    const std::string header_only = head;          // tick -0.25
    const std::string empty_demo = head + end_marker;  // tick 0
    const std::vector<refusal> cases = {
        {whole100, {"-cut", "0", "20"}, "Start Tics must be greater than 0.\n"},
        {whole100, {"-cut", "0.99", "20"}, "Start Tics must be greater than 0.\n"},
        // Changed on purpose: a word that is no number in full is refused
        // as such, exit code 1, where it used to read as 0.
        {whole100, {"-cut", "abc", "20"}, "Invalid number - \"abc\"\n", 1},
        {whole100, {"-cut", "-1e999", "20"}, "Start Tics must be greater than 0.\n"},
        {whole100, {"-cut", "0", "0"}, "Start Tics must be greater than 0.\n"},
        {whole100, {"-cut", "5", "0"}, "End Tics must be greater than 0.\n"},
        {whole100, {"-cut", "5", "abc"}, "Invalid number - \"abc\"\n", 1},
        {whole100, {"-cut", "10", "120"}, "End Tics cannot be greater than 100.00.\n"},
        {whole100, {"-cut", "10", "100.001"}, "End Tics cannot be greater than 100.00.\n"},
        {whole100, {"-cut", "200", "120"}, "End Tics cannot be greater than 100.00.\n"},
        {whole100, {"-cut", "10", "1e999"}, "End Tics cannot be greater than 100.00.\n"},
        {whole100, {"-cut", "20", "10"}, "Start Tics cannot be greater than 10.00.\n"},
        {whole100, {"-cut", "1e999", "20"}, "Start Tics cannot be greater than 20.00.\n"},
        // %.2f: a value exactly halfway goes to the even last digit.
        {whole100, {"-cut", "20", "10.125"}, "Start Tics cannot be greater than 10.12.\n"},
        {whole100, {"-cut", "20", "10.375"}, "Start Tics cannot be greater than 10.38.\n"},
        {partial100, {"-cut", "10", "101"}, "End Tics cannot be greater than 100.25.\n"},
        {partial100, {"-cut", "1", "100.26"}, "End Tics cannot be greater than 100.25.\n"},
        {header_only, {"-cut", "1", "1"}, "End Tics cannot be greater than -0.25.\n"},

        {whole100, {"-chop", "0"}, "Tics must be greater than 0.\n"},
        {whole100, {"-chop", "-5"}, "Tics must be greater than 0.\n"},
        {whole100, {"-chop", "abc"}, "Invalid number - \"abc\"\n", 1},
        {whole100, {"-chop", "-1e999"}, "Tics must be greater than 0.\n"},
        {whole100, {"-chop", "150"}, "Tics cannot be greater than 100.00.\n"},
        {whole100, {"-chop", "100.01"}, "Tics cannot be greater than 100.00.\n"},
        {whole100, {"-chop", "1e999"}, "Tics cannot be greater than 100.00.\n"},
        {partial100, {"-chop", "100.5"}, "Tics cannot be greater than 100.25.\n"},
        {empty_demo, {"-chop", "0.5"}, "Tics cannot be greater than 0.00.\n"},
        {header_only, {"-chop", "1"}, "Tics cannot be greater than -0.25.\n"},

        {whole100, {"-wait", "0.5"}, "Tics must be greater than 0.\n"},
        {whole100, {"-wait", "0.999"}, "Tics must be greater than 0.\n"},
        {whole100, {"-wait", "0"}, "Tics must be greater than 0.\n"},
        {whole100, {"-wait", "-3"}, "Tics must be greater than 0.\n"},
        {whole100, {"-wait", "abc"}, "Invalid number - \"abc\"\n", 1},
        {whole100, {"-wait", "-1e999"}, "Tics must be greater than 0.\n"},
        // Only sign, digits, point and exponent make a number (these used to
        // read as 0).
        {whole100, {"-wait", "nan"}, "Invalid number - \"nan\"\n", 1},
        {whole100, {"-wait", "inf"}, "Invalid number - \"inf\"\n", 1},
        {whole100, {"-chop", "infinity"}, "Invalid number - \"infinity\"\n", 1},
        {whole100, {"-chop", "0x10"}, "Invalid number - \"0x10\"\n", 1},
    };
    for (const refusal& c : cases) {
        std::vector<std::string> args = c.tics;
        args.push_back("in.lmp");
        args.push_back("out.lmp");
        SCOPED_TRACE(args[0] + " " + args[1] + (args.size() > 4 ? " " + args[2] : ""));
        expect_refused(c.in, args, c.message, c.code);
    }
}

// Arguments are decimal numbers: leading blanks, a sign, digits, a point
// and an exponent. Changed on purpose: one with anything after its number
// ("5abc", "5e") is refused with "Invalid number" now, in the numbers'
// table of the command-line tests.
TEST_F(jobs, TicArgumentsAreDecimalNumbers)
{
    const std::string want = head + tic_range(whole100, 13, 4, 1, 95) + end_marker;
    const std::string line = progress("in.lmp", "out.lmp", "00:00:03 to 00:00:03") + done;
    for (const char* arg : {" 5", "+5", "5e0", ".5e1", "5.", "50e-1"}) {
        SCOPED_TRACE(arg);
        put_in(whole100);
        expect_written(tavorin({"-chop", arg, "in.lmp", "out.lmp"}), line, want, whole100);
        std::remove(path("out.lmp").c_str());
    }
}

// Mended fault: a -wait count whose Out would pass 2,147,483,647 bytes is
// refused before Out is opened, with the largest count allowed.
TEST_F(jobs, WaitCountsTooLargeForOut)
{
    struct wait_case {
        const char* what;
        std::string in;
        int header_size;
        int tic_bytes;
        bool heretic;
        bool marker = true;  // In's last byte is its end marker
    };
    const std::vector<wait_case> cases = {
        {"100 whole tics", whole100, 13, 4, false},
        {"100.25 tics", partial100, 13, 4, false},
        {"header only", head, 13, 4, false},
        {"four Heretic players, header only", bytes_of(four_players()), 13, 24, true},
        {"7-byte header, 10 tics", demo(header7{}, 10), 7, 4, false},
        {"ten tics without an end marker", head + tics(10, 4, 5), 13, 4, false, false},
    };
    for (const wait_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Out with n idle tics (n >= 1) holds the header, In's whole tics (a
        // partial last tic is completed by the first idle tic), n idle tics
        // and the end marker:
        //   size(n) = header_size + whole * tic_bytes + n * tic_bytes + 1,
        //   whole   = max(0, (filesize - header_size - marker) div tic_bytes),
        // marker 1 when In's last byte is its end marker, else 0. Every count
        // in (n - 1, n] writes n idle tics, so the largest count allowed is
        // the largest whole n with size(n) <= 2,147,483,647:
        //   n = (2147483647 - header_size - 1 - whole * tic_bytes) div tic_bytes.
        const long long data = static_cast<long long>(c.in.size()) - c.header_size - (c.marker ? 1 : 0);
        const long long whole = data > 0 ? data / c.tic_bytes : 0;
        const long long n = (2147483647LL - c.header_size - 1 - whole * c.tic_bytes) / c.tic_bytes;
        const std::string message = "Tics cannot be greater than " + std::to_string(n) + ".00.\n";

        std::vector<std::string> prefix;
        if (c.heretic)
            prefix.push_back("-heretic");
        for (const std::string& count : {std::string("1e12"), std::string("1e999"),
                                         std::to_string(n) + ".5", std::to_string(n + 1)}) {
            SCOPED_TRACE(count);
            std::vector<std::string> args = prefix;
            args.insert(args.end(), {"-wait", count, "in.lmp", "out.lmp"});
            expect_refused(c.in, args, message);
        }

        // n itself passes the check: the job starts writing, and a small
        // file-size limit stops it without leaving an Out behind.
        put_in(c.in);
        std::vector<std::string> args = prefix;
        args.insert(args.end(), {"-wait", std::to_string(n), "in.lmp", "out.lmp"});
        run_result r = tavorin(args, 4096);
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.out.rfind(progress("in.lmp", "out.lmp", "adding"), 0), 0u) << ran(r);
        EXPECT_EQ(r.out.find("[done]"), std::string::npos) << ran(r);
        EXPECT_EQ(r.err.rfind("Unable to write destination file: ", 0), 0u) << ran(r);
        EXPECT_FALSE(file_exists(path("out.lmp")));
        expect_in_kept(c.in);
    }
}

// A header the loader rejects ends with exit code 2 before any progress
// output; Out is not opened.
TEST_F(jobs, RejectedInEndsBeforeOut)
{
    header13 bad;
    bad.version = 100;
    const std::string bad_version = demo(bad, 10);
    const std::string short_old = std::string("\x03\x01\x01\x01\x00", 5);
    for (const std::vector<std::string>& job : std::vector<std::vector<std::string>>{
             {"-cut", "1", "2"}, {"-chop", "1"}, {"-wait", "1"}}) {
        SCOPED_TRACE(job[0]);
        std::vector<std::string> args = job;
        args.insert(args.end(), {"in.lmp", "out.lmp"});
        expect_refused(bad_version, args, "Invalid LMP version number, offset 0 - \"100\"\n", 2);
        expect_refused(short_old, args, "File must have at least 7 bytes - \"in.lmp\"\n", 2);
    }
}

// Files that cannot be opened or created.
TEST_F(jobs, OpenAndCreateFailures)
{
    for (const std::vector<std::string>& job : std::vector<std::vector<std::string>>{
             {"-cut", "1", "2"}, {"-chop", "1"}, {"-wait", "1"}}) {
        SCOPED_TRACE(job[0]);
        std::vector<std::string> args = job;
        args.insert(args.end(), {"nosuch.lmp", "out.lmp"});
        run_result r = tavorin(args);
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.out, "Cannot open In.LMP - \"nosuch.lmp\"\n");
        EXPECT_FALSE(file_exists(path("out.lmp")));

        put_in(ten);
        args = job;
        args.insert(args.end(), {"in.lmp", "nodir/out.lmp"});
        r = tavorin(args);
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.out, "Cannot create Out.LMP - \"nodir/out.lmp\"\n");
        expect_in_kept(ten);
    }
}

// Too few arguments and In the same file as Out end with exit code 1.
TEST_F(jobs, CommandLineErrors)
{
    put_in(ten, "a.lmp");
    struct line_case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<line_case> cases = {
        {{"-cut", "10", "20", "demo"}, "1 more parameter(s) required for -cut.\n"},
        {{"-cut"}, "4 more parameter(s) required for -cut.\n"},
        {{"/chop", "10"}, "2 more parameter(s) required for /chop.\n"},
        {{"-chop"}, "3 more parameter(s) required for -chop.\n"},
        {{"-wait", "1", "a"}, "1 more parameter(s) required for -wait.\n"},
        {{"-chop", "100", "a", "a.lmp"}, "In.LMP and Out.LMP must be different files.\n"},
        {{"-wait", "1", "a.lmp", "a"}, "In.LMP and Out.LMP must be different files.\n"},
        {{"-cut", "1", "2", "a", "./a.lmp"}, "In.LMP and Out.LMP must be different files.\n"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.args[0] + " with " + std::to_string(c.args.size() - 1) + " arguments");
        run_result r = tavorin(c.args);
        EXPECT_EQ(r.code, 1) << ran(r);
        EXPECT_EQ(r.out, c.message);
        expect_in_kept(ten, "a.lmp");
    }
}

// The names as held after the default extension, also names that begin
// with '-', which are taken by position.
TEST_F(jobs, NamesInTheProgressLine)
{
    const std::string want = head + tic_range(ten, 13, 4, 1, 8) + end_marker;
    put_in(ten, "in.lmp");
    expect_written(tavorin({"-chop", "2", "in", "out"}),
                   progress("in.lmp", "out.lmp", "00:00:01 to 00:00:01") + done, want, ten);
    put_in(ten, "-a.lmp");
    expect_written(tavorin({"/chop", "2", "-a", "-b"}),
                   progress("-a.lmp", "-b.lmp", "00:00:01 to 00:00:01") + done, want, ten, "-b.lmp", "-a.lmp");
}
