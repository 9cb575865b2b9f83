// End-to-end tests of the rules that keep a file-to-file job's exit code
// honest: exit 0 means Out is the complete new demo, any other code means
// Out is exactly as it was (a FIFO or a device as Out is written as it
// goes). Where no temporary can be made beside Out the job is refused and
// Out never opened for writing, a link at Out never written through; an
// Out this user could not write is refused, a replaced Out keeps its owner
// and group where the program may give them; a console that cannot be
// written stops a job, the listing and the in-place edit; an In that
// changes during the job fails it; the edit changes each file once.
#include "harness.h"
#include "lib/mounts.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

const int nobody = 65534;   // the user, and a group of the same number

const mtime in_time = kept_time({1300000000, 987654321});
const mtime older_time = kept_time({1000000000, 5});
const mtime victim_time = kept_time({1100000000, 42});
const std::string older(200, 'x');    // the earlier Out
const std::string victim(150, 'v');   // what a link at Out leads to

// In with 8.5 tics: the copies step back over its end marker.
const std::string head = bytes_of(header13{});
const std::string eight = tics(8, 4, 5);
const std::string partial = "\x11\x22";
const std::string chop_in = head + eight + partial + end_marker;
const std::string chop_out = head + eight + end_marker;
const std::string old_in = bytes_of(header7{}) + eight + partial + end_marker;

// One job, In in.lmp and Out out.lmp: its console writes in the order of a
// complete run (the progress line, a write per dot, ". [done]\n") and Out.
struct job_case {
    const char* job;
    std::vector<std::string> args;
    std::string in;
    std::vector<std::string> writes;
    std::string out;
};

std::vector<std::string> writes_of(const std::string& line, int dots)
{
    std::vector<std::string> w = {line};
    for (int i = 0; i < dots; i++)
        w.push_back(".");
    w.push_back(". [done]\n");
    return w;
}

std::string joined_writes(const std::vector<std::string>& writes, std::size_t count)
{
    std::string s;
    for (std::size_t i = 0; i < count && i < writes.size(); i++)
        s += writes[i];
    return s;
}

const std::vector<job_case> job_cases = {
    {"-cut", {"-cut", "3", "4", "in.lmp", "out.lmp"}, chop_in,
     writes_of(progress("in.lmp", "out.lmp", "00:00:01 to 00:00:01"), 5),
     head + eight.substr(0, 8) + eight.substr(16) + partial + end_marker},
    {"-chop", {"-chop", "1", "in.lmp", "out.lmp"}, chop_in,
     writes_of(progress("in.lmp", "out.lmp", "00:00:01 to 00:00:01"), 4), chop_out},
    {"-wait", {"-wait", "3", "in.lmp", "out.lmp"}, chop_in, writes_of(progress("in.lmp", "out.lmp", "adding 00:00:01"), 4),
     head + eight + partial + zeros(2) + zeros(8) + end_marker},
    {"-convert", {"-convert", "in.lmp", "out.lmp"}, old_in, writes_of(converting("in.lmp", "out.lmp", 9), 3),
     bytes_of(converted(header7{}, 109)) + eight + partial + end_marker},
};

std::string stdout_report(int error)
{
    return "Unable to write standard output: " + std::string(std::strerror(error)) + "\n";
}

// Standard output that cannot be written, and what the program says.
struct console_case {
    const char* what;
    std::string path;        // standard output on this device
    bool closed = false;     // descriptor 1 closed at start
    bool pipe_closed = false;
    bool sigpipe_ignored = false;
    int code;
    std::string err;
};

const std::vector<console_case> console_cases = {
    {"a full device", "/dev/full", false, false, false, 3, stdout_report(ENOSPC)},
    {"descriptor 1 closed", "", true, false, false, 3, stdout_report(EBADF)},
    {"a closed pipe, SIGPIPE at its default", "", false, true, false, 128 + SIGPIPE, ""},
    {"a closed pipe, SIGPIPE ignored", "", false, true, true, 3, stdout_report(EPIPE)},
};

// The consoles to try here. Under wine only the full device: wine's own
// descriptors take the numbers closed at start, and wine meets SIGPIPE
// itself.
std::vector<console_case> consoles_here()
{
    if (!on_windows())
        return console_cases;
    return {console_cases.front()};
}

run_options console_options(const console_case& c)
{
    run_options how;
    how.stdout_path = c.path;
    if (c.closed)
        how.closed = {1};
    how.stdout_reader_closed = c.pipe_closed;
    if (c.sigpipe_ignored)
        how.ignored = {SIGPIPE};
    return how;
}

// strace: the program's standard output is the file console, and the
// count-th write to it fails with ENOSPC.
std::vector<std::string> console_write_fails(const std::string& console, int count)
{
    return under_strace({"-o", "/dev/null", "-P", console, "-e", "trace=write", "-e",
                         "inject=write:error=ENOSPC:when=" + std::to_string(count)});
}

// The lines of an strace log of the file calls that open or truncate one
// of the names for writing.
std::vector<std::string> writes_to(const std::string& log, const std::vector<std::string>& names)
{
    std::vector<std::string> found;
    for (const std::string& line : lines_of(log)) {
        for (const std::string& name : names) {
            if (line.find("\"" + name + "\"") == std::string::npos)
                continue;
            const bool writing = line.find("O_WRONLY") != std::string::npos ||
                                 line.find("O_RDWR") != std::string::npos ||
                                 line.find("O_TRUNC") != std::string::npos ||
                                 line.find("O_CREAT") != std::string::npos ||
                                 line.find("truncate(") != std::string::npos || line.find("creat(") != std::string::npos;
            if (writing)
                found.push_back(line);
        }
    }
    return found;
}

// A line of a log short enough to read, however long the names in it.
std::string shortened(const std::string& line)
{
    return line.size() <= 240 ? line : line.substr(0, 60) + " ... " + line.substr(line.size() - 160);
}

// Wait until the coarse clock that stamps change times has passed t.
void let_clock_pass(mtime t)
{
    for (;;) {
        struct timespec now;
#ifdef CLOCK_REALTIME_COARSE
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
        clock_gettime(CLOCK_REALTIME, &now);
#endif
        if (now.tv_sec > t.sec || (now.tv_sec == t.sec && now.tv_nsec > t.nsec))
            return;
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

mtime time_of(const struct timespec& t)
{
    return mtime{static_cast<long long>(t.tv_sec), t.tv_nsec};
}

// Files of the test's folder by paths relative to it, of any length the
// system takes (up to 4,095 bytes, longer than the folder's own path
// leaves room for).
class relative_files {
public:
    explicit relative_files(const std::string& dir) : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~relative_files()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    relative_files(const relative_files&) = delete;
    relative_files& operator=(const relative_files&) = delete;

    bool folder(const std::string& rel, mode_t mode) const { return mkdirat(fd_, rel.c_str(), mode) == 0; }

    bool put(const std::string& rel, const std::string& bytes, mtime t) const
    {
        const int f = openat(fd_, rel.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (f < 0)
            return false;
        const bool written = write(f, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        struct timespec times[2] = {{static_cast<time_t>(t.sec), t.nsec}, {static_cast<time_t>(t.sec), t.nsec}};
        const bool timed = futimens(f, times) == 0;
        return close(f) == 0 && written && timed;
    }

    bool link(const std::string& target, const std::string& rel) const
    {
        return symlinkat(target.c_str(), fd_, rel.c_str()) == 0;
    }

    std::string read(const std::string& rel) const
    {
        const int f = openat(fd_, rel.c_str(), O_RDONLY | O_CLOEXEC);
        std::string bytes;
        if (f < 0)
            return "<cannot open>";
        char buf[4096];
        ssize_t n;
        while ((n = ::read(f, buf, sizeof buf)) > 0)
            bytes.append(buf, static_cast<std::size_t>(n));
        close(f);
        return bytes;
    }

    // The status of the name itself, a link not followed; all zero when
    // there is none.
    struct stat status(const std::string& rel) const
    {
        struct stat st = {};
        if (fstatat(fd_, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            std::memset(&st, 0, sizeof st);
        return st;
    }

    std::vector<std::string> names(const std::string& rel) const
    {
        std::vector<std::string> found;
        const int d = openat(fd_, rel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d < 0)
            return {"<cannot open the folder>"};
        DIR* listing = fdopendir(d);
        while (const dirent* e = readdir(listing)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                found.push_back(n);
        }
        closedir(listing);
        std::sort(found.begin(), found.end());
        return found;
    }

    void remove(const std::string& rel, bool folder = false) const
    {
        unlinkat(fd_, rel.c_str(), folder ? AT_REMOVEDIR : 0);
    }

private:
    int fd_;
};

// The name of the program's temporary for out.lmp in a folder, or "".
std::string temporary_in(const std::string& dir)
{
    for (const std::string& name : folder_names(dir)) {
        if (name.rfind(".out.lmp.", 0) == 0)
            return name;
    }
    return "";
}

// Wait until what() holds, for up to 20 seconds.
bool wait_until(const std::function<bool()>& what)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (what())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

class write_rules : public temp_dir_test {
protected:
    // The common start: In, victim.lmp for a link at Out to lead to (owned
    // by owner, when not -1, so that the program run as owner could write
    // it), and a folder for strace's logs that any user may write.
    void put_in_and_victim(int owner)
    {
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        put("in.lmp", chop_in, in_time);
        put("victim.lmp", victim, victim_time);
        if (owner >= 0) {
            ASSERT_EQ(chown(path("victim.lmp").c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(owner)), 0);
        }
        ASSERT_EQ(mkdir(path("logs").c_str(), 0777), 0);
        ASSERT_EQ(chmod(path("logs").c_str(), 0777), 0);
    }

    // Out's folder: out.lmp, the earlier Out, and lnk.lmp, a link to
    // victim.lmp.
    void make_out_folder_contents(const relative_files& files, const std::string& folder)
    {
        ASSERT_TRUE(files.put(folder + "/out.lmp", older, older_time)) << std::strerror(errno);
        ASSERT_TRUE(files.link(path("victim.lmp"), folder + "/lnk.lmp")) << std::strerror(errno);
    }

    // With either as Out, and no temporary to be made in the folder, the
    // job is refused: nothing in the folder changes, neither name is opened
    // for writing, the link's target is untouched.
    void expect_refused_without_temporary(const relative_files& files, const std::string& folder,
                                          const std::vector<std::string>& names, run_options how)
    {
        const struct stat out_before = files.status(folder + "/out.lmp");
        const struct stat link_before = files.status(folder + "/lnk.lmp");
        const mtime victim_changed = get_ctime(path("victim.lmp"));
        let_clock_pass(time_of(out_before.st_ctim));
        let_clock_pass(victim_changed);
        const bool traced = traced_as(how.uid);
        for (const std::string name : {"out.lmp", "lnk.lmp"}) {
            SCOPED_TRACE("Out " + name);
            const std::string out = folder + "/" + name;
            const std::string log = path("logs/" + name + ".txt");
            if (traced)
                how.prefix = under_strace({"-o", log, "-s", "8192", "-e", "trace=%file"});
            run_result r = tavorin({"-wait", "100000", "in.lmp", out}, how);
            EXPECT_EQ(r.code, 3) << ran(r).substr(0, 500);
            EXPECT_EQ(r.out, "Cannot create Out.LMP - \"" + out + "\"\n");
            expect_reason(r.err, out, "");  // the system's reason, added on purpose
            if (traced) {
                const std::vector<std::string> opened = writes_to(read_file(log), {out, path("victim.lmp")});
                EXPECT_TRUE(opened.empty()) << "opened for writing: " << shortened(opened.front());
            }
            const struct stat out_now = files.status(folder + "/out.lmp");
            EXPECT_TRUE(S_ISREG(out_now.st_mode));
            EXPECT_TRUE(same_bytes(files.read(folder + "/out.lmp"), older)) << "the earlier Out's bytes";
            EXPECT_EQ(time_of(out_now.st_mtim), older_time);
            EXPECT_EQ(time_of(out_now.st_ctim), time_of(out_before.st_ctim)) << "the earlier Out was written";
            EXPECT_EQ(out_now.st_ino, out_before.st_ino);
            const struct stat link_now = files.status(folder + "/lnk.lmp");
            EXPECT_TRUE(S_ISLNK(link_now.st_mode)) << "the link was replaced";
            EXPECT_EQ(link_now.st_ino, link_before.st_ino);
            expect_file("victim.lmp", victim, victim_time);
            EXPECT_EQ(get_ctime(path("victim.lmp")), victim_changed) << "written through the link";
            EXPECT_EQ(files.names(folder), names) << "a temporary left behind";
            expect_file("in.lmp", chop_in, in_time);
        }
    }

    // A run as the user (-1: this one) works from the test's folder.
    bool runs_as(int user)
    {
        run_options how;
        how.uid = user;
        return tavorin({"-h"}, how).code == 0;
    }

    // strace can trace the program run as the user: a stricter ptrace
    // policy may allow it to root alone.
    bool traced_as(int user)
    {
        if (on_windows() || !strace_usable())
            return false;
        run_options how;
        how.uid = user;
        how.prefix = under_strace({"-o", "/dev/null"});
        return tavorin({"-h"}, how).code == 0;
    }
};

const std::vector<std::string> out_and_link = {"lnk.lmp", "out.lmp"};

}  // namespace

// A folder the user cannot write (as root, the program runs as nobody,
// since folder permissions do not hold for root).
TEST_F(write_rules, NoTemporaryInAReadOnlyFolder)
{
    if (on_windows())
        GTEST_SKIP() << "POSIX folder permissions and users";
    const bool as_root = geteuid() == 0;
    const int user = as_root ? nobody : -1;
    ASSERT_NO_FATAL_FAILURE(put_in_and_victim(user));
    relative_files files(dir);
    ASSERT_TRUE(files.folder("ro", 0755));
    ASSERT_NO_FATAL_FAILURE(make_out_folder_contents(files, "ro"));
    if (as_root) {
        ASSERT_EQ(chown(path("ro/out.lmp").c_str(), nobody, nobody), 0);
        if (!runs_as(nobody))
            GTEST_SKIP() << "the user nobody cannot run the program from the test's folder";
    }
    ASSERT_EQ(chmod(path("ro").c_str(), 0555), 0);
    run_options how;
    how.uid = user;
    expect_refused_without_temporary(files, "ro", out_and_link, how);
}

// A read-only bind mount: not even root can make a file there, and the
// link leads out of it to a file that can be written.
TEST_F(write_rules, NoTemporaryOnAReadOnlyMount)
{
    if (on_windows())
        GTEST_SKIP() << "a Linux mount";
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting takes root";
    ASSERT_NO_FATAL_FAILURE(put_in_and_victim(-1));
    ASSERT_EQ(mkdir(path("src").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("mnt").c_str(), 0755), 0);
    const mounted view = mounted::read_only_view(path("src"), path("mnt"));
    if (!view.made())
        GTEST_SKIP() << "no read-only bind mount here: " << view.why_not();
    relative_files files(dir);
    ASSERT_NO_FATAL_FAILURE(make_out_folder_contents(files, "src"));
    expect_refused_without_temporary(files, "mnt", out_and_link, run_options{});
}

// A tmpfs whose inodes are all taken: no new file, whoever asks.
TEST_F(write_rules, NoTemporaryOnATmpfsWithoutFreeInodes)
{
    if (on_windows())
        GTEST_SKIP() << "a Linux mount";
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting takes root";
    ASSERT_NO_FATAL_FAILURE(put_in_and_victim(-1));
    ASSERT_EQ(mkdir(path("tmp").c_str(), 0755), 0);
    const mounted fs = mounted::tmpfs(path("tmp"), "size=64k,nr_inodes=16,mode=0755");
    if (!fs.made())
        GTEST_SKIP() << "no tmpfs mount here: " << fs.why_not();
    relative_files files(dir);
    ASSERT_NO_FATAL_FAILURE(make_out_folder_contents(files, "tmp"));
    std::vector<std::string> names = out_and_link;
    for (int i = 0;; i++) {
        ASSERT_LT(i, 100) << "the tmpfs never ran out of inodes";
        const std::string filler = "f" + std::to_string(100 + i);
        const int fd = open(path("tmp/" + filler).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            ASSERT_EQ(errno, ENOSPC) << std::strerror(errno);
            break;
        }
        close(fd);
        names.push_back(filler);
    }
    std::sort(names.begin(), names.end());
    expect_refused_without_temporary(files, "tmp", names, run_options{});
}

// Out under a path of 4,095 bytes, the longest the system takes: the
// temporary's name, longer, is one the system refuses.
TEST_F(write_rules, NoTemporaryForAnOutOfTheLongestPath)
{
    if (on_windows())
        GTEST_SKIP() << "a POSIX path of 4,095 bytes; Windows limits names otherwise";
    ASSERT_NO_FATAL_FAILURE(put_in_and_victim(-1));
    relative_files files(dir);
    // Sixteen folders of 254-byte names and one of 7: with "/out.lmp", 4,095 bytes.
    std::vector<std::string> folders;
    std::string folder;
    for (int i = 0; i < 17; i++) {
        folder += (i == 0 ? "" : "/") + std::string(i < 16 ? 254 : 7, static_cast<char>('a' + i));
        folders.push_back(folder);
        ASSERT_TRUE(files.folder(folder, 0755)) << std::strerror(errno);
    }
    ASSERT_EQ((folder + "/out.lmp").size(), 4095u);
    struct removal {
        const relative_files& files;
        const std::vector<std::string>& folders;
        // Paths this long are more than the fixture's removal takes.
        ~removal()
        {
            for (const std::string& name : files.names(folders.back()))
                files.remove(folders.back() + "/" + name);
            for (auto f = folders.rbegin(); f != folders.rend(); ++f)
                files.remove(*f, true);
        }
    } cleanup{files, folders};
    ASSERT_NO_FATAL_FAILURE(make_out_folder_contents(files, folder));
    expect_refused_without_temporary(files, folder, out_and_link, run_options{});
}

// Who may replace Out: a user may not replace a file it could not write,
// even in a folder it can write. A replaced Out keeps its owner, group and
// permission bits where the program may give them: root may; a user may
// give its new Out only a group it is a member of, and no other owner.
TEST_F(write_rules, WhoMayReplaceOut)
{
    if (on_windows())
        GTEST_SKIP() << "POSIX owners and users";
    if (geteuid() != 0)
        GTEST_SKIP() << "files of other owners, and runs as another user, take root";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    if (!runs_as(nobody))
        GTEST_SKIP() << "the user nobody cannot run the program from the test's folder";
    put("in.lmp", chop_in, in_time);
    ASSERT_EQ(mkdir(path("w").c_str(), 0777), 0);
    ASSERT_EQ(chmod(path("w").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(path("logs").c_str(), 0777), 0);
    ASSERT_EQ(chmod(path("logs").c_str(), 0777), 0);

    struct owner_case {
        const char* what;
        int runner;                  // -1: root
        int member_of;               // a group the runner is a member of besides its own, or -1
        int owner, group, mode;      // the earlier Out
        bool refused;
        int new_owner, new_group;    // the replaced Out's
    };
    const owner_case cases[] = {
        {"a user, a root-owned 0644 Out", nobody, -1, 0, 0, 0644, true, 0, 0},
        {"a user, a root-owned 0664 Out of another group", nobody, -1, 0, 100, 0664, true, 0, 100},
        {"a user, a root-owned 0666 Out", nobody, -1, 0, 0, 0666, false, nobody, nobody},
        {"a member of group 2000, a 0664 Out of owner 1 and that group", nobody, 2000, 1, 2000, 0664, false, nobody,
         2000},
        {"root, a user's 0600 Out", -1, -1, nobody, nobody, 0600, false, nobody, nobody},
        {"root, an Out of owner 1 and group 2, 0640", -1, -1, 1, 2, 0640, false, 1, 2},
        {"root, a user's set-user-ID 04755 Out", -1, -1, nobody, nobody, 04755, false, nobody, nobody},
    };
    const std::string out = "w/out.lmp";
    const bool traced = traced_as(-1) && traced_as(nobody);
    for (const owner_case& c : cases) {
        SCOPED_TRACE(c.what);
        put(out, older, older_time);
        ASSERT_EQ(chown(path(out).c_str(), static_cast<uid_t>(c.owner), static_cast<gid_t>(c.group)), 0);
        ASSERT_EQ(chmod(path(out).c_str(), static_cast<mode_t>(c.mode)), 0);
        const mtime changed = get_ctime(path(out));
        let_clock_pass(changed);
        run_options how;
        how.uid = c.runner;
        if (c.member_of >= 0)
            how.groups = {c.member_of};
        const std::string log = path("logs/trace.txt");
        if (traced)
            how.prefix = under_strace({"-o", log, "-s", "4096", "-e", "trace=%file"});
        run_result r = tavorin({"-chop", "1", "in.lmp", out}, how);
        struct stat st;
        ASSERT_EQ(lstat(path(out).c_str(), &st), 0);
        if (c.refused) {
            EXPECT_EQ(r.code, 3) << ran(r);
            EXPECT_EQ(r.out, "Cannot create Out.LMP - \"" + out + "\"\n");
            expect_reason(r.err, out, "");  // the system's reason, added on purpose
            expect_file(out, older, older_time);
            EXPECT_EQ(get_ctime(path(out)), changed) << "the earlier Out was written";
            if (traced) {
                const std::vector<std::string> opened = writes_to(read_file(log), {out});
                EXPECT_TRUE(opened.empty()) << "opened for writing: " << shortened(opened.front());
            }
        } else {
            EXPECT_EQ(r.code, 0) << ran(r);
            EXPECT_EQ(r.out, progress("in.lmp", out, "00:00:01 to 00:00:01") + done);
            EXPECT_EQ(r.err, "");
            expect_file(out, chop_out, in_time);
        }
        EXPECT_EQ(st.st_uid, static_cast<uid_t>(c.new_owner));
        EXPECT_EQ(st.st_gid, static_cast<gid_t>(c.new_group));
        EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.mode));
        EXPECT_EQ(folder_names(path("w")), (std::vector<std::string>{"out.lmp"}));
        ASSERT_EQ(std::remove(path(out).c_str()), 0);
    }
}

// An Out that a write bit of its group or of others does not make this
// user's to write (its owner's bits say read only) is refused, though the
// folder would let it be replaced. As root, the program runs as the
// owner, nobody.
TEST_F(write_rules, OutTheOwnerMayNotWriteIsRefused)
{
    const bool as_root = geteuid() == 0;
    if (as_root && on_windows())
        GTEST_SKIP() << "wine lets root write any file";
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    if (as_root && !runs_as(nobody))
        GTEST_SKIP() << "the user nobody cannot run the program from the test's folder";
    put("in.lmp", chop_in, in_time);
    put("out.lmp", older, older_time);
    if (as_root) {
        ASSERT_EQ(chown(path("out.lmp").c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(chmod(path("out.lmp").c_str(), 0464), 0);
    run_options how;
    how.uid = as_root ? nobody : -1;
    run_result r = tavorin({"-chop", "1", "in.lmp", "out.lmp"}, how);
    EXPECT_EQ(r.code, 3) << ran(r);
    EXPECT_EQ(r.out, "Cannot create Out.LMP - \"out.lmp\"\n");
    expect_reason(r.err, "out.lmp", "");  // the system's reason, added on purpose
    chmod(path("out.lmp").c_str(), 0644);
    expect_file("out.lmp", older, older_time);
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp"}));
}

// A console that cannot be written stops every job at its first line: the
// temporary goes, Out and In stay as they were.
TEST_F(write_rules, FailingConsoleStopsTheJob)
{
    for (const job_case& j : job_cases) {
        for (const console_case& c : consoles_here()) {
            SCOPED_TRACE(std::string(j.job) + ", " + c.what);
            put("in.lmp", j.in, in_time);
            put("out.lmp", older, older_time);
            run_result r = tavorin(j.args, console_options(c));
            EXPECT_EQ(r.code, c.code) << ran(r);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.err);
            expect_file("out.lmp", older, older_time);
            expect_file("in.lmp", j.in, in_time);
            EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp"}));
        }
    }
}

// A console write that fails anywhere in a job stops it there, up to the
// last: "[done]" that cannot be shown leaves Out as it was. The console
// holds the writes before the failed one, to the byte.
TEST_F(write_rules, JobStopsAtAnyFailedConsoleWrite)
{
    if (on_windows())
        GTEST_SKIP() << "under wine strace would count wine's calls, not the program's";
    if (!strace_usable())
        GTEST_SKIP() << "no usable strace here";
    const std::string console = path("console.txt");
    for (const job_case& j : job_cases) {
        SCOPED_TRACE(j.job);
        put("in.lmp", j.in, in_time);
        for (std::size_t failing = 1; failing <= j.writes.size() + 1; failing++) {
            SCOPED_TRACE("write " + std::to_string(failing) + " to the console fails");
            put("out.lmp", older, older_time);
            write_file(console, "");
            run_options how;
            how.stdout_path = console;
            how.prefix = console_write_fails(console, static_cast<int>(failing));
            run_result r = tavorin(j.args, how);
            EXPECT_EQ(read_file(console), joined_writes(j.writes, failing - 1));
            if (failing <= j.writes.size()) {
                EXPECT_EQ(r.code, 3) << ran(r);
                EXPECT_EQ(r.err, stdout_report(ENOSPC));
                expect_file("out.lmp", older, older_time);
            } else {
                EXPECT_EQ(r.code, 0) << ran(r);
                EXPECT_EQ(r.err, "");
                expect_file("out.lmp", j.out, in_time);
            }
            expect_file("in.lmp", j.in, in_time);
            EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"console.txt", "in.lmp", "out.lmp"}));
        }
    }
}

// The listing fails with the console; it stops at the first write that
// fails, and writes nothing more.
TEST_F(write_rules, FailingConsoleStopsTheListing)
{
    for (const char* name : {"a.lmp", "b.lmp", "c.lmp"})
        put(name, chop_in, in_time);
    for (const console_case& c : consoles_here()) {
        SCOPED_TRACE(c.what);
        run_result r = tavorin({"*.lmp"}, console_options(c));
        EXPECT_EQ(r.code, c.code) << ran(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }

    if (on_windows())
        GTEST_SKIP() << "under wine strace would count wine's calls, not the program's";
    if (!strace_usable())
        GTEST_SKIP() << "no usable strace here to count the listing's writes";
    // Three hundred demos under long names: more text than one buffer
    // holds, so a listing that went on would write again.
    for (int i = 0; i < 300; i++)
        put(std::string(200, 'd') + std::to_string(1000 + i) + ".lmp", chop_in, in_time);
    const std::string console = path("console.txt");
    write_file(console, "");
    run_options how;
    how.stdout_path = console;
    how.prefix = under_strace({"-o", path("trace.txt"), "-P", console, "-e", "trace=write", "-e",
                               "inject=write:error=ENOSPC:when=1"});
    run_result r = tavorin({"*.lmp"}, how);
    EXPECT_EQ(r.code, 3) << ran(r);
    EXPECT_EQ(r.err, stdout_report(ENOSPC));
    EXPECT_EQ(read_file(console), "");
    const std::vector<std::string> writes = lines_of(read_file(path("trace.txt")));
    EXPECT_EQ(writes.size(), 1u) << "writes to the console after the first failed: " << writes.size();
}

namespace {

// Demos of Green and Indigo, Green recording: -viewer makes Indigo the
// viewpoint, byte 8.
header13 green_indigo()
{
    header13 h;
    h.players = {1, 1, 0, 0};
    return h;
}
const std::string view_before = demo(green_indigo(), 3);
const std::string view_after = [] {
    std::string d = view_before;
    d[8] = 1;
    return d;
}();
const std::string to_indigo = std::string("Green ") + guillemet + " Indigo [done]\n";

mtime demo_time(int i)
{
    return kept_time({1200000000 + i, 1000L * (i + 1)});
}

}  // namespace

// The edit stops after the demo whose line could not be written: that demo
// is edited and keeps its time, no demo after it is touched. Every console
// here fails at the first line, with three demos edited one after another
// and with 1,100, edited side by side, whose lines are more than the
// output buffer holds. A console file whose n-th write fails shows the
// lines before it.
TEST_F(write_rules, FailingConsoleStopsTheEditAfterTheDemoOfTheLine)
{
    std::vector<std::string> names;
    std::vector<mtime> changed;
    auto put_demos = [&](const std::vector<std::string>& these) {
        for (const std::string& name : folder_names(dir))
            std::remove(path(name).c_str());
        names = these;
        changed.assign(names.size(), mtime{});
        for (std::size_t i = 0; i < names.size(); i++) {
            put(names[i], view_before, demo_time(static_cast<int>(i)));
            changed[i] = get_ctime(path(names[i]));
        }
        let_clock_pass(changed.back());
    };
    // The first `edited` demos edited with their times kept, every later one
    // untouched: "" when so, else how many are not, by what is wrong, and
    // the first of each.
    auto edit_state = [&](std::size_t edited) {
        const char* const kinds[] = {"not edited", "edited", "given another time", "written, bytes and time as before"};
        std::size_t count[4] = {}, first[4] = {};
        for (std::size_t i = 0; i < names.size(); i++) {
            const std::string bytes = read_file(path(names[i]));
            int kind = -1;
            if (bytes != (i < edited ? view_after : view_before))
                kind = i < edited ? 0 : 1;
            else if (get_mtime(path(names[i])) != demo_time(static_cast<int>(i)))
                kind = 2;
            else if (i >= edited && get_ctime(path(names[i])) != changed[i])
                kind = 3;
            if (kind >= 0 && count[kind]++ == 0)
                first[kind] = i + 1;
        }
        std::string wrong;
        for (int k = 0; k < 4; k++) {
            if (count[k] > 0)
                wrong += std::to_string(count[k]) + " " + kinds[k] + " from demo " + std::to_string(first[k]) + "; ";
        }
        return wrong;
    };
    // 1,100 lines of 66 bytes: more than the output buffer's 64 KiB.
    std::vector<std::string> many;
    for (int i = 0; i < 1100; i++)
        many.push_back(std::string(30, 'd') + std::to_string(10000 + i) + ".lmp");
    for (const std::vector<std::string>& demos : {std::vector<std::string>{"a.lmp", "b.lmp", "c.lmp"}, many}) {
        for (const console_case& c : consoles_here()) {
            SCOPED_TRACE(std::to_string(demos.size()) + " demos, " + c.what);
            put_demos(demos);
            run_result r = tavorin({"-viewer", "*.lmp"}, console_options(c));
            EXPECT_EQ(r.code, c.code) << ran(r);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(edit_state(1), "");
        }
    }

    if (on_windows())
        GTEST_SKIP() << "under wine strace would count wine's calls, not the program's";
    if (!strace_usable())
        GTEST_SKIP() << "no usable strace here to fail a later line";
    const std::string console = path("console.txt");
    const std::vector<std::string> three = {"a.lmp", "b.lmp", "c.lmp"};
    for (std::size_t failing = 1; failing <= three.size() + 1; failing++) {
        SCOPED_TRACE("write " + std::to_string(failing) + " to the console fails");
        put_demos(three);
        write_file(console, "");
        run_options how;
        how.stdout_path = console;
        how.prefix = console_write_fails(console, static_cast<int>(failing));
        run_result r = tavorin({"-viewer", "*.lmp"}, how);
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.err, stdout_report(ENOSPC));
        std::string shown;
        for (std::size_t i = 0; i + 1 < failing; i++)
            shown += edit_line(three[i], to_indigo);
        EXPECT_EQ(read_file(console), shown);
        // The last write is the count, after every demo.
        EXPECT_EQ(edit_state(std::min(failing, three.size())), "");
    }
}

namespace {

// What happens to In while the job is held.
struct in_change {
    const char* what;
    std::function<void(const std::string& in)> change;
    bool fails;
};

const std::vector<in_change> in_changes = {
    {"nothing", [](const std::string&) {}, false},
    {"rewritten in place, the same size",
     [](const std::string& in) {
         const int fd = open(in.c_str(), O_WRONLY);
         const std::string other = tics(8, 4, 9);
         if (fd < 0 || pwrite(fd, other.data(), other.size(), 13) != static_cast<ssize_t>(other.size()))
             ADD_FAILURE() << "cannot rewrite In: " << std::strerror(errno);
         if (fd >= 0)
             close(fd);
     },
     true},
    {"replaced by a rename, the same bytes and time",
     [](const std::string& in) {
         const std::string next = in + ".new";
         write_file(next, read_file(in));
         set_mtime(next, get_mtime(in));
         if (std::rename(next.c_str(), in.c_str()) != 0)
             ADD_FAILURE() << "cannot replace In: " << std::strerror(errno);
     },
     true},
    {"its time a nanosecond later (on Windows, the 100 nanoseconds of a tick)",
     [](const std::string& in) {
         mtime t = get_mtime(in);
         t.nsec += on_windows() ? 100 : 1;
         set_mtime(in, t);
     },
     true},
};

}  // namespace

// In that changes while the job runs makes no demo of either: the job is
// held at its second dot, its output pipe full, and In changed meanwhile.
// Its size, time to the nanosecond and identity count.
TEST_F(write_rules, InChangedDuringTheJob)
{
    for (const job_case& j : job_cases) {
        for (const in_change& c : in_changes) {
            SCOPED_TRACE(std::string(j.job) + ", In " + c.what);
            put("in.lmp", j.in, in_time);
            put("out.lmp", older, older_time);
            run_options how;
            how.stdout_room = static_cast<long long>(j.writes[0].size()) + 1;
            const std::string folder = dir;
            bool held = false;
            how.while_running = [&](int pid) {
                held = wait_until([&] { return !temporary_in(folder).empty(); });
                if (held)
                    c.change(folder + "/in.lmp");
                else
                    kill(pid, SIGKILL);
            };
            run_result r = tavorin(j.args, how);
            ASSERT_TRUE(held) << "no temporary appeared";
            if (c.fails) {
                EXPECT_EQ(r.code, 3) << ran(r);
                EXPECT_EQ(r.out, joined_writes(j.writes, j.writes.size() - 1) + "\n");
                EXPECT_EQ(r.err, "Unable to read source file: In.LMP changed during the job\n");
                expect_file("out.lmp", older, older_time);
            } else {
                EXPECT_EQ(r.code, 0) << ran(r);
                EXPECT_EQ(r.out, joined_writes(j.writes, j.writes.size()));
                EXPECT_EQ(r.err, "");
                expect_file("out.lmp", j.out, in_time);
            }
            EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "out.lmp"}));
        }
    }
}

// The edit changes each file once: a match that leads to a file an earlier
// match opened, by a symbolic or a hard link, gets "Same file as" with the
// earlier match's name as shown, and counts as skipped. The file is read
// once too: its access time is the one its edit gave it. (A POSIX read by
// the file's owner is no access; a Windows read is one.)
TEST_F(write_rules, OneEditPerFile)
{
    struct link_case {
        const char* what;
        std::vector<std::string> files;                              // demos of their own
        std::vector<std::pair<std::string, std::string>> symlinks;   // name, target
        std::vector<std::pair<std::string, std::string>> hard_links; // name, existing name
        std::string out;
    };
    const auto same = [](const std::string& name, const std::string& earlier) {
        return edit_line(name, "Same file as \"" + earlier + "\".\n");
    };
    const std::vector<link_case> cases = {
        {"latest.lmp a link to run.lmp",
         {"run.lmp", "other.lmp"},
         {{"latest.lmp", "run.lmp"}},
         {},
         edit_line("latest.lmp", to_indigo) + edit_line("other.lmp", to_indigo) + same("run.lmp", "latest.lmp") +
             summary(2, 1)},
        {"a hard link, and a link to it",
         {"a.lmp", "other.lmp"},
         {{"c.lmp", "b.lmp"}},
         {{"b.lmp", "a.lmp"}},
         edit_line("a.lmp", to_indigo) + same("b.lmp", "a.lmp") + same("c.lmp", "a.lmp") +
             edit_line("other.lmp", to_indigo) + summary(2, 2)},
        {"names shown in lower case",
         {"RUN.LMP", "other.lmp"},
         {{"latest.lmp", "RUN.LMP"}},
         {},
         edit_line("run.lmp", to_indigo) + same("latest.lmp", "run.lmp") + edit_line("other.lmp", to_indigo) +
             summary(2, 1)},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : folder_names(dir))
            ASSERT_EQ(std::remove(path(name).c_str()), 0);
        for (std::size_t i = 0; i < c.files.size(); i++)
            put(c.files[i], view_before, demo_time(static_cast<int>(i)));
        for (const auto& l : c.symlinks)
            ASSERT_EQ(symlink(l.second.c_str(), path(l.first).c_str()), 0);
        for (const auto& l : c.hard_links)
            ASSERT_EQ(link(path(l.second).c_str(), path(l.first).c_str()), 0);
        run_result r = tavorin({"-viewer", "*.lmp"});
        EXPECT_EQ(r.code, 0) << ran(r);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        for (std::size_t i = 0; i < c.files.size(); i++) {
            EXPECT_EQ(get_atime(path(c.files[i])), demo_time(static_cast<int>(i)))
                << c.files[i] << " was read again after its edit";
            expect_file(c.files[i], view_after, demo_time(static_cast<int>(i)));
        }
        for (const auto& l : c.symlinks) {
            struct stat st;
            ASSERT_EQ(lstat(path(l.first).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << l.first << " is no longer a link";
        }
    }
}

// A FIFO as Out is the exception: written as the job goes, no temporary.
// The job is held at a dot after its idle tics, its output pipe full, and
// the FIFO's reader has most of Out by then.
TEST_F(write_rules, FifoAsOutIsWrittenAsTheJobGoes)
{
    const std::string small = demo(header13{}, 1);
    put("small.lmp", small, in_time);
    const std::string fifo = path("out.lmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const long long wait = 100000;
    const std::string expected = small.substr(0, 17) + zeros(4 * wait) + end_marker;
    std::atomic<long long> received_size{0};
    std::string received;
    std::thread reader([&] {
        const int fd = open(fifo.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        char buf[65536];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) {
            received.append(buf, static_cast<std::size_t>(n));
            received_size = static_cast<long long>(received.size());
        }
        close(fd);
    });
    const std::vector<std::string> writes = writes_of(progress("small.lmp", "out.lmp", "adding 00:47:37"), 4);
    run_options how;
    how.timeout = 60;
    // Room for the line and two dots: held at the dot after the idle tics.
    how.stdout_room = static_cast<long long>(writes[0].size()) + 2;
    bool grown = false;
    std::vector<std::string> names_while_held;
    const std::string folder = dir;
    how.while_running = [&](int) {
        grown = wait_until([&] { return received_size >= static_cast<long long>(expected.size()) - 65536; });
        names_while_held = folder_names(folder);
    };
    run_result r = tavorin({"-wait", std::to_string(wait), "small.lmp", "out.lmp"}, how);
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        close(fd);
    reader.join();
    EXPECT_TRUE(grown) << "the FIFO had " << received_size << " bytes while the job was held";
    EXPECT_EQ(names_while_held, (std::vector<std::string>{"out.lmp", "small.lmp"}));
    EXPECT_EQ(r.code, 0) << ran(r);
    EXPECT_EQ(r.out, joined_writes(writes, writes.size()));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(same_bytes(received, expected));
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

// SIGKILL cannot be caught: a killed job leaves its hidden temporary in
// Out's folder, "." and Out's name (its first 200 bytes) and "." and 8
// hex digits, and Out as it was.
TEST_F(write_rules, KilledJobLeavesItsTemporary)
{
    put("in.lmp", chop_in, in_time);
    for (const std::string& out : {std::string("out.lmp"), std::string(236, 'o') + ".lmp"}) {
        SCOPED_TRACE(out.size() > 20 ? "a 240-byte name" : out);
        put(out, older, older_time);
        std::string base;
        for (const char ch : out.substr(0, 200))
            base += ch == '.' ? std::string("\\.") : std::string(1, ch);
        const std::regex temporary("\\." + base + "\\.[0-9a-f]{8}");
        const std::string folder = dir;
        std::string left;
        run_options how;
        how.stdout_room = static_cast<long long>(progress("in.lmp", out, "00:00:01 to 00:00:01").size()) + 1;
        how.while_running = [&](int pid) {
            wait_until([&] {
                for (const std::string& name : folder_names(folder)) {
                    if (name != "in.lmp" && name != out)
                        left = name;
                }
                return !left.empty();
            });
            kill(pid, SIGKILL);
        };
        run_result r = tavorin({"-chop", "1", "in.lmp", out}, how);
        EXPECT_EQ(r.code, 128 + SIGKILL) << ran(r);
        EXPECT_TRUE(std::regex_match(left, temporary)) << left;
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{left, "in.lmp", out}));
        expect_file(out, older, older_time);
        std::remove(path(left).c_str());
        std::remove(path(out).c_str());
    }
}

// A link to a device or a FIFO as Out is written where it leads; a link
// retargeted at a regular file, or a FIFO swapped for such a link, while
// the job opens Out, is never written through: the job is refused. strace
// holds the open of Out while the name changes.
TEST_F(write_rules, OutSwappedForALinkWhileOpenedIsRefused)
{
    if (on_windows())
        GTEST_SKIP() << "POSIX links, FIFOs and strace";
    if (!strace_usable())
        GTEST_SKIP() << "no usable strace here to hold the open of Out";
    put_in_and_victim(-1);
    struct swap_case {
        const char* what;
        std::function<void(const std::string&)> make;   // Out before the job
    };
    const swap_case cases[] = {
        {"a link to the null device, retargeted",
         [](const std::string& out) { ASSERT_EQ(symlink("/dev/null", out.c_str()), 0); }},
        {"a FIFO, swapped for a link", [](const std::string& out) { ASSERT_EQ(mkfifo(out.c_str(), 0644), 0); }},
    };
    const std::string out = path("out.lmp");
    const std::string log = path("logs/open.txt");
    for (const swap_case& c : cases) {
        SCOPED_TRACE(c.what);
        put("victim.lmp", victim, victim_time);
        ASSERT_NO_FATAL_FAILURE(c.make(out));
        std::remove(log.c_str());
        const mtime victim_changed = get_ctime(path("victim.lmp"));
        let_clock_pass(victim_changed);
        run_options how;
        how.timeout = 60;
        how.prefix = under_strace({"-o", log, "-P", "out.lmp", "-e", "trace=openat", "-e",
                                   "inject=openat:delay_enter=400000"});
        bool held = false;
        how.while_running = [&](int) {
            // The open has begun once strace shows its first half.
            held = wait_until([&] {
                std::string seen;
                try {
                    seen = read_file(log);
                } catch (const std::exception&) {
                }
                return seen.find("\"out.lmp\"") != std::string::npos;
            });
            std::remove(out.c_str());
            symlink("victim.lmp", out.c_str());
        };
        run_result r = tavorin({"-chop", "1", "in.lmp", "out.lmp"}, how);
        EXPECT_TRUE(held) << "strace never showed the open of Out";
        EXPECT_EQ(r.code, 3) << ran(r);
        EXPECT_EQ(r.out, "Cannot create Out.LMP - \"out.lmp\"\n");
        expect_file("victim.lmp", victim, victim_time);
        EXPECT_EQ(get_ctime(path("victim.lmp")), victim_changed) << "written through the link";
        struct stat st;
        ASSERT_EQ(lstat(out.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"in.lmp", "logs", "out.lmp", "victim.lmp"}));
        ASSERT_EQ(std::remove(out.c_str()), 0);
    }
}

// A signal that ends the edit while it writes a demo waits for that
// demo's time to be restored: the demo is edited and keeps its time, no
// later demo is touched, and the signal then ends the program. strace
// holds the first header write while SIGTERM comes, with a few demos
// edited one after another and with 40 edited side by side.
TEST_F(write_rules, SignalDuringTheEditWaitsForTheTimeRestore)
{
    if (on_windows())
        GTEST_SKIP() << "POSIX signals and strace";
    if (!strace_usable())
        GTEST_SKIP() << "no usable strace here to hold the write";
    ASSERT_EQ(mkdir(path("logs").c_str(), 0777), 0);
    for (const int count : {3, 40}) {
        SCOPED_TRACE(std::to_string(count) + " demos");
        for (const std::string& name : folder_names(dir)) {
            if (name != "logs")
                std::remove(path(name).c_str());
        }
        std::vector<std::string> names;
        std::vector<mtime> changed;
        for (int i = 0; i < count; i++) {
            names.push_back("d" + std::to_string(100 + i) + ".lmp");
            put(names.back(), view_before, demo_time(i));
            changed.push_back(get_ctime(path(names.back())));
        }
        let_clock_pass(changed.back());
        const std::string log = path("logs/write.txt");
        std::remove(log.c_str());
        run_options how;
        how.timeout = 60;
        how.prefix = under_strace(
            {"-o", log, "-e", "trace=pwrite64", "-e", "inject=pwrite64:delay_exit=400000:when=1"});
        bool sent = false;
        how.while_running = [&](int) {
            // strace shows the write's first half, after the pid of the
            // program, once it is made.
            long pid = 0;
            wait_until([&] {
                std::string seen;
                try {
                    seen = read_file(log);
                } catch (const std::exception&) {
                }
                if (seen.find("pwrite64(") == std::string::npos)
                    return false;
                pid = std::atol(seen.c_str());
                return pid > 0;
            });
            sent = pid > 0 && kill(static_cast<pid_t>(pid), SIGTERM) == 0;
        };
        run_result r = tavorin({"-viewer", "*.lmp"}, how);
        EXPECT_TRUE(sent) << "strace never showed the write";
        EXPECT_EQ(r.code, 128 + SIGTERM) << ran(r);
        EXPECT_EQ(r.out, "");
        for (int i = 0; i < count; i++) {
            SCOPED_TRACE(names[i]);
            EXPECT_TRUE(same_bytes(read_file(path(names[i])), i == 0 ? view_after : view_before));
            EXPECT_EQ(get_mtime(path(names[i])), demo_time(i));
            if (i > 0) {
                EXPECT_EQ(get_ctime(path(names[i])), changed[static_cast<std::size_t>(i)])
                    << "a later demo was written or stamped";
            }
        }
    }
}

// Under a small limit of open files (ulimit -n 64) the edit and the
// listing of 500 demos take every one: the edit holds few files open at
// once, and none is skipped for want of a descriptor.
TEST_F(write_rules, FewDescriptorsSkipNoDemo)
{
    if (on_windows())
        GTEST_SKIP() << "a POSIX limit of descriptors; Windows handles have none that a program meets, and wine "
                        "itself needs more than 64";
    std::vector<std::string> names;
    for (int i = 0; i < 500; i++) {
        names.push_back("d" + std::to_string(1000 + i) + ".lmp");
        put(names.back(), view_before, demo_time(i));
    }
    run_options how;
    how.open_files = 64;
    run_result r = tavorin({"-viewer", "*.lmp"}, how);
    EXPECT_EQ(r.code, 0) << ran(r).substr(0, 400);
    std::string lines;
    for (const std::string& name : names)
        lines += edit_line(name, to_indigo);
    EXPECT_EQ(r.out, lines + summary(500, 0));
    EXPECT_EQ(r.err, "");
    std::size_t edited = 0;
    for (int i = 0; i < 500; i++) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        edited += read_file(path(name)) == view_after && get_mtime(path(name)) == demo_time(i);
    }
    EXPECT_EQ(edited, 500u) << "demos edited with their times kept";

    r = tavorin({"*.lmp"}, how);
    EXPECT_EQ(r.code, 0) << ran(r).substr(0, 400);
    std::size_t listed = 0;
    for (std::size_t at = r.out.find("LMP file      : "); at != std::string::npos;
         at = r.out.find("LMP file      : ", at + 1))
        listed++;
    EXPECT_EQ(listed, 500u);
    EXPECT_EQ(r.out.find("Cannot open"), std::string::npos);
    EXPECT_EQ(r.err, "");
}
