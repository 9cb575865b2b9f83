// End-to-end tests of how Out is written: a job that is ended by a signal,
// or by a file-size limit with SIGXFSZ at its default, leaves In and an
// earlier Out exactly as they were and no temporary behind; Out that is a
// link, a read-only file, a FIFO, a device or a folder; the permission bits
// of a new or replaced Out; a folder where no new file can be made. And the
// in-place edit of version and viewpoint as one write that a kill cannot
// split.
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

const mtime in_time = kept_time({1300000000, 987654321});
const mtime older_time = kept_time({1000000000, 5});
const std::string older(200, 'x');   // the earlier Out

// One tic: -wait writes almost nothing but idle tics.
const std::string small = demo(header13{}, 1);

// -wait of some 400 hours of idle tics on small: an Out of 201,600,018 bytes.
const long long wait_tics = 50400000;
const long long wait_out_size = 13 + 4 + 4 * wait_tics + 1;
const std::string wait_line = progress("small.lmp", "out.lmp", "adding 399:57:57");
const std::vector<std::string> wait_args = {"-wait", std::to_string(wait_tics), "small.lmp", "out.lmp"};

// In with 8.5 tics; -chop 1 keeps the 8 whole tics.
const std::string head = bytes_of(header13{});
const std::string eight = tics(8, 4, 5);
const std::string chop_in = head + eight + "\x11\x22" + end_marker;
const std::string chop_out = head + eight + end_marker;
const std::string chop_line = progress("in.lmp", "out.lmp", "00:00:01 to 00:00:01");
const std::vector<std::string> chop_args = {"-chop", "1", "in.lmp", "out.lmp"};

mode_t mode_of(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode;
}

// Everything else in the test's folder, with the program's temporary name
// when one is there.
std::string hidden_name(const std::string& dir)
{
    for (const std::string& name : folder_names(dir)) {
        if (name.rfind(".out.lmp.", 0) == 0)
            return name;
    }
    return "";
}

class out_safety : public temp_dir_test {
protected:
    void put_older(const std::string& name = "out.lmp")
    {
        put(name, older, older_time);
    }

    void expect_older(const std::string& name = "out.lmp")
    {
        expect_file(name, older, older_time);
    }

    // Out of the -wait job: small's header and tic, the idle tics, the end
    // marker; read a block at a time.
    void expect_wait_out()
    {
        std::ifstream f(path("out.lmp"), std::ios::binary);
        ASSERT_TRUE(f) << "no Out";
        std::string start(17, '\0');
        f.read(&start[0], 17);
        EXPECT_EQ(start, small.substr(0, 17));
        std::vector<char> block(1 << 20);
        long long size = 17, nonzero = -1;
        char last = 0;
        while (f.read(block.data(), static_cast<std::streamsize>(block.size())) || f.gcount() > 0) {
            const auto n = static_cast<std::size_t>(f.gcount());
            for (std::size_t i = 0; i < n; i++) {
                if (block[i] != 0 && nonzero < 0)
                    nonzero = size + static_cast<long long>(i);
            }
            last = block[n - 1];
            size += static_cast<long long>(n);
        }
        EXPECT_EQ(size, wait_out_size);
        EXPECT_EQ(nonzero, wait_out_size - 1) << "the first byte after the tic that is not zero";
        EXPECT_EQ(last, end_marker);
        EXPECT_EQ(get_mtime(path("out.lmp")), in_time);
    }

    // Waits (up to 20 seconds) until the file that file() names holds at
    // least size bytes, then sends sig; false when it never grew that far.
    static bool signal_when_grown(const std::function<std::string()>& file, int pid, long long size, int sig)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            const std::string name = file();
            struct stat st;
            if (!name.empty() && stat(name.c_str(), &st) == 0 && st.st_size >= size) {
                kill(pid, sig);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        kill(pid, SIGKILL);
        return false;
    }

    // The same for the program's temporary in dir.
    static bool signal_when_written(const std::string& dir, int pid, long long size, int sig)
    {
        return signal_when_grown(
            [&dir] {
                const std::string temp = hidden_name(dir);
                return temp.empty() ? temp : dir + "/" + temp;
            },
            pid, size, sig);
    }

    // A folder full/ in which no new file can be made, holding the earlier
    // Out, writable. Folder permissions do not hold for root, so as root the
    // program then runs as the user nobody: how says so.
    void make_full_folder(run_options& how)
    {
        const int nobody = 65534;
        const bool as_root = geteuid() == 0;
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(path("full").c_str(), 0755), 0);
        put_older("full/out.lmp");
        ASSERT_EQ(chmod(path("full/out.lmp").c_str(), 0666), 0);
        if (as_root) {
            ASSERT_EQ(chown(path("full/out.lmp").c_str(), nobody, nobody), 0) << std::strerror(errno);
        }
        ASSERT_EQ(chmod(path("full").c_str(), 0555), 0);
        how.uid = as_root ? nobody : -1;
    }
};

struct moment {
    const char* what;
    long long written;   // the signal is sent when the temporary holds this many bytes
};

// The signal comes while the idle tics are written, or once they are all
// written and Out is about to be put in place. In both the program cannot
// get past its last dot before the signal: its output pipe has room for
// the progress line and three dots only, and is read after the signal.
const moment moments[] = {
    {"while Out is written", 1 << 20},
    {"with Out written, before it is put in place", wait_out_size - (1 << 16)},
};

}  // namespace

// SIGINT, SIGTERM and SIGHUP end the job as that signal ends a program;
// In, an earlier Out and its time stay, and no temporary is left.
TEST_F(out_safety, SignalsEndTheJobAndLeaveOutAsItWas)
{
    if (on_windows())
        GTEST_SKIP() << "POSIX signals would reach wine, not the Windows build's console handler";
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (const moment& m : moments) {
            SCOPED_TRACE(std::string(strsignal(sig)) + ", " + m.what);
            put("small.lmp", small, in_time);
            put_older();
            bool sent = false;
            run_options how;
            how.stdout_room = static_cast<long long>(wait_line.size()) + 3;
            const std::string folder = dir;
            how.while_running = [&](int pid) { sent = signal_when_written(folder, pid, m.written, sig); };
            run_result r = tavorin(wait_args, how);
            EXPECT_TRUE(sent) << "no temporary of " << m.written << " bytes appeared";
            EXPECT_EQ(r.code, 128 + sig) << ran(r);
            EXPECT_EQ(r.out.rfind(wait_line + "..", 0), 0u) << ran(r);
            EXPECT_EQ(r.out.find("[done]"), std::string::npos) << ran(r);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"out.lmp", "small.lmp"}));
            expect_older();
            expect_file("small.lmp", small, in_time);
        }
    }
}

// Without an earlier Out, a signal leaves no Out at all.
TEST_F(out_safety, SignalLeavesNoOutWhereThereWasNone)
{
    if (on_windows())
        GTEST_SKIP() << "POSIX signals would reach wine, not the Windows build's console handler";
    put("small.lmp", small, in_time);
    bool sent = false;
    run_options how;
    how.stdout_room = static_cast<long long>(wait_line.size()) + 3;
    const std::string folder = dir;
    how.while_running = [&](int pid) { sent = signal_when_written(folder, pid, 1 << 20, SIGTERM); };
    run_result r = tavorin(wait_args, how);
    EXPECT_TRUE(sent);
    EXPECT_EQ(r.code, 128 + SIGTERM) << ran(r);
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"small.lmp"}));
    expect_file("small.lmp", small, in_time);
}

// A closed pipe on standard output: the first dot raises SIGPIPE.
TEST_F(out_safety, ClosedPipeOnStandardOutputEndsTheJob)
{
    if (on_windows())
        GTEST_SKIP() << "POSIX signals: Windows has no SIGPIPE";
    put("small.lmp", small, in_time);
    put_older();
    run_options how;
    how.stdout_reader_closed = true;
    run_result r = tavorin({"-wait", "268435000", "small", "out"}, how);
    EXPECT_EQ(r.code, 128 + SIGPIPE) << ran(r);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"out.lmp", "small.lmp"}));
    expect_older();
    expect_file("small.lmp", small, in_time);
}

// A signal that was ignored when the program started stays ignored: the
// job runs to its end. With SIGPIPE ignored the closed pipe is a failed
// write to standard output, and the complete Out is kept.
TEST_F(out_safety, SignalsIgnoredAtStartStayIgnored)
{
    if (on_windows())
        GTEST_SKIP() << "POSIX signals";
    {
        SCOPED_TRACE("SIGHUP ignored, then sent while Out is written");
        put("small.lmp", small, in_time);
        put_older();
        run_options how;
        how.ignored = {SIGHUP};
        how.stdout_room = static_cast<long long>(wait_line.size()) + 3;
        const std::string folder = dir;
        bool sent = false;
        how.while_running = [&](int pid) { sent = signal_when_written(folder, pid, 1 << 20, SIGHUP); };
        run_result r = tavorin(wait_args, how);
        EXPECT_TRUE(sent);
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(r.out, wait_line + done);
        expect_wait_out();
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"out.lmp", "small.lmp"}));
    }
    {
        SCOPED_TRACE("SIGPIPE ignored, standard output a closed pipe");
        put("in.lmp", chop_in, in_time);
        put_older();
        run_options how;
        how.ignored = {SIGPIPE};
        how.stdout_reader_closed = true;
        run_result r = tavorin(chop_args, how);
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.err, "Unable to write standard output: " + std::string(std::strerror(EPIPE)) + "\n");
        // The job stops at the line it cannot write: Out as it was.
        expect_older();
        expect_file("in.lmp", chop_in, in_time);
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp", "small.lmp"}));
    }
}

// With SIGXFSZ at its default a write past the file-size limit fails like
// any other write: the report, exit code 3, the earlier Out kept.
TEST_F(out_safety, FileSizeLimitWithSigxfszAtItsDefault)
{
    if (on_windows())
        GTEST_SKIP() << "SIGXFSZ would reach wine; a Windows program cannot ignore it";
    // Out of 100,018 bytes: large enough for the kernel's copy and the
    // written idle tics to meet the limit.
    const std::string big = demo(header13{}, 25001);
    struct limit_case {
        std::vector<std::string> args;
        long long limit;
    };
    const std::vector<limit_case> cases = {
        {{"-chop", "1", "in.lmp", "out.lmp"}, 0},
        {{"-chop", "1", "in.lmp", "out.lmp"}, 70000},
        {{"-wait", "100000", "in.lmp", "out.lmp"}, 10},
        {{"-wait", "100000", "in.lmp", "out.lmp"}, 250000},
        {{"-convert", "old.lmp", "out.lmp"}, 50000},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(joined(c.args) + ", limit " + std::to_string(c.limit));
        put("in.lmp", big, in_time);
        put("old.lmp", demo(header7{}, 25000), in_time);
        put_older();
        run_options how;
        how.fsize_limit = c.limit;
        how.sigxfsz_default = true;
        run_result r = tavorin(c.args, how);
        EXPECT_EQ(r.code, 3) << ran(r);
        expect_size_limit_report(r.err);
        expect_older();
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "old.lmp", "out.lmp"}));
        expect_file("in.lmp", big, in_time);
    }
}

// A symbolic link as Out is replaced by the new demo; what it leads to is
// never written, and a link that leads nowhere makes no file there.
TEST_F(out_safety, LinkAsOutIsReplaced)
{
    put("in.lmp", chop_in, in_time);
    put_older("target.lmp");
    ASSERT_EQ(symlink("target.lmp", path("out.lmp").c_str()), 0);
    run_result r = tavorin(chop_args);
    EXPECT_EQ(r.code, 0) << ran(r);
    EXPECT_EQ(r.out, chop_line + done);
    EXPECT_TRUE(S_ISREG(mode_of(path("out.lmp")))) << "Out is still a link";
    expect_file("out.lmp", chop_out, in_time);
    expect_older("target.lmp");

    ASSERT_EQ(std::remove(path("out.lmp").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.lmp", path("out.lmp").c_str()), 0);
    r = tavorin(chop_args);
    EXPECT_EQ(r.code, 0) << ran(r);
    expect_file("out.lmp", chop_out, in_time);
    EXPECT_TRUE(S_ISREG(mode_of(path("out.lmp"))));
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp", "target.lmp"}));
}

// Out that is a regular file without any write permission bit is refused,
// whoever runs the program (these tests often run as root). So is a folder,
// or a link to one.
TEST_F(out_safety, ReadOnlyOutAndFolderOutAreRefused)
{
    put("in.lmp", chop_in, in_time);
    for (const mode_t mode : {0444, 0400, 0555}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        put_older();
        ASSERT_EQ(chmod(path("out.lmp").c_str(), mode), 0);
        run_result r = tavorin(chop_args);
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.out, "Cannot create Out.LMP - \"out.lmp\"\n");
        expect_reason(r.err, "out.lmp", std::strerror(EACCES));  // the system's reason, added on purpose
        expect_older();
        EXPECT_EQ(mode_of(path("out.lmp")) & 07777, mode);
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp"}));
        ASSERT_EQ(std::remove(path("out.lmp").c_str()), 0);
    }

    ASSERT_EQ(mkdir(path("folder.lmp").c_str(), 0755), 0);
    ASSERT_EQ(symlink("folder.lmp", path("link.lmp").c_str()), 0);
    for (const std::string out : {"folder.lmp", "link.lmp"}) {
        SCOPED_TRACE(out);
        run_result r = tavorin({"-chop", "1", "in.lmp", out});
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.out, "Cannot create Out.LMP - \"" + out + "\"\n");
        EXPECT_TRUE(folder_names(path("folder.lmp")).empty());
        EXPECT_TRUE(S_ISLNK(mode_of(path("link.lmp"))));
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"folder.lmp", "in.lmp", "link.lmp"}));
    }
}

// A FIFO as Out is written as it is: the demo comes out at its other end,
// and the FIFO is neither replaced nor given In's time.
TEST_F(out_safety, FifoAsOutIsWrittenDirectly)
{
    put("in.lmp", chop_in, in_time);
    ASSERT_EQ(mkfifo(path("out.lmp").c_str(), 0644), 0);
    std::string received;
    bool reader_done = false;
    const std::string fifo = path("out.lmp");
    std::thread reader([&] {
        const int fd = open(fifo.c_str(), O_RDONLY);
        if (fd >= 0) {
            char buf[4096];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0)
                received.append(buf, static_cast<std::size_t>(n));
            close(fd);
        }
        reader_done = true;
    });
    run_options how;
    how.timeout = 60;
    run_result r = tavorin(chop_args, how);
    // A program that never opened the FIFO leaves the reader waiting for a
    // writer: be that writer.
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        close(fd);
    reader.join();
    EXPECT_TRUE(reader_done);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 0) << ran(r);
    EXPECT_EQ(r.out, chop_line + done);
    EXPECT_TRUE(same_bytes(received, chop_out));
    EXPECT_TRUE(S_ISFIFO(mode_of(fifo))) << "the FIFO was replaced";
    EXPECT_NE(get_mtime(fifo), in_time) << "the FIFO got In's time";
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp"}));
}

// A device as Out, named or through a link: written, never given times,
// never replaced. ("/dev/null" would be taken as "/dev/null.lmp".)
TEST_F(out_safety, DeviceAsOutIsWrittenDirectly)
{
    if (on_windows())
        GTEST_SKIP() << "/dev/null is a Unix device name: the FIFO case stands for a device as Out there";
    put("in.lmp", chop_in, in_time);
    ASSERT_EQ(symlink("/dev/null", path("null.lmp").c_str()), 0);
    for (const std::string out : {"/dev/./null", "null.lmp"}) {
        SCOPED_TRACE(out);
        const mtime device_mtime = get_mtime("/dev/null");
        const mtime device_atime = get_atime("/dev/null");
        run_result r = tavorin({"-chop", "1", "in.lmp", out});
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(r.out, progress("in.lmp", out, "00:00:01 to 00:00:01") + done);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(get_mtime("/dev/null"), device_mtime);
        EXPECT_NE(get_mtime("/dev/null"), in_time) << "stamped now or by an earlier run";
        EXPECT_EQ(get_atime("/dev/null"), device_atime);
        EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));
        EXPECT_TRUE(S_ISLNK(mode_of(path("null.lmp"))));
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "null.lmp"}));
    }
}

// A replaced Out keeps its permission bits, whatever the umask; a new Out
// gets 0666 less the umask.
TEST_F(out_safety, PermissionBitsOfOut)
{
    if (on_windows())
        GTEST_SKIP() << "POSIX permission bits";
    put("in.lmp", chop_in, in_time);
    struct mode_case {
        int existing;   // Out's bits before, -1 for no Out
        int umask;
        int want;
    };
    for (const mode_case& c : std::vector<mode_case>{
             {0640, 022, 0640}, {0604, 077, 0604}, {0666, 0, 0666}, {0620, 077, 0620},
             {-1, 027, 0640}, {-1, 0, 0666}, {-1, 077, 0600}}) {
        SCOPED_TRACE("before " + std::to_string(c.existing) + ", umask " + std::to_string(c.umask));
        std::remove(path("out.lmp").c_str());
        if (c.existing >= 0) {
            put_older();
            ASSERT_EQ(chmod(path("out.lmp").c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        run_options how;
        how.umask = c.umask;
        run_result r = tavorin(chop_args, how);
        EXPECT_EQ(r.code, 0) << ran(r);
        expect_file("out.lmp", chop_out, in_time);
        EXPECT_EQ(mode_of(path("out.lmp")) & 07777, static_cast<mode_t>(c.want));
    }
}

// Where no new file can be made in Out's folder, the job is refused, an
// existing Out left as it was and never opened for writing, however long
// the job would take: no signal can catch half a demo in it. Folder
// permissions do not hold for root, so as root the program runs as the
// user nobody.
TEST_F(out_safety, FolderWithoutRoomForATemporary)
{
    if (on_windows())
        GTEST_SKIP() << "POSIX folder permissions and users";
    run_options how;
    ASSERT_NO_FATAL_FAILURE(make_full_folder(how));
    put("in.lmp", chop_in, in_time);
    put("small.lmp", small, in_time);
    ASSERT_EQ(mkdir(path("empty").c_str(), 0555), 0);

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-chop", "1", "in.lmp", "full/out.lmp"},
             {"-wait", std::to_string(wait_tics), "small.lmp", "full/out.lmp"}}) {
        SCOPED_TRACE(args[0]);
        run_result r = tavorin(args, how);
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.out, "Cannot create Out.LMP - \"full/out.lmp\"\n");
        expect_older("full/out.lmp");
        EXPECT_EQ(folder_names(path("full")), (std::vector<std::string>{"out.lmp"}));
    }

    run_result r = tavorin({"-chop", "1", "in.lmp", "empty/out.lmp"}, how);
    EXPECT_EQ(r.code, 3) << ran(r);
    EXPECT_EQ(r.out, "Cannot create Out.LMP - \"empty/out.lmp\"\n");
    EXPECT_TRUE(folder_names(path("empty")).empty());
    expect_file("in.lmp", chop_in, in_time);
}

namespace {

// A demo of two present players at version 1.6, Green recording: the edit
// to 1.9 and Indigo changes bytes 0 and 8.
header13 two_players_16()
{
    header13 h;
    h.version = 106;
    h.players = {1, 1, 0, 0};
    return h;
}

const std::string edit_before = demo(two_players_16(), 3);
const std::string edit_after = [] {
    std::string d = edit_before;
    d[0] = static_cast<char>(109);
    d[8] = 1;
    return d;
}();
const mtime edit_time = kept_time({1200000000, 123456789});

}  // namespace

// Version and viewpoint change in one positioned write of bytes 0 to 8,
// and the demo keeps its time.
TEST_F(out_safety, InPlaceEditOfVersionAndViewpointIsOneWrite)
{
    if (on_windows())
        GTEST_SKIP() << "under wine strace would count wine's calls, not the program's";
    if (!strace_usable())
        GTEST_SKIP() << "no usable strace here";
    put("a.lmp", edit_before, in_time);
    run_options how;
    how.prefix = under_strace({"-o", path("trace.txt"), "-P", path("a.lmp"), "-e",
                               "trace=write,pwrite64,writev,pwritev,pwritev2"});
    run_result r = tavorin({"-ver", "1.9", "-viewer", "2", "a.lmp"}, how);
    EXPECT_EQ(r.code, 0) << ran(r);
    EXPECT_EQ(r.out, edit_line("a.lmp", std::string("1.6 ") + guillemet + " 1.9 " + bar + " Green " + guillemet +
                                            " Indigo [done]\n") +
                         summary(1, 0));
    EXPECT_EQ(r.err, "");
    expect_file("a.lmp", edit_after, in_time);
    // Lines such as: 1234 pwrite64(3, "m\2\1\1\0\0\0\0\1", 9, 0) = 9
    std::vector<std::string> writes;
    for (const std::string& line : lines_of(read_file(path("trace.txt")))) {
        const std::size_t call = line.find_first_not_of("0123456789 ");
        if (call != std::string::npos && (line.compare(call, 5, "write") == 0 || line.compare(call, 6, "pwrite") == 0))
            writes.push_back(line.substr(call));
    }
    ASSERT_EQ(writes.size(), 1u) << read_file(path("trace.txt"));
    EXPECT_EQ(writes[0].rfind("pwrite64(", 0), 0u) << writes[0];
    EXPECT_TRUE(ends_with(writes[0], "\", 9, 0) = 9")) << writes[0];
}

// A kill at the first or the second write into the demo leaves it wholly
// old or wholly new; a demo the program finished has its time.
TEST_F(out_safety, KillAtTheInPlaceWriteLeavesTheDemoOldOrNew)
{
    if (on_windows())
        GTEST_SKIP() << "under wine strace would count wine's calls, not the program's";
    if (!strace_usable())
        GTEST_SKIP() << "no usable strace here";
    const std::string calls = "write,pwrite64,writev,pwritev,pwritev2";
    for (const int when : {1, 2}) {
        SCOPED_TRACE("killed at write " + std::to_string(when));
        put("a.lmp", edit_before, in_time);
        run_options how;
        how.prefix = under_strace({"-o", "/dev/null", "-P", path("a.lmp"), "-e", "trace=" + calls, "-e",
                                   "inject=" + calls + ":signal=SIGKILL:when=" + std::to_string(when)});
        run_result r = tavorin({"-ver", "1.9", "-viewer", "2", "a.lmp"}, how);
        const std::string now = read_file(path("a.lmp"));
        EXPECT_TRUE(now == edit_before || now == edit_after)
            << "a half-changed demo: " << first_difference(now, edit_after) << "\n" << ran(r);
        if (now == edit_before) {
            EXPECT_EQ(get_mtime(path("a.lmp")), in_time);
        }
        if (when == 1) {
            EXPECT_EQ(r.code, 128 + SIGKILL) << ran(r);
        }
        if (r.code == 0) {
            expect_file("a.lmp", edit_after, in_time);
        }
    }
}
