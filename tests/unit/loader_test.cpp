/*
 * Exercises loading a demo from disk: each test builds header and tic bytes in memory, writes them
 * to a scratch file, opens it and checks the demo or the error that comes back. Most go through
 * the fixture's load(), which calls load_demo with the opened file and its status; the last goes
 * through load_in and compares both the exit code and the printed text. What is checked is how the
 * first byte picks the header layout, how tic counts follow from the file size, and which failures
 * count as rejected content and which as a file that could not be read.
 */
#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "edit/job.h"
#include "lib/demo_bytes.h"
#include "host/host.h"
#include "lmp/demo.h"
#include "report/report.h"
#include "scratch.h"

namespace {

using testlib::bytes;

// A 13-byte header (version 1.9, E1M1, recorded by Green) with these
// players present; the 7-byte header likewise.
std::string header(std::array<int, 4> players = {1, 0, 0, 0})
{
    // Only the presence bytes change, in the order Green, Indigo, Brown, Red. The recording player
    // stays Green whatever is passed, so callers here keep the first entry at 1.
    testlib::header13 h;
    h.players = players;
    return testlib::bytes_of(h);
}

std::string old_header(std::array<int, 4> players)
{
    testlib::header7 h;
    h.players = players;
    return testlib::bytes_of(h);
}

// The tic size passed to load() only chooses the game: 6 means Heretic, any other value DOOM. It
// is the input size of one player, not of a whole tic.
class load_demo_test : public unit::scratch_test {
protected:
    // Load bytes written to a file of the scratch folder, as the listing
    // and the jobs open it.
    outcome<demo> load(const std::string& bytes, int tic_size = 4, load_scope scope = load_scope::whole)
    {
        write_file("NAME.LMP", bytes);
        const host_file file = host_open_read(path("NAME.LMP"));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning an outcome cannot do.
        EXPECT_TRUE(file.is_open()) << "cannot open " << path("NAME.LMP");
        file_status status;
        EXPECT_TRUE(file.status(status));
        EXPECT_TRUE(status.regular);
        EXPECT_EQ(status.size, static_cast<std::int64_t>(bytes.size()));
        return load_demo(file, status, "NAME.LMP", tic_size == 6 ? game::heretic : game::doom, scope);
    }
};

// The exit code of a job's result, its failure printed.
int code_of(const job_result& result)
{
    // A job result is the reverse of an outcome: it holds something when the job failed, and an
    // empty one is success, hence 0.
    return result ? static_cast<int>(print_failure(*result)) : 0;
}

const std::string four_players = header({1, 1, 1, 1});
// Skill 2, episode 1, map 3, with Green and Indigo present. It has no end marker; tests that want
// one append it.
const std::string two_old = bytes({2, 1, 3, 1, 1, 0, 0});

}  // namespace

// The count is (file size - 1 - header size) / tic bytes, the 1 being the end marker, and tic
// bytes are the tic size times the players present. With 402 input bytes and one DOOM player that
// is 402 / 4 = 100.5, and 2 bytes are missing to fill the last tic. A bare header gives -1 / 4 =
// -0.25 and 5 missing: the marker and one 4-byte tic.
TEST_F(load_demo_test, derives_the_counts_from_the_size)
{
    struct row {
        std::string bytes;
        int tic_size;
        double tick;
        int missing;
        int tic_bytes;
        bool ends_with_marker;
    };
    const row rows[] = {
        {header() + std::string(400, 1) + "\x80", 4, 100, 0, 4, true},
        {header() + std::string(402, 1) + "\x80", 4, 100.5, 2, 4, true},
        {header() + std::string(401, 1) + "\x80", 4, 100.25, 3, 4, true},
        {header() + "\x80", 4, 0, 0, 4, true},
        // no end marker: the last byte counts as one all the same
        {header() + std::string(8, 1), 4, 1.75, 1, 4, false},
        // header only: one byte short of an empty demo
        {header(), 4, -0.25, 5, 4, false},
        {four_players + std::string(1601, 1) + "\x80", 4, 100.0625, 15, 16, true},
        {four_players + std::string(1601, 1) + "\x80", 6, 1601.0 / 24, 7, 24, true},
        {four_players, 6, -1.0 / 24, 25, 24, false},
        {bytes({109, 2, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1}) + std::string(48, 1) + "\x80", 6, 4, 0, 12, true},
        {two_old + std::string(12000, 1) + "\x80", 4, 1500, 0, 8, true},
        {two_old, 4, -1.0 / 8, 9, 8, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bytes.size() << " bytes, tic size " << r.tic_size);
        const outcome<demo> result = load(r.bytes, r.tic_size);
        ASSERT_TRUE(result) << result.error().message;
        const demo& d = *result;
        // Compared exactly, so the rows that are no binary fraction, such as 1601.0 / 24, are
        // written as the quotient and not as a rounded decimal.
        EXPECT_EQ(d.tics.count(), r.tick);
        EXPECT_EQ(d.tics.missing(), r.missing);
        EXPECT_EQ(d.tics.idle_bytes(), r.tic_bytes);
        EXPECT_EQ(d.file_size, static_cast<std::int64_t>(r.bytes.size()));
        EXPECT_EQ(d.tics.end(), d.file_size);
        EXPECT_EQ(d.tics.ends_with_marker(), r.ends_with_marker);
        EXPECT_EQ(d.header, r.bytes.substr(0, static_cast<std::size_t>(d.layout.size())));
        // The in-place edit reads the header alone; a demo without a footer
        // counts the same.
        const outcome<demo> header_only = load(r.bytes, r.tic_size, load_scope::header);
        ASSERT_TRUE(header_only);
        EXPECT_EQ(header_only->tics.count(), r.tick);
        EXPECT_EQ(header_only->tics.missing(), r.missing);
    }
}

// The 12 input bytes end in 0x80 with no marker after them. That last byte is taken for the
// marker, leaving 11 / 4 = 2.75 tics.
TEST_F(load_demo_test, a_last_tic_byte_of_128_reads_as_the_end_marker)
{
    const outcome<demo> result = load(header() + testlib::tics(3, 4, 1, true));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->tics.ends_with_marker());
    EXPECT_EQ(result->tics.count(), 2.75);
}

TEST_F(load_demo_test, picks_the_layout_by_the_first_byte)
{
    const outcome<demo> old_one = load(two_old + "\x80");
    ASSERT_TRUE(old_one);
    EXPECT_EQ(old_one->layout.id, old_layout().id);
    EXPECT_EQ(old_one->layout.size(), 7);
    EXPECT_EQ(old_one->players, 2);
    EXPECT_EQ(present_players(*old_one), "Green, Indigo");

    // 4 is a skill: the old layout; 5 is not, and fails as a version.
    const outcome<demo> skill_4 = load(bytes({4, 1, 1, 1, 0, 0, 0, 0x80}));
    ASSERT_TRUE(skill_4);
    EXPECT_EQ(skill_4->layout.id, old_layout().id);

    const outcome<demo> new_one = load(four_players + "\x80");
    ASSERT_TRUE(new_one);
    EXPECT_EQ(new_one->layout.id, new_layout().id);
    EXPECT_EQ(new_one->players, 4);
}

TEST_F(load_demo_test, rejects_short_files_and_bad_headers_with_their_message)
{
    // The size required depends on the first byte: 3 and 4 ask for 7 bytes, 109 for 13, and an
    // empty file, having no first byte, for 13 too. The row starting with 5 is exactly 13 bytes
    // long, so it passes the size check and fails on its version.
    struct row {
        std::string bytes;
        const char* message;
    };
    const row rows[] = {
        {"", "File must have at least 13 bytes - \"NAME.LMP\"\n"},
        {bytes({3, 1, 1, 1, 0}), "File must have at least 7 bytes - \"NAME.LMP\"\n"},
        {bytes({4, 1, 1, 1}), "File must have at least 7 bytes - \"NAME.LMP\"\n"},
        {std::string(12, 109), "File must have at least 13 bytes - \"NAME.LMP\"\n"},
        {std::string(1, 5) + std::string(12, 1), "Invalid LMP version number, offset 0 - \"5\"\n"},
        {bytes({109, 2, 5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x80}), "Invalid episode, offset 2 - \"5\"\n"},
        {bytes({2, 1, 1, 0, 0, 0, 0, 0x80}), "No active player found! Offset 3, 4, 5, 6.\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.message);
        const outcome<demo> result = load(r.bytes);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, exit_code::rejected);
        EXPECT_EQ(result.error().message, r.message);
    }
}

// A file that cannot be read: open for writing only.
TEST_F(load_demo_test, a_failed_read_makes_the_file_unreadable)
{
    host_file file = open_new("w.lmp");
    ASSERT_TRUE(file.is_open());
    const std::string bytes = header() + "\x80";
    // A whole header and marker are written, so the size in the status is sufficient and the
    // failure can only come from the read.
    ASSERT_TRUE(file.write(bytes.data(), bytes.size()));
    file_status status;
    ASSERT_TRUE(file.status(status));
    const outcome<demo> result = load_demo(file, status, "w.lmp", game::doom);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, exit_code::failed);
    EXPECT_NE(result.error().error, 0);
}

TEST_F(load_demo_test, present_players_names_them_in_player_order)
{
    struct row {
        std::string header;
        const char* names;
    };
    // The rows without Green are spelled out, since header() always records by Green; their byte 8
    // names a player who is present, 3 for Red and 1 for Indigo.
    const row rows[] = {
        {four_players, "Green, Indigo, Brown, Red"},
        {bytes({109, 2, 1, 1, 0, 0, 0, 0, 3, 0, 0, 0, 1}), "Red"},
        {bytes({109, 2, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0}), "Indigo, Brown"},
        {old_header({1, 0, 0, 1}), "Green, Red"},
    };
    for (const row& r : rows) {
        const outcome<demo> result = load(r.header + "\x80");
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(present_players(*result), r.names);
    }
}

// In of a file-to-file job: 0 and In at its first tic, or the message
// and the exit code.
TEST_F(load_demo_test, load_in_gives_the_exit_code_of_a_job)
{
    // The 16 input bytes are less than one Heretic tic of four players, 4 * 6 = 24, and the file
    // still loads. In is left open and placed at offset 13, right after the header.
    write_file("good.lmp", four_players + std::string(16, 1) + "\x80");
    demo_in in;
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(code_of(load_in(path("good.lmp"), game::heretic, in)), 0); }), "");
    EXPECT_EQ(in.loaded.tics.offset_of(in.next), 13);
    EXPECT_EQ(in.loaded.tics.idle_bytes(), 24);
    EXPECT_TRUE(in.file.is_open());

    write_file("bad.lmp", std::string(1, 5) + std::string(12, 1));
    demo_in rejected;
    // The inner check takes the exit code while the outer one compares what was printed meanwhile.
    // Refused content gives 2; an In that cannot be opened gives 3.
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(code_of(load_in(path("bad.lmp"), game::doom, rejected)), 2); }),
              "Invalid LMP version number, offset 0 - \"5\"\n");

    write_file("short.lmp", "");
    demo_in short_one;
    const std::string short_name = path("short.lmp");
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(code_of(load_in(short_name, game::doom, short_one)), 2); }),
              "File must have at least 13 bytes - \"" + short_name + "\"\n");

    // Nothing to read, or no file but a folder.
    const std::string none = path("none.lmp");
    demo_in missing;
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(code_of(load_in(none, game::doom, missing)), 3); }),
              "Cannot open In.LMP - \"" + none + "\"\n");
    demo_in folder;
    // A folder gets the same message and code as a missing file.
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(code_of(load_in(dir, game::doom, folder)), 3); }),
              "Cannot open In.LMP - \"" + dir + "\"\n");
}
