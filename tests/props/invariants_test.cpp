// Invariants of the jobs over many generated demos: both layouts, one to
// four players, 4- and 6-byte inputs, partial last tics, tic bytes of 128
// anywhere but where an input starts, footers after the end marker. A failure names the seed, the
// case and the demo, so that it repeats (TAVORIN_PROPS_SEED and
// TAVORIN_PROPS_CASES try others).
#include "demo_gen.h"
#include "lib/fixture.h"
#include "lib/footer_bytes.h"

#include <cstdio>
#include <string>
#include <vector>

using testlib::bytes_of;
using testlib::converted;
using testlib::end_marker;
using testlib::ends_with;
using testlib::file_exists;
using testlib::get_mtime;
using testlib::header7_of;
using testlib::joined;
using testlib::mtime;
using testlib::ran;
using testlib::read_file;
using testlib::run_result;
using testlib::same_bytes;
using testlib::summary;
using testlib::zeros;
using props::demo;
using props::random_source;

namespace {

const mtime in_time{1300000000, 987654321};
const mtime old_out_time{1100000000, 5};

// Valid versions of -ver and -convert, and the digit each one writes.
const char* const target_versions[] = {"1.4", "1.45", "1.5", "1.6", "1.7", "1.8", "1.9", "1.99"};
const int target_digits[] = {4, 4, 5, 6, 7, 8, 9, 9};

std::string trace(int c, const demo& d)
{
    return "seed " + std::to_string(props::seed()) + ", case " + std::to_string(c) + ": " + d.describe();
}

class invariants : public testlib::temp_dir_test {
protected:
    random_source random{props::seed()};

    void put_in(const demo& d) { put("in.lmp", d.file(), in_time); }

    // A file-to-file job on the demo; -heretic first for 6-byte inputs.
    run_result job(const demo& d, std::vector<std::string> args)
    {
        if (d.tic_size == 6)
            args.insert(args.begin(), "-heretic");
        last_args = joined(args);
        return tavorin(args);
    }

    std::string last_args;
};

// -wait k, then -chop k of its Out: the first demo again, byte for byte.
TEST_F(invariants, wait_then_chop_gives_back_a_demo_of_whole_tics)
{
    props::demo_shape whole;
    whole.partial = false;
    for (int c = 0; c < props::cases(60); c++) {
        const demo d = props::random_demo(random, whole);
        const std::string k = std::to_string(random.between(1, 50));
        SCOPED_TRACE(trace(c, d) + "; k " + k);
        put_in(d);

        const run_result waited = job(d, {"-wait", k, "in.lmp", "mid.lmp"});
        ASSERT_EQ(waited.code, 0) << ran(waited);
        ASSERT_TRUE(same_bytes(read_file(path("mid.lmp")),
                               d.header + d.tics + zeros(std::stoi(k) * d.tic_bytes()) + end_marker));
        const run_result chopped = job(d, {"-chop", k, "mid.lmp", "out.lmp"});
        ASSERT_EQ(chopped.code, 0) << ran(chopped);
        ASSERT_TRUE(same_bytes(read_file(path("out.lmp")), d.file()));
        ASSERT_EQ(get_mtime(path("out.lmp")), in_time);
    }
}

// Cutting tics 1 to N, or chopping N, of a demo of N whole tics leaves the
// header and the end marker; a partial last tic stays after a cut.
TEST_F(invariants, cut_of_all_whole_tics_leaves_header_and_end_marker)
{
    for (int c = 0; c < props::cases(50); c++) {
        demo d = props::random_demo(random);
        if (d.whole() == 0) {
            // One tic at least, here of 128s but where an input starts:
            // there one would end the tics.
            std::string tic(static_cast<size_t>(d.tic_bytes()), '\x80');
            for (size_t i = 0; i < tic.size(); i += static_cast<size_t>(d.tic_size))
                tic[i] = 1;
            d.tics.insert(0, tic);
        }
        const std::string n = std::to_string(d.whole());
        SCOPED_TRACE(trace(c, d));
        put_in(d);

        const run_result cut = job(d, {"-cut", "1", n, "in.lmp", "out.lmp"});
        ASSERT_EQ(cut.code, 0) << ran(cut);
        ASSERT_TRUE(same_bytes(read_file(path("out.lmp")), d.header + d.partial_bytes() + end_marker));
        if (d.partial() == 0) {
            const run_result chop = job(d, {"-chop", n, "in.lmp", "out.lmp"});
            ASSERT_EQ(chop.code, 0) << ran(chop);
            ASSERT_TRUE(same_bytes(read_file(path("out.lmp")), d.header + end_marker));
        }
    }
}

// A tic argument of any kind: whole, fractional, out of range, enormous,
// infinite, or no number at all.
std::string tic_argument(random_source& random, const demo& d)
{
    static const char* const odd[] = {"0", "0.5", "-1", "1e9", "1e999", "-1e999", "abc", "", " 3", "+2", "1e1"};
    switch (random.below(4)) {
    case 0:
        return std::to_string(random.between(-1, d.whole() + 3));
    case 1:
        return std::to_string(random.between(0, d.whole() + 1)) + "." + std::to_string(random.between(1, 99));
    case 2:
        return std::to_string(random.between(1, d.whole() + 1));
    default:
        return odd[random.below(sizeof odd / sizeof odd[0])];
    }
}

std::string version_argument(random_source& random)
{
    static const char* const versions[] = {"1.4", "1.45", "1.6", "1.9", "1.99", "2", "1.3", "x", "-1.5"};
    return versions[random.below(sizeof versions / sizeof versions[0])];
}

std::vector<std::string> random_job(random_source& random, const demo& d)
{
    switch (random.below(4)) {
    case 0:
        return {"-cut", tic_argument(random, d), tic_argument(random, d), "in.lmp", "out.lmp"};
    case 1:
        return {"-chop", tic_argument(random, d), "in.lmp", "out.lmp"};
    case 2:
        return {"-wait", tic_argument(random, d), "in.lmp", "out.lmp"};
    default:
        if (random.one_in(2))
            return {"-convert", "in.lmp", "out.lmp"};
        return {"-convert", "in.lmp", "out.lmp", version_argument(random)};
    }
}

// Whatever the job and its arguments, In keeps its bytes and its time.
// A finished job gives Out In's time; a refused one leaves a file already
// standing under Out's name as it was, and creates none.
TEST_F(invariants, cut_chop_wait_and_convert_never_change_in)
{
    const std::string old_out = "an older file";
    for (int c = 0; c < props::cases(100); c++) {
        const demo d = props::random_demo(random);
        const std::vector<std::string> args = random_job(random, d);
        const bool out_existed = random.one_in(3);
        std::remove(path("out.lmp").c_str());
        if (out_existed) {
            put("out.lmp", old_out, old_out_time);
        }
        put_in(d);

        const run_result r = job(d, args);
        SCOPED_TRACE(trace(c, d) + "; arguments " + last_args + "; " + ran(r));
        ASSERT_TRUE(same_bytes(read_file(path("in.lmp")), d.file()));
        ASSERT_EQ(get_mtime(path("in.lmp")), in_time);
        if (r.code == 0) {
            ASSERT_TRUE(ends_with(r.out, ". [done]\n"));
            ASSERT_EQ(get_mtime(path("out.lmp")), in_time);
            ASSERT_TRUE(ends_with(read_file(path("out.lmp")), std::string(1, end_marker)));
        } else {
            ASSERT_TRUE(r.code == 1 || r.code == 2 || r.code == 3);
            ASSERT_EQ(r.out.find("[done]"), std::string::npos);
            ASSERT_EQ(file_exists(path("out.lmp")), out_existed);
            if (out_existed) {
                ASSERT_EQ(read_file(path("out.lmp")), old_out);
                ASSERT_EQ(get_mtime(path("out.lmp")), old_out_time);
            }
        }
    }
}

// With whole-number arguments in range, Out holds exactly the tics that
// the job names: cut drops tics a to b, chop the last k (a partial tic
// with them), wait appends k idle tics (completing a partial one first),
// and convert puts a 13-byte header before the same tics.
TEST_F(invariants, jobs_write_the_tics_they_name)
{
    for (int c = 0; c < props::cases(100); c++) {
        demo d = props::random_demo(random);
        const int w = d.whole();
        const int tb = d.tic_bytes();
        std::vector<std::string> args;
        std::string want;
        const int kind = random.below(4);
        if (kind == 0 && w >= 1) {
            const int a = random.between(1, w);
            const int b = random.between(a, w);
            args = {"-cut", std::to_string(a), std::to_string(b), "in.lmp", "out.lmp"};
            want = d.header + d.tic_range(1, a - 1) + d.tic_range(b + 1, w) + d.partial_bytes() + end_marker;
        } else if (kind == 1 && w >= 1) {
            const int k = random.between(1, w);
            args = {"-chop", std::to_string(k), "in.lmp", "out.lmp"};
            want = d.header + d.tic_range(1, w - k + (d.partial() ? 1 : 0)) + end_marker;
        } else if (kind == 2 || d.header_size == 13) {
            const int k = random.between(1, 40);
            args = {"-wait", std::to_string(k), "in.lmp", "out.lmp"};
            want = d.header + d.tics + zeros(d.missing()) + zeros((k - (d.partial() ? 1 : 0)) * tb) + end_marker;
        } else {
            const int v = random.below(9);
            args = {"-convert", "in.lmp", "out.lmp"};
            if (v < 8)
                args.push_back(target_versions[v]);
            const int digit = v < 8 ? target_digits[v] : 9;
            want = bytes_of(converted(header7_of(d.header), 100 + digit)) + d.tics + end_marker;
        }
        put_in(d);

        const run_result r = job(d, args);
        SCOPED_TRACE(trace(c, d) + "; arguments " + last_args + "; " + ran(r));
        ASSERT_EQ(r.code, 0);
        ASSERT_TRUE(same_bytes(read_file(path("out.lmp")), want));
        ASSERT_EQ(get_mtime(path("out.lmp")), in_time);
    }
}

// A demo for the in-place edit that the loader rejects: a valid header
// with one field broken, or a file too short for its header.
std::string rejected_demo(random_source& random)
{
    props::demo_shape new_only;
    new_only.old_layout = false;
    std::string f = props::random_demo(random, new_only).file();
    const char broken[][2] = {{0, 110}, {0, 103}, {0, 5}, {1, 5}, {2, 0}, {2, 5}, {3, 0},
                              {3, 33}, {4, 3}, {8, 4}, {9, 2}, {12, 7}};
    switch (random.below(4)) {
    case 0:
        return f.substr(0, static_cast<size_t>(random.between(1, 12)));
    case 1:
        return std::string(1, static_cast<char>(random.between(0, 4))) + f.substr(1, static_cast<size_t>(random.between(0, 5)));
    case 2:
        f[9] = f[10] = f[11] = f[12] = 0;
        return f;
    default: {
        const auto& b = broken[random.below(sizeof broken / sizeof broken[0])];
        f[static_cast<size_t>(b[0])] = b[1];
        return f;
    }
    }
}

struct edit_file {
    std::string name;
    std::string bytes;
    bool valid13;
    mtime time;
};

int next_present(const std::string& f, int r)
{
    int t = (r + 1) % 4;
    while (f[9 + t] == 0)
        t = (t + 1) % 4;
    return t;
}

// The in-place edit, with any version and viewpoint request over a folder
// of demos of every kind: a file keeps its size and its time, and only
// bytes 0 and 8 of a valid 13-byte demo ever change, to what was asked.
TEST_F(invariants, in_place_edit_writes_at_most_bytes_0_and_8)
{
    props::demo_shape new_only;
    new_only.old_layout = false;
    props::demo_shape old_only;
    old_only.old_layout = true;

    for (int c = 0; c < props::cases(40); c++) {
        std::vector<edit_file> files;
        for (int i = 0; i < 6; i++) {
            edit_file f;
            f.name = "d" + std::to_string(c) + "_" + std::to_string(i) + ".lmp";
            const int kind = random.below(4);
            f.valid13 = kind <= 1;
            if (f.valid13) {
                f.bytes = props::random_demo(random, new_only).file();
            } else if (kind == 2) {
                demo d;
                do
                    d = props::random_demo(random, old_only);
                while (d.header_size != 7);
                f.bytes = d.file();
            } else {
                f.bytes = rejected_demo(random);
            }
            f.time = mtime{1200000000 + i, 1000 * i + 7};
            put(f.name, f.bytes, f.time);
            files.push_back(f);
        }

        const int v = random.below(9);     // 8: no -ver
        const int viewer = random.below(6);  // 0 none, 5 cycle, else a player
        std::vector<std::string> ver_args, viewer_args;
        if (v < 8)
            ver_args = {"-ver", target_versions[v]};
        if (viewer == 5)
            viewer_args = {"-viewer"};
        else if (viewer > 0 || v == 8)
            viewer_args = {"-viewer", std::to_string(viewer == 0 ? 1 : viewer)};
        const int option = viewer_args.size() == 1 ? 10 : viewer_args.empty() ? 0 : std::stoi(viewer_args[1]);
        // The requests and the pattern, in any order.
        std::vector<std::vector<std::string>> groups = {ver_args, viewer_args, {"d" + std::to_string(c) + "_*.lmp"}};
        for (int i = 2; i > 0; i--)
            std::swap(groups[static_cast<size_t>(i)], groups[static_cast<size_t>(random.below(i + 1))]);
        std::vector<std::string> args;
        for (const auto& g : groups)
            args.insert(args.end(), g.begin(), g.end());

        const run_result r = tavorin(args);
        SCOPED_TRACE("seed " + std::to_string(props::seed()) + ", case " + std::to_string(c) +
                     "; arguments " + joined(args) + "; " + ran(r));
        ASSERT_EQ(r.code, 0);
        int processed = 0;
        for (const edit_file& f : files) {
            SCOPED_TRACE(f.name);
            std::string want = f.bytes;
            if (f.valid13) {
                processed++;
                if (v < 8)
                    want[0] = static_cast<char>(100 + target_digits[v]);
                const int rec = f.bytes[8];
                const int t = option == 10 ? next_present(f.bytes, rec) : option - 1;
                if (option != 0 && f.bytes[9 + t] == 1)
                    want[8] = static_cast<char>(t);
            }
            const std::string got = read_file(path(f.name));
            ASSERT_EQ(got.size(), f.bytes.size());
            for (size_t i = 0; i < got.size(); i++) {
                if (i != 0 && i != 8) {
                    ASSERT_EQ(got[i], f.bytes[i]) << "offset " << i;
                }
            }
            ASSERT_TRUE(same_bytes(got, want));
            ASSERT_EQ(get_mtime(path(f.name)), f.time);
        }
        ASSERT_TRUE(ends_with(r.out, summary(processed, 6 - processed)));
    }
}

}  // namespace

namespace {

// Printable text of up to max bytes, blanks included.
std::string random_text(random_source& random, int max)
{
    std::string s;
    for (int n = random.between(0, max); n > 0; n--)
        s.push_back(static_cast<char>(random.between(32, 126)));
    return s;
}

// A footer as engines write them after the end marker: a PWAD of a few
// lumps (line ends between them), or lines of text that name the IWAD.
std::string random_footer(random_source& random)
{
    if (random.one_in(2)) {
        static const char* const names[] = {"FEATURES", "PORTNAME", "CMDLINE", "", "X"};
        const int count = random.between(1, 5);
        std::string data, directory;
        for (int i = 0; i < count; i++) {
            const std::string name = names[random.below(5)];
            const std::string body = random_text(random, 40);
            data += "\n";
            directory += testlib::pwad_entry(12 + static_cast<int>(data.size()), static_cast<int>(body.size()), name);
            data += body;
        }
        return "PWAD" + testlib::le32(count) + testlib::le32(12 + static_cast<int>(data.size())) + data + directory;
    }
    const std::string end = random.one_in(2) ? "\r\n" : "\n";
    std::string text = random_text(random, 20) + end + "-iwad " + random_text(random, 30) + end;
    for (int n = random.below(3); n > 0; n--)
        text += random_text(random, 30) + end;
    return text;
}

}  // namespace

// A footer after the end marker changes nothing that a job does: with any
// job and arguments, the console, the exit code and Out are those of the
// same demo without it, with its bytes written after Out's end marker, and
// the in-place edit leaves them as they were.
TEST_F(invariants, jobs_keep_a_footer_and_do_what_they_do_without_it)
{
    for (int c = 0; c < props::cases(60); c++) {
        demo d = props::random_demo(random);
        // The end marker before a footer starts a player's record.
        d.tics.resize(d.tics.size() - d.tics.size() % static_cast<size_t>(d.tic_size));
        const std::string footer = random_footer(random);
        const bool in_place = random.one_in(4);
        std::vector<std::string> args;
        if (in_place)
            args = {"-ver", version_argument(random), "-viewer", "in.lmp"};
        else
            args = random_job(random, d);
        SCOPED_TRACE(trace(c, d) + "; arguments " + joined(args) + "; footer of " + std::to_string(footer.size()) +
                     " bytes");

        std::remove(path("out.lmp").c_str());
        put_in(d);
        const run_result plain = job(d, args);
        const std::string plain_in = read_file(path("in.lmp"));
        const bool plain_out = file_exists(path("out.lmp"));
        const std::string plain_bytes = plain_out ? read_file(path("out.lmp")) : "";

        std::remove(path("out.lmp").c_str());
        put("in.lmp", d.file() + footer, in_time);
        const run_result with = job(d, args);
        ASSERT_EQ(with.code, plain.code) << ran(with) << ran(plain);
        // A refused -wait names its largest count, which leaves room for the footer.
        if (!(args[0] == "-wait" && plain.code != 0)) {
            ASSERT_EQ(with.out, plain.out);
        }
        ASSERT_EQ(with.err, plain.err);
        ASSERT_TRUE(same_bytes(read_file(path("in.lmp")), plain_in + footer));
        ASSERT_EQ(file_exists(path("out.lmp")), plain_out);
        if (plain_out) {
            ASSERT_TRUE(same_bytes(read_file(path("out.lmp")), plain_bytes + footer));
            ASSERT_EQ(get_mtime(path("out.lmp")), in_time);
        }
    }
}
