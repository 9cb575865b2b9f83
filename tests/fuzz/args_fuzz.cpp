// Fuzz target: the whole program, its argument walk and its jobs, on
// argument lists over demo files in a scratch folder.
//
// The input is decoded into at most 12 arguments: a byte 255 starts a
// free-form argument (the next byte gives its length, up to 31, then its
// bytes), any other byte picks an entry of the token table. Before each
// run the scratch folder is emptied and its seed files are written again.
//
// Safety: the fuzzer may run as root, so no argument may lead outside the
// scratch folder. The token table names only files inside it; free-form
// arguments lose every '/', '\' and ".."; and no word that the program
// takes for a file, a pattern or a folder begins with '/': an option word
// such as /chop as a file-to-file job's file name, a lone "/", or any word
// after "--" would lead to the root.
//
// After each run: the exit code is 0 to 3; a run that does not end with 0
// (or with 3 for an in-place edit, one of whose words matched nothing) has
// changed no file (a failed job leaves an earlier Out as it was); every
// file keeps the seed files' time (a job's Out takes In's time) and its
// permissions; no file that no argument names is created, removed, or
// changed beyond the two bytes that the in-place edit may write, so no
// hidden temporary of an Out stays behind; and the read-only ro.lmp is
// never written: a job with it as Out ends with 2 or 3.
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cmdline.h"
#include "fuzz_check.h"
#include "program.h"

namespace {

const char* const tokens[] = {
    // options
    "-?", "-h", "-help", "-viewer", "-heretic", "-ver", "-convert", "-cut", "-chop", "-wait",
    "/?", "/h", "/help", "/viewer", "/heretic", "/ver", "/convert", "/cut", "/chop", "/wait",
    "-", "/", "--help", "-HELP", "-Ver", "-x",
    // numbers and versions
    "0", "1", "2", "3", "4", "5", "7", "9", "10", "12", "-1", "0.5", "1.5", "2.25", "6.75", "35",
    "100", "1000", "100000", "1e9", "1e999", "-1e999", "1e-9", "abc", "", " 3", "+2", "0x10",
    "1.4", "1.45", "1.5", "1.6", "1.9", "1.99", "2.0", "1.3", "3e-1",
    // files of the scratch folder, names of new files, patterns
    "a", "a.lmp", "A.LMP", "b", "b.lmp", "four.lmp", "part.lmp", "old", "old.lmp", "old2.lmp",
    "hdr.lmp", "hdr7.lmp", "end.lmp", "short.lmp", "bad.lmp", "empty.lmp", "ro.lmp", "UP.LMP",
    "up.lmp", "noext", "link.lmp", "hard.lmp", "dir.lmp", "sub", "sub/c.lmp", "sub/*.lmp",
    ".hidden.lmp", "new", "new.lmp", "out.lmp", "x.y", "*.lmp", "?.lmp", "*", "*.*", "*.LMP",
    "????.lmp", "*a*", "?", ".", "sub/nofile.lmp", "nofile.lmp",
    // whole-word options: new tokens go last, so that earlier inputs keep their picks
    "--json", "--version", "--", "-r", "--recursive", "-totext", "-fromtext", "a.txt",
};
constexpr std::size_t token_count = sizeof tokens / sizeof tokens[0];
constexpr std::size_t max_args = 12;

// All seed files share one time, and every file a job writes takes the
// time of its In, so no file may end with another time.
constexpr long seed_seconds = 1300000000;
constexpr long seed_nanoseconds = 123456789;

std::string scratch;  // absolute path of the scratch folder
int home_fd = -1;     // the folder the fuzzer started in

// ---- Demo bytes of the seed files

std::string bytes_of(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// count tics of n bytes with varied values, every third byte 128.
std::string tics(int count, int n)
{
    std::string s;
    for (int i = 0; i < count * n; i++)
        s += static_cast<char>(i % 3 == 2 ? 128 : (i * 37 + 11) % 256);
    return s;
}

std::string new_demo(int players, int count, int n, int extra = 0)
{
    std::string h = bytes_of({109, 2, 1, 3, 0, 0, 0, 0, 0});
    for (int p = 0; p < 4; p++)
        h += static_cast<char>(p < players ? 1 : 0);
    return h + tics(count, n * players) + tics(1, extra) + '\x80';
}

struct seed_file {
    const char* name;
    std::string bytes;
    mode_t mode;
};

std::vector<seed_file> seed_files()
{
    return {
        {"a.lmp", new_demo(1, 10, 4), 0644},
        {"b.lmp", new_demo(4, 6, 6), 0644},
        {"four.lmp", new_demo(4, 5, 4), 0644},
        {"part.lmp", new_demo(2, 7, 4, 3), 0644},
        {"old.lmp", bytes_of({2, 1, 3, 1, 1, 0, 0}) + tics(8, 8) + '\x80', 0644},
        {"old2.lmp", bytes_of({4, 3, 9, 0, 0, 1, 0}) + tics(3, 4) + tics(1, 2) + '\x80', 0644},
        {"hdr.lmp", new_demo(1, 0, 4).substr(0, 13), 0644},
        {"hdr7.lmp", bytes_of({0, 1, 1, 1, 0, 0, 0}), 0644},
        {"end.lmp", new_demo(3, 0, 4), 0644},
        {"short.lmp", bytes_of({3, 1, 1, 1, 0}), 0644},
        {"bad.lmp", bytes_of({109, 2, 5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}) + tics(2, 4) + '\x80', 0644},
        {"empty.lmp", "", 0644},
        {"ro.lmp", new_demo(2, 4, 4), 0444},
        {"UP.LMP", bytes_of({104, 4, 2, 9, 2, 7, 255, 1, 1, 0, 1, 0, 0}) + tics(4, 4) + '\x80', 0644},
        {"noext", new_demo(1, 3, 4), 0644},
        {".hidden.lmp", new_demo(1, 2, 4), 0644},
        {"sub/c.lmp", new_demo(2, 5, 6), 0644},
    };
}

// ---- The scratch folder

int remove_entry(const char* path, const struct stat*, int, struct FTW* ftw)
{
    if (ftw->level > 0)  // the folder itself stays
        FUZZ_CHECK(std::remove(path) == 0);
    return 0;
}

void set_seed_time(const std::string& path)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = seed_seconds;
    times[0].tv_nsec = times[1].tv_nsec = seed_nanoseconds;
    FUZZ_CHECK(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

int remove_any(const char* path, const struct stat*, int, struct FTW*)
{
    std::remove(path);
    return 0;
}

void remove_scratch()
{
    nftw(scratch.c_str(), remove_any, 16, FTW_DEPTH | FTW_PHYS);
}

void restore_seed_files()
{
    FUZZ_CHECK(nftw(scratch.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS) == 0);
    const std::string root = scratch + "/";
    FUZZ_CHECK(mkdir((root + "sub").c_str(), 0755) == 0);
    FUZZ_CHECK(mkdir((root + "dir.lmp").c_str(), 0755) == 0);
    for (const seed_file& f : seed_files()) {
        const std::string path = root + f.name;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        FUZZ_CHECK(out != nullptr);
        FUZZ_CHECK(std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) == f.bytes.size());
        FUZZ_CHECK(std::fclose(out) == 0);
        FUZZ_CHECK(chmod(path.c_str(), f.mode) == 0);
        set_seed_time(path);
    }
    FUZZ_CHECK(symlink("a.lmp", (root + "link.lmp").c_str()) == 0);
    FUZZ_CHECK(link((root + "b.lmp").c_str(), (root + "hard.lmp").c_str()) == 0);
}

// What a folder entry holds: its kind, and for a file its bytes and time.
struct entry {
    char kind;  // 'f' file, 'd' folder, 'l' link, '?' other
    std::string bytes;
    long seconds = 0;
    long nanoseconds = 0;
    unsigned mode = 0;  // permission bits of a file
    bool operator==(const entry& o) const
    {
        return kind == o.kind && bytes == o.bytes && seconds == o.seconds && nanoseconds == o.nanoseconds &&
               mode == o.mode;
    }
};
using snapshot = std::map<std::string, entry>;  // by path from the scratch folder

snapshot* taking = nullptr;

std::string read_all(const char* path)
{
    std::string bytes;
    std::FILE* f = std::fopen(path, "rb");
    FUZZ_CHECK(f != nullptr);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

int note_entry(const char* path, const struct stat* st, int type, struct FTW* ftw)
{
    if (ftw->level == 0)
        return 0;
    entry e;
    if (type == FTW_SL || type == FTW_SLN) {
        e.kind = 'l';
        char target[256];
        const ssize_t n = readlink(path, target, sizeof target);
        FUZZ_CHECK(n >= 0);
        e.bytes.assign(target, static_cast<std::size_t>(n));
    } else if (S_ISDIR(st->st_mode)) {
        e.kind = 'd';
    } else if (S_ISREG(st->st_mode)) {
        e.kind = 'f';
        e.bytes = read_all(path);
        e.seconds = st->st_mtim.tv_sec;
        e.nanoseconds = st->st_mtim.tv_nsec;
        e.mode = st->st_mode & 07777;
    } else {
        e.kind = '?';
    }
    (*taking)[path + scratch.size() + 1] = e;
    return 0;
}

snapshot take_snapshot()
{
    snapshot s;
    taking = &s;
    FUZZ_CHECK(nftw(scratch.c_str(), note_entry, 16, FTW_PHYS) == 0);
    taking = nullptr;
    return s;
}

// ---- Arguments

std::string harmless(std::string s)
{
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\0' || c == '/' || c == '\\'; }),
            s.end());
    for (std::size_t at; (at = s.find("..")) != std::string::npos;)
        s.erase(at, 2);
    return s;
}

bool is_job_option(const std::string& a)
{
    if (a.empty() || (a[0] != '-' && a[0] != '/'))
        return false;
    const std::string name = a.substr(1);
    return name == "convert" || name == "cut" || name == "chop" || name == "wait";
}

// A word beginning with '/' that is no option is a path at the root (and
// after "--" every word is a word): such a word begins with '-' instead.
bool is_slash_option(const std::string& a)
{
    for (const char* name : {"?", "h", "help", "viewer", "heretic", "ver", "convert", "cut", "chop", "wait"}) {
        if (a == std::string("/") + name)
            return true;
    }
    return false;
}

// The arguments that a file-to-file option takes by position never begin
// with '/', nor does any other word that is not an option.
void keep_inside(std::vector<std::string>& args)
{
    bool words_only = false;
    for (std::string& a : args) {
        if (!a.empty() && a[0] == '/' && (words_only || !is_slash_option(a)))
            a[0] = '-';
        words_only = words_only || a == "--";
    }
    for (std::size_t i = 0; i < args.size(); i++) {
        if (!is_job_option(args[i]))
            continue;
        for (std::size_t j = i + 1; j <= i + 4 && j < args.size(); j++) {
            if (!args[j].empty() && args[j][0] == '/')
                args[j][0] = '-';
        }
    }
}

std::vector<std::string> decode(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < size && args.size() < max_args) {
        const std::uint8_t b = data[i++];
        if (b != 255) {
            args.push_back(tokens[b % token_count]);
            continue;
        }
        const std::size_t wanted = i < size ? data[i++] % 32 : 0;
        const std::size_t n = std::min(wanted, size - i);
        args.push_back(harmless(std::string(reinterpret_cast<const char*>(data + i), n)));
        i += n;
    }
    keep_inside(args);
    return args;
}

// ---- Checks after a run

// The names a run may write: its arguments as given and with ".lmp" (or
// ".txt", a text's), and the other name of a linked file.
std::set<std::string> named_files(const std::vector<std::string>& args)
{
    std::set<std::string> names;
    for (const std::string& a : args) {
        names.insert(a);
        names.insert(a + ".lmp");
        names.insert(a + ".txt");
    }
    if (names.count("link.lmp"))
        names.insert("a.lmp");
    if (names.count("hard.lmp"))
        names.insert("b.lmp");
    if (names.count("b.lmp"))
        names.insert("hard.lmp");
    return names;
}

// Only bytes 0 and 8 differ, and the size is the same.
bool edited_in_place(const std::string& before, const std::string& after)
{
    if (before.size() != after.size())
        return false;
    for (std::size_t i = 0; i < before.size(); i++) {
        if (i != 0 && i != 8 && before[i] != after[i])
            return false;
    }
    return true;
}

// The hidden name under which a job writes Out: "." + Out's name + "."
// and eight hex digits.
bool is_temporary(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t n = name.size();
    if (n < 11 || name[0] != '.' || name[n - 9] != '.')
        return false;
    return name.find_first_not_of("0123456789abcdef", n - 8) == std::string::npos;
}

void check_files(const snapshot& before, const snapshot& after, const std::vector<std::string>& args, int code,
                 job what)
{
    // The in-place edit still edits what its other words name when one of
    // them matches nothing, and then ends with 3.
    if (code != 0 && !(what == job::edit && code == 3))
        FUZZ_CHECK(before == after);
    const std::set<std::string> named = named_files(args);
    for (const auto& [name, e] : after) {
        if (e.kind == 'f')
            FUZZ_CHECK(e.seconds == seed_seconds && e.nanoseconds == seed_nanoseconds);
        const auto was = before.find(name);
        if (was == before.end()) {
            FUZZ_CHECK(!is_temporary(name) || named.count(name));  // a temporary of Out stayed
            FUZZ_CHECK(named.count(name));  // a new file is an Out
            continue;
        }
        if (was->second == e)
            continue;
        // An Out written over an earlier file keeps its permissions.
        if (e.kind == 'f' && was->second.kind == 'f')
            FUZZ_CHECK(e.mode == was->second.mode);
        const bool edited = e.kind == 'f' && was->second.kind == 'f' && edited_in_place(was->second.bytes, e.bytes);
        FUZZ_CHECK(edited || named.count(name));
    }
    for (const auto& [name, e] : before) {
        if (!after.count(name))
            FUZZ_CHECK(named.count(name));  // only an Out is ever removed
    }
    FUZZ_CHECK(after.count("ro.lmp") && after.at("ro.lmp") == before.at("ro.lmp"));
}

bool is_file_job(job what)
{
    return what == job::cut || what == job::chop || what == job::wait || what == job::convert ||
           what == job::totext || what == job::fromtext;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The seed files are written again before every run.
    std::string name = fuzz_scratch_base() + "/tavorin-fuzz-args-XXXXXX";
    FUZZ_CHECK(mkdtemp(&name[0]) != nullptr);
    char* real = realpath(name.c_str(), nullptr);
    FUZZ_CHECK(real != nullptr);
    scratch = real;
    std::free(real);
    std::atexit(remove_scratch);
    fuzz_cleanup = remove_scratch;
    home_fd = open(".", O_RDONLY | O_DIRECTORY);
    FUZZ_CHECK(home_fd >= 0);

    // The reports are not read: send standard output away once.
    std::fflush(stdout);
    const int null_fd = open("/dev/null", O_WRONLY);
    FUZZ_CHECK(null_fd >= 0 && dup2(null_fd, 1) >= 0);
    close(null_fd);

    // A job may be asked for an enormous Out: one mebibyte is the most a
    // file may grow to, and a write past it fails instead of killing (the
    // signal is ignored at the first run, after the fuzzer has set its
    // own handlers).
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = 1 << 20;
    FUZZ_CHECK(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ignoring = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    FUZZ_CHECK(ignoring);
    std::vector<std::string> args = decode(data, size);
    args.insert(args.begin(), "tavorin");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    fuzz_context = "arguments:";
    for (std::size_t i = 1; i < args.size(); i++)
        fuzz_context += " '" + args[i] + "'";
    restore_seed_files();
    const snapshot before = take_snapshot();
    FUZZ_CHECK(chdir(scratch.c_str()) == 0);
    const outcome<options> parsed = parse_command_line(static_cast<int>(args.size()), argv.data());
    const options asked = parsed ? *parsed : options();
    const int code = tavorin_main(static_cast<int>(args.size()), argv.data());
    FUZZ_CHECK(fchdir(home_fd) == 0);

    FUZZ_CHECK(code >= 0 && code <= 3);
    if (is_file_job(asked.what) && asked.out == "ro.lmp")
        FUZZ_CHECK(code == 2 || code == 3);  // a read-only Out is refused
    check_files(before, take_snapshot(), std::vector<std::string>(args.begin() + 1, args.end()), code, asked.what);
    return 0;
}
