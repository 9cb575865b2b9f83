// End-to-end tests of the in-place edit: -ver rewrites the version byte and
// -viewer the recording player of every matching demo, nothing else of the
// file changes, and a written file keeps its modification time.
#include "harness.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

using namespace e2e;

namespace {

// A modification time no run of the program can produce by accident.
const mtime old_time = kept_time({1000000000, 123456789});

// The closing summary for one demo processed and none skipped.
const std::string summary_1_0 = summary(1, 0);

// Strictly later: equal times give false, so let_clock_pass goes on waiting while the clock still
// shows t itself.
bool later(mtime a, mtime b)
{
    return a.sec > b.sec || (a.sec == b.sec && a.nsec > b.nsec);
}

// Wait until the clock that stamps change times has passed t, so that any
// later write or time stamp gives the file a different change time.
void let_clock_pass(mtime t)
{
    for (;;) {
        struct timespec now;
#ifdef CLOCK_REALTIME_COARSE
        // Linux may stamp files from the coarse clock, which moves in ticks. The precise clock
        // could be past t already while a new stamp would still equal it.
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
        clock_gettime(CLOCK_REALTIME, &now);
#endif
        if (later(mtime{static_cast<long long>(now.tv_sec), now.tv_nsec}, t))
            return;
        // Sleep one millisecond between looks at the clock instead of spinning.
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

// Offset 0 holds the version and offset 8 the recording player, so the string needs at least 9
// bytes. It is taken by value, and the caller's original stays as it was.
std::string with_bytes(std::string bytes, int byte0, int byte8)
{
    bytes[0] = static_cast<char>(byte0);
    bytes[8] = static_cast<char>(byte8);
    return bytes;
}

// Tells files that were written from files left alone by their change time. Each file has to go
// through put or note_change_time before the run, since the expect functions compare with the time
// recorded there. The using line keeps the base class's put visible, which the overload declared
// here would otherwise hide.
class inplace : public temp_dir_test {
protected:
    using temp_dir_test::put;

    // Write a demo with the old modification time and note its change time.
    void put(const std::string& name, const std::string& bytes)
    {
        put(name, bytes, old_time);
        // Noted last, because writing the file and setting its modification time both move the
        // change time.
        note_change_time(name);
    }

    // The change time that tells whether the file is written or stamped later.
    void note_change_time(const std::string& name)
    {
        // The modification time cannot show an edit, as the program puts it back. The change time
        // is set by the system and cannot be restored that way.
        changed_[name] = get_ctime(path(name));
        let_clock_pass(changed_[name]);
    }

    // Neither written nor stamped: same bytes, same times.
    void expect_untouched(const std::string& name, const std::string& bytes)
    {
        SCOPED_TRACE(name + " untouched");
        expect_file(name, bytes, old_time);
        // Catches even a rewrite with identical bytes followed by a restored modification time.
        EXPECT_EQ(get_ctime(path(name)), changed_[name]) << "the file was written or stamped";
    }

    // Written, then stamped with its old time as access and modification time.
    void expect_written(const std::string& name, const std::string& bytes)
    {
        SCOPED_TRACE(name + " written");
        // The times first: reading the file may move its access time.
        EXPECT_EQ(get_mtime(path(name)), old_time);
        EXPECT_EQ(get_atime(path(name)), old_time) << "access time";
        EXPECT_NE(get_ctime(path(name)), changed_[name]) << "the file was not written";
        EXPECT_EQ(read_file(path(name)), bytes);
    }

    void expect_a_skipped(const std::string& d, const std::vector<std::string>& args,
                          const std::string& b_printed, const std::string& b_bytes);

    // Latest noted change time of each file, by its name relative to the test folder. Looking up a
    // name that was never noted would quietly add a default entry.
    std::map<std::string, mtime> changed_;
};

// A demo of version 1.9 recorded by Green, with Green and Indigo present.
std::string green_indigo_19()
{
    header13 h;
    h.version = 109;
    h.viewer = 0;
    h.players[0] = 1;
    h.players[1] = 1;
    return demo(h, 50);
}

// A demo to edit, one in the old layout and one the validation rejects.
struct mixed_batch {
    // The three contents are built once for each object, so that tests can write them under many
    // names and compare with them afterwards.
    std::string good = green_indigo_19();
    std::string old = demo(header7{}, 20);
    // The lambda is called on the spot, because one header field has to be changed before the demo
    // is built. Episode 5 is the only field set away from its default.
    std::string bad_episode = []() {
        header13 bad;
        bad.episode = 5;
        return demo(bad, 20);
    }();
};

// One request on the Green and Indigo demo and its outcome.
struct line_case {
    std::vector<std::string> args;
    std::string printed;   // after the prefix, through the line end
    int byte0, byte8;
    bool written;
};

TEST_F(inplace, every_request_on_a_green_and_indigo_demo_prints_its_line_and_writes_its_bytes)
{
    const std::string original = green_indigo_19();
    const std::string to = std::string(" ") + guillemet + " ";
    const std::string sep = std::string(" ") + bar + " ";
    // Version 1.x is stored as 100 + x, so 1.6 becomes 106. The player number counts from 1 and
    // the byte from 0, so -viewer 2 stores 1. When the version changes and the viewer does not,
    // the bar is already out and a backspace follows it. An inactive viewpoint is reported without
    // stopping the version change beside it.
    const std::vector<line_case> cases = {
        {{"-ver", "1.6", "demo.lmp"}, "1.9" + to + "1.6 [done]\n", 106, 0, true},
        {{"-viewer", "2", "demo.lmp"}, "Green" + to + "Indigo [done]\n", 109, 1, true},
        {{"demo", "-viewer", "2"}, "Green" + to + "Indigo [done]\n", 109, 1, true},
        {{"-ver", "1.6", "-viewer", "2", "demo.lmp"},
         "1.9" + to + "1.6" + sep + "Green" + to + "Indigo [done]\n", 106, 1, true},
        {{"-ver", "1.9", "-viewer", "1", "demo.lmp"}, "[done]\n", 109, 0, false},
        {{"-ver", "1.9", "demo.lmp"}, "[done]\n", 109, 0, false},
        {{"-viewer", "1", "demo.lmp"}, "[done]\n", 109, 0, false},
        {{"-ver", "1.6", "-viewer", "1", "demo.lmp"},
         "1.9" + to + "1.6" + sep + backspace + " [done]\n", 106, 0, true},
        {{"-viewer", "3", "demo.lmp"}, "Viewpoint not active - 3 [done]\n", 109, 0, false},
        {{"-viewer", "4", "demo.lmp"}, "Viewpoint not active - 4 [done]\n", 109, 0, false},
        {{"-ver", "1.6", "-viewer", "3", "demo.lmp"},
         "1.9" + to + "1.6" + sep + "Viewpoint not active - 3 [done]\n", 106, 0, true},
        {{"-viewer", "demo.lmp"}, "Green" + to + "Indigo [done]\n", 109, 1, true},
        {{"demo.lmp", "-viewer"}, "Green" + to + "Indigo [done]\n", 109, 1, true},
        {{"/ver", "1.6", "/viewer", "2", "demo.lmp"},
         "1.9" + to + "1.6" + sep + "Green" + to + "Indigo [done]\n", 106, 1, true},
        // A later -ver or -viewer replaces the earlier one.
        {{"-ver", "1.5", "-ver", "1.6", "demo.lmp"}, "1.9" + to + "1.6 [done]\n", 106, 0, true},
        {{"-viewer", "2", "-viewer", "1", "demo.lmp"}, "[done]\n", 109, 0, false},
        // 1.4 reads as exactly 4: accepted and written as 104.
        {{"-ver", "1.4", "demo.lmp"}, "1.9" + to + "1.4 [done]\n", 104, 0, true},
        // 1.99 gives 9.9, which differs from the file's 9: 109 is written again.
        {{"-ver", "1.99", "demo.lmp"}, "1.9" + to + "1.9 [done]\n", 109, 0, true},
        {{"-heretic", "-viewer", "2", "demo.lmp"}, "Green" + to + "Indigo [done]\n", 109, 1, true},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        // Written anew for each case, since the case before may have edited it.
        put("demo.lmp", original);
        run_result r = tavorin(c.args);
        EXPECT_EQ(r.out, edit_line("demo.lmp", c.printed) + summary_1_0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 0);
        // A request that changes nothing must not even rewrite the same bytes, so it is held to
        // the stricter check.
        if (c.written)
            expect_written("demo.lmp", with_bytes(original, c.byte0, c.byte8));
        else
            expect_untouched("demo.lmp", original);
    }
}

// Like line_case, but each case brings its own header and file name.
struct demo_case {
    std::string what;
    header13 h;
    std::vector<std::string> args;
    // The file the arguments must lead to, with its extension even where the argument has none:
    // "a" stands for a.lmp.
    std::string name;
    std::string printed;
    int byte0, byte8;
    bool written;
};

// p0 to p3 are the presence bytes of Green, Indigo, Brown and Red; viewer is the stored byte,
// counted from 0.
header13 make_header(int version, int viewer, int p0, int p1, int p2, int p3)
{
    header13 h;
    h.version = version;
    h.viewer = viewer;
    h.players = {p0, p1, p2, p3};
    return h;
}

TEST_F(inplace, version_comparison_cycle_rule_and_file_argument_edge_cases)
{
    const std::string to = std::string(" ") + guillemet + " ";
    const std::string sep = std::string(" ") + bar + " ";
    // 1.45 gives 4.5, which differs from the file's 4, so 104 is written over 104. The cycle takes
    // the next present player and wraps round: from Red, 3, it comes to Green, 0, and from Green
    // past an absent Indigo to Brown, 2. A word after -viewer that is no player digit, such as a,
    // 0 or 12, is left to be the file name.
    const std::vector<demo_case> cases = {
        {"same version: nothing printed or written", make_header(104, 0, 1, 0, 0, 0),
         {"-ver", "1.4", "demo.lmp"}, "demo.lmp", "[done]\n", 104, 0, false},
        {"same version, new viewer: no bar", make_header(104, 0, 1, 1, 0, 0),
         {"-ver", "1.4", "-viewer", "2", "demo.lmp"}, "demo.lmp", "Green" + to + "Indigo [done]\n", 104, 1, true},
        {"1.6 is exactly 6", make_header(106, 0, 1, 0, 0, 0),
         {"-ver", "1.6", "demo.lmp"}, "demo.lmp", "[done]\n", 106, 0, false},
        {"a fraction never equals the digit", make_header(104, 0, 1, 0, 0, 0),
         {"-ver", "1.45", "demo.lmp"}, "demo.lmp", "1.4" + to + "1.4 [done]\n", 104, 0, true},
        {"cycle from Red wraps to Green", make_header(109, 3, 1, 0, 1, 1),
         {"-viewer", "demo.lmp"}, "demo.lmp", "Red" + to + "Green [done]\n", 109, 0, true},
        {"cycle from Green skips absent Indigo", make_header(109, 0, 1, 0, 1, 0),
         {"-viewer", "demo.lmp"}, "demo.lmp", "Green" + to + "Brown [done]\n", 109, 2, true},
        {"cycle with the recording player alone", make_header(109, 2, 0, 0, 1, 0),
         {"-viewer", "demo.lmp"}, "demo.lmp", "[done]\n", 109, 2, false},
        {"cycle alone after a version change", make_header(109, 2, 0, 0, 1, 0),
         {"-ver", "1.6", "-viewer", "demo.lmp"}, "demo.lmp",
         "1.9" + to + "1.6" + sep + backspace + " [done]\n", 106, 2, true},
        {"player 4 is Red", make_header(105, 1, 1, 1, 1, 1),
         {"-viewer", "4", "demo.lmp"}, "demo.lmp", "Indigo" + to + "Red [done]\n", 105, 3, true},
        {"player 1 is Green", make_header(107, 3, 1, 0, 0, 1),
         {"-viewer", "1", "demo.lmp"}, "demo.lmp", "Red" + to + "Green [done]\n", 107, 0, true},
        {"-viewer a cycles, a is the file", make_header(109, 0, 1, 1, 0, 0),
         {"-viewer", "a"}, "a.lmp", "Green" + to + "Indigo [done]\n", 109, 1, true},
        {"-viewer 0 cycles, 0 is the file", make_header(109, 0, 1, 1, 0, 0),
         {"-viewer", "0"}, "0.lmp", "Green" + to + "Indigo [done]\n", 109, 1, true},
        {"-viewer 12 cycles, 12 is the file", make_header(109, 0, 1, 1, 0, 0),
         {"-viewer", "12"}, "12.lmp", "Green" + to + "Indigo [done]\n", 109, 1, true},
    };
    for (const demo_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string original = demo(c.h, 30);
        // Files are put under the case's own name, which is also the key for the change time the
        // checks below look up.
        put(c.name, original);
        run_result r = tavorin(c.args);
        EXPECT_EQ(r.out, edit_line(c.name, c.printed) + summary_1_0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 0);
        if (c.written)
            expect_written(c.name, with_bytes(original, c.byte0, c.byte8));
        else
            expect_untouched(c.name, original);
        // Removed so that the next case, which may use another name, again starts with its own
        // demo as the only file.
        std::remove(path(c.name).c_str());
    }
}

TEST_F(inplace, argument_errors_end_with_code_1_and_touch_nothing)
{
    const std::string original = green_indigo_19();
    struct error_case {
        std::vector<std::string> args;
        std::string out;
        int code;
    };
    const std::vector<error_case> cases = {
        {{"demo.lmp", "-ver"}, "LMP version required for -ver.\n", 1},
        {{"demo.lmp", "/ver"}, "LMP version required for /ver.\n", 1},
        {{"-ver", "2.0", "demo.lmp"}, "Invalid LMP version - \"2.0\"\n", 1},
        {{"-ver", "2", "demo.lmp"}, "Invalid LMP version - \"2\"\n", 1},
        {{"-ver", "1.3", "demo.lmp"}, "Invalid LMP version - \"1.3\"\n", 1},
        {{"-ver", "1.39", "demo.lmp"}, "Invalid LMP version - \"1.39\"\n", 1},
        {{"-ver", "0", "demo.lmp"}, "Invalid LMP version - \"0\"\n", 1},
        // Changed on purpose: no number at all is "Invalid number" now.
        {{"-ver", "abc", "demo.lmp"}, "Invalid number - \"abc\"\n", 1},
        {{"-ver", "-viewer", "demo.lmp"}, "Invalid number - \"-viewer\"\n", 1},
        {{"-viewer", "5", "demo.lmp"}, "Invalid viewpoint - 5.\n", 1},
        {{"-viewer", "7", "demo.lmp"}, "Invalid viewpoint - 7.\n", 1},
        {{"demo.lmp", "-viewer", "9"}, "Invalid viewpoint - 9.\n", 1},
        // (demo.lmp -viewer 0 is no error now: 0 is a second word.)
        {{"-ver", "1.6"}, "You must specify a LMP file.\n", 1},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        put("demo.lmp", original);
        run_result r = tavorin(c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.code, c.code);
        expect_untouched("demo.lmp", original);
    }
}

TEST_F(inplace, a_pattern_that_matches_nothing_ends_with_code_3)
{
    const std::string original = green_indigo_19();
    // A valid demo that none of the requests below name; it must not be edited in place of the
    // missing file.
    put("demo.lmp", original);

    // The name is given without an extension, and the message shows it with .lmp added.
    run_result r = tavorin({"-ver", "1.6", "missing"});
    EXPECT_EQ(r.out, "File not found - \"missing.lmp\"\n");
    EXPECT_EQ(r.code, 3);

    r = tavorin({"-viewer", "2", "x*.lmp"});
    EXPECT_EQ(r.out, "File not found - \"x*.lmp\"\n");
    EXPECT_EQ(r.code, 3);

    // A directory is not a match.
    ASSERT_EQ(mkdir(path("dir.lmp").c_str(), 0755), 0);
    r = tavorin({"-viewer", "2", "dir.lmp"});
    EXPECT_EQ(r.out, "File not found - \"dir.lmp\"\n");
    EXPECT_EQ(r.code, 3);

    expect_untouched("demo.lmp", original);
}

TEST_F(inplace, a_mixed_batch_edits_the_good_demo_and_skips_the_others)
{
    const mixed_batch m;
    const std::string& good = m.good;
    const std::string& old = m.old;
    const std::string& bad_episode = m.bad_episode;
    put("a.lmp", good);
    put("b.lmp", old);
    put("c.lmp", bad_episode);

    // One demo of each kind, so the summary must count one processed and two skipped. Skipped
    // demos do not change the exit code, which stays 0.
    run_result r = tavorin({"-ver", "1.6", "*.lmp"});
    EXPECT_EQ(r.out, edit_line("a.lmp", std::string("1.9 ") + guillemet + " 1.6 [done]\n") +
                         edit_line("b.lmp", "Old LMP format, use /convert.\n") +
                         edit_line("c.lmp", "Invalid episode, offset 2 - \"5\"\n") +
                         summary(1, 2));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    expect_written("a.lmp", with_bytes(good, 106, 0));
    expect_untouched("b.lmp", old);
    expect_untouched("c.lmp", bad_episode);
}

// Many demos are edited side by side; the lines still come in the order of
// the names, each with its own outcome, and every file ends as it would
// alone.
TEST_F(inplace, a_large_mixed_batch_reports_every_demo_in_name_order)
{
    const mixed_batch m;
    enum kind { good, read_only, old_layout, rejected };
    std::string expected;
    std::string reasons;
    std::vector<std::pair<std::string, kind>> files;
    int processed = 0;
    for (int i = 0; i < 300; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "d%03d.lmp", i);
        const kind k = i % 97 == 50 ? read_only : i % 7 == 5 ? old_layout : i % 7 == 6 ? rejected : good;
        files.emplace_back(name, k);
        switch (k) {
        case good:
            put(name, m.good);
            expected += edit_line(name, std::string("1.9 ") + guillemet + " 1.6 [done]\n");
            processed++;
            break;
        case read_only:
            put(name, m.good);
            ASSERT_EQ(chmod(path(name).c_str(), 0444), 0);
            note_change_time(name);
            expected += edit_line(name, "Cannot open LMP file - \"" + std::string(name) + "\"\n");
            reasons += std::string(name) + ": " + std::strerror(EACCES) + "\n";
            break;
        case old_layout:
            put(name, m.old);
            expected += edit_line(name, "Old LMP format, use /convert.\n");
            break;
        case rejected:
            put(name, m.bad_episode);
            expected += edit_line(name, "Invalid episode, offset 2 - \"5\"\n");
            break;
        }
    }

    run_result r = tavorin({"-ver", "1.6", "*.lmp"});
    EXPECT_EQ(r.out, expected + summary(processed, 300 - processed));
    // The system's reason for each read-only demo (added on purpose).
    EXPECT_EQ(r.err, reasons);
    EXPECT_EQ(r.code, 0);
    for (const auto& [name, k] : files) {
        if (k == good)
            expect_written(name, with_bytes(m.good, 106, 0));
        else
            expect_untouched(name, k == old_layout ? m.old : k == rejected ? m.bad_episode : m.good);
    }
}

TEST_F(inplace, a_pattern_with_a_folder_edits_there_and_shows_lower_cased_found_names)
{
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    const std::string d = green_indigo_19();
    // The first byte, 0x6D, is 109, so the file is taken for the 13-byte layout and falls 10 bytes
    // short of it.
    const std::string short_file = std::string("\x6D\x02\x01", 3);
    put("sub/ONE.LMP", d);
    put("sub/SHORT.LMP", short_file);
    put("sub/Two.Lmp", d);
    put("ONE.LMP", d);   // same name outside the folder: not a match

    // The pattern also has to find Two.Lmp, so letter case does not matter in the match. The
    // printed names are lower-cased and come without the folder.
    run_result r = tavorin({"-ver", "1.6", "sub/*.LMP"});
    const std::string edited = std::string("1.9 ") + guillemet + " 1.6 [done]\n";
    // The loader names a short file by its found name, as the folder holds it.
    EXPECT_EQ(r.out, edit_line("one.lmp", edited) +
                         edit_line("short.lmp", "File must have at least 13 bytes - \"SHORT.LMP\"\n") +
                         edit_line("two.lmp", edited) +
                         summary(2, 1));
    EXPECT_EQ(r.code, 0);
    expect_written("sub/ONE.LMP", with_bytes(d, 106, 0));
    expect_written("sub/Two.Lmp", with_bytes(d, 106, 0));
    // The short file and the one outside the folder must keep their change times too.
    expect_untouched("sub/SHORT.LMP", short_file);
    expect_untouched("ONE.LMP", d);
}

TEST_F(inplace, the_loaders_rejections_are_skipped_without_a_write)
{
    header13 version_103;
    version_103.version = 103;
    header13 not_recording;
    not_recording.viewer = 1;   // Indigo absent
    header7 old_bad;
    old_bad.map = 10;
    // An empty file is told to have 13 bytes, while the first byte 3 in b.lmp leads to the 7-byte
    // rule. The explicit length 5 keeps the zero byte that would otherwise end the string. In
    // e.lmp the bad map is reported and not the old layout, so the validation comes before the
    // layout check.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.lmp", ""},
        {"b.lmp", std::string("\x03\x01\x01\x01\x00", 5)},
        {"c.lmp", demo(version_103, 5)},
        {"d.lmp", demo(not_recording, 5)},
        {"e.lmp", demo(old_bad, 5)},
    };
    for (const auto& f : files)
        put(f.first, f.second);

    // "*.lmp" is no player digit, so -viewer cycles and the pattern names the files.
    run_result r = tavorin({"-viewer", "*.lmp"});
    EXPECT_EQ(r.out, edit_line("a.lmp", "File must have at least 13 bytes - \"a.lmp\"\n") +
                         edit_line("b.lmp", "File must have at least 7 bytes - \"b.lmp\"\n") +
                         edit_line("c.lmp", "Invalid LMP version number, offset 0 - \"103\"\n") +
                         edit_line("d.lmp", "Recording player not active, offset 8 - \"1\"\n") +
                         edit_line("e.lmp", "Invalid map, offset 2 - \"10\"\n") +
                         summary(0, 5));
    EXPECT_EQ(r.code, 0);
    for (const auto& f : files)
        expect_untouched(f.first, f.second);
}

// Set or clear the immutable mark of a file; false when the file system or
// the user cannot.
bool mark_immutable(const std::string& path, bool on)
{
#if defined(__linux__) && defined(FS_IOC_SETFLAGS)
    // Opened for reading only, since a file already marked could not be opened for writing to have
    // its mark cleared.
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Starts from the flags just read and changes a single bit, so that the file's other flags
        // survive.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
#else
    (void)path;
    (void)on;
    return false;
#endif
}

// Clears the immutable mark again when the test ends, so that the folder
// can be removed.
struct immutable_guard {
    // Empty means that nothing was marked and the destructor has nothing to do.
    std::string path;
    // Runs whenever the test body is left, by a failed ASSERT or GTEST_SKIP as well, and before
    // TearDown removes the folder.
    ~immutable_guard()
    {
        if (!path.empty())
            mark_immutable(path, false);
    }
};

bool opens_for_update(const std::string& path)
{
    // Opened without O_TRUNC and closed at once, so the probe leaves the contents alone.
    int fd = open(path.c_str(), O_RDWR);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// A.LMP and b.lmp hold the same demo d, and A.LMP cannot be opened for
// update: the edit skips it with its open failure and edits b.lmp alone.
void inplace::expect_a_skipped(const std::string& d, const std::vector<std::string>& args,
                               const std::string& b_printed, const std::string& b_bytes)
{
    note_change_time("A.LMP");
    run_result r = tavorin(args);
    EXPECT_EQ(r.out, edit_line("a.lmp", "Cannot open LMP file - \"a.lmp\"\n") +
                         edit_line("b.lmp", b_printed) + summary(1, 1));
    // The line stays, and the system's reason follows on standard error
    // (added on purpose).
    expect_reason(r.err, "A.LMP", "");
    EXPECT_EQ(r.code, 0);
    expect_untouched("A.LMP", d);
    expect_written("b.lmp", b_bytes);
}

TEST_F(inplace, a_read_only_demo_is_skipped)
{
    const std::string d = green_indigo_19();
    put("A.LMP", d);
    put("b.lmp", d);
    // Write permission is taken away only after put, which has to create the file and set its
    // time.
    ASSERT_EQ(chmod(path("A.LMP").c_str(), 0444), 0);
    expect_a_skipped(d, {"-ver", "1.6", "*.lmp"}, std::string("1.9 ") + guillemet + " 1.6 [done]\n",
                     with_bytes(d, 106, 0));
}

TEST_F(inplace, a_demo_the_system_refuses_to_open_for_update_is_skipped)
{
    const std::string d = green_indigo_19();
    put("A.LMP", d);
    put("b.lmp", d);

    // A file marked immutable cannot be opened for writing, not even by a
    // superuser; not every file system or user may set the mark.
    immutable_guard guard;
    // The guard gets the path only if the mark was set, so a failed attempt leaves it nothing to
    // undo.
    const bool marked = mark_immutable(path("A.LMP"), true);
    if (marked)
        guard.path = path("A.LMP");
    // Setting the mark is not enough: if the file still opens for update, the condition under test
    // does not exist here and the test is skipped.
    if (!marked || opens_for_update(path("A.LMP")))
        GTEST_SKIP() << "cannot mark a file immutable here";
    expect_a_skipped(d, {"-viewer", "2", "*.lmp"}, std::string("Green ") + guillemet + " Indigo [done]\n",
                     with_bytes(d, 109, 1));
}

// A byte that cannot be written ends the line with the write failure and
// counts the file as skipped; the file keeps its bytes and its time.
TEST_F(inplace, a_failed_write_is_reported_and_skipped)
{
    const std::string d = green_indigo_19();
    struct fail_case {
        std::vector<std::string> args;
        long long limit;   // a file-size limit at or below the offset written
        std::string printed;
    };
    // Each limit stops the first byte the request has to write. A limit of 8 allows offsets 0 to 7
    // and refuses the viewer at offset 8; a limit of 0 refuses the version at offset 0.
    const std::vector<fail_case> cases = {
        {{"-viewer", "2", "demo.lmp"}, 8, std::string("Green ") + guillemet + " Indigo "},
        {{"-ver", "1.6", "demo.lmp"}, 0, std::string("1.9 ") + guillemet + " 1.6 "},
    };
    for (const fail_case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        put("demo.lmp", d);
        // The limit applies to files and not to pipes, so the program's output still arrives
        // complete.
        run_result r = tavorin(c.args, c.limit);
        // The change is already on the line when the write fails, so the failure text follows it
        // where [done] would stand.
        EXPECT_EQ(r.out, edit_line("demo.lmp", c.printed + "Cannot write LMP file - \"demo.lmp\"\n") +
                             summary(0, 1));
        EXPECT_EQ(r.code, 0);
        // Bytes and modification time must be the old ones; the change time is not compared here,
        // unlike in expect_untouched.
        expect_file("demo.lmp", d, old_time);
    }
}

}  // namespace
