// Tests of the Windows host layer, built as a Windows program and run under
// Wine (or on Windows). They make their files with the Win32 calls, so
// attributes such as hidden, system and read-only are the system's own.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>
#include <windows.h>

#include "console.h"
#include "host/host.h"
#include "lib/demo_bytes.h"

#ifndef TAVORIN_EXE
#error "TAVORIN_EXE must name the program"
#endif

namespace {

using names = std::vector<std::string>;

// Binary mode keeps the bytes as given; text mode would turn each '\n' into "\r\n" and change the
// size that tests compare. A failed ASSERT leaves this helper alone, so the calling test is marked
// as failed but runs on.
void write_bytes(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Reads the attributes back, because a file system may accept a call without keeping what it set.
// The mask lets the file carry further attributes, such as archive, without failing the check.
void set_attributes(const std::string& path, DWORD attributes)
{
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes)) << path;
    ASSERT_EQ(GetFileAttributesA(path.c_str()) & attributes, attributes) << path;
}

// Works depth first: RemoveDirectoryA takes an empty folder, so the contents go before the folder
// itself.
void remove_tree(const std::string& dir)
{
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            // Without this skip the recursion would enter the same folder again through "." and
            // climb into its parent through "..".
            if (name == "." || name == "..")
                continue;
            const std::string path = dir + "\\" + name;
            // DeleteFileA refuses a read-only file, and several tests make one, so the attribute
            // is cleared first.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_tree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &entry));
        // The search must be closed before the folder is removed: an open search handle can keep
        // the folder in existence.
        FindClose(search);
    }
    RemoveDirectoryA(dir.c_str());
}

// A fresh folder in the system's temporary folder per test.
class host_test : public ::testing::Test {
protected:
    // Holds no trailing separator; path() puts one in, and tests that join by hand add their own.
    std::string dir;

    std::string path(const std::string& name) const { return dir + "\\" + name; }

    void SetUp() override
    {
        // The counter separates the tests of one process, and the process id separates test
        // programs that run at the same time. GetTempPathA ends its result with a backslash, so
        // the name can follow directly.
        static int counter = 0;
        char temp[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
        dir = std::string(temp) + "tavorin-host-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(++counter);
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir;
    }

    void TearDown() override { remove_tree(dir); }
};

// A one-player demo of two tics.
std::string small_demo()
{
    return testlib::demo(testlib::header13{}, 2);
}

// The program as Windows names it: under Wine, drive Z: is the Unix root.
std::string program_path()
{
    std::string exe = TAVORIN_EXE;
    // For example "/build/tavorin.exe" becomes "Z:\build\tavorin.exe". A path that does not begin
    // with a slash gets no drive and has its separators changed alone.
    if (!exe.empty() && exe[0] == '/')
        exe = "Z:" + exe;
    for (char& c : exe)
        if (c == '/')
            c = '\\';
    return exe;
}

struct run_result {
    std::string out;
    // Stays 0 when the program could not be started, so a check of the code alone does not show
    // that; run_program reports a test failure of its own for it.
    DWORD code = 0;
};

// Run the program with a command line in a folder; its standard output and
// error go to one pipe.
run_result run_program(const std::string& arguments, const std::string& cwd)
{
    run_result result;
    // TRUE makes both pipe ends inheritable, which the child needs for the write end; the read end
    // is taken back below.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end, write_end;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe failed";
        return result;
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = INVALID_HANDLE_VALUE;
    start.hStdOutput = write_end;
    start.hStdError = write_end;
    PROCESS_INFORMATION process = {};
    const std::string exe = program_path();
    // The quotes keep a program path with spaces together as the first argument. The arguments
    // follow as they stand, so a caller must quote its own where needed.
    std::string command = "\"" + exe + "\" " + arguments;
    const BOOL started = CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        cwd.c_str(), &start, &process);
    // The parent's copy of the write end has to go before the reading starts. While it is open the
    // pipe has a writer left, and the loop below would wait for ever after the child has ended.
    CloseHandle(write_end);
    if (!started) {
        CloseHandle(read_end);
        ADD_FAILURE() << "cannot start " << exe << ": error " << GetLastError();
        return result;
    }
    char buffer[4096];
    DWORD n;
    // Drains the pipe before waiting for the process: a child that fills the pipe blocks until
    // someone reads, and waiting first could then hang both. ReadFile failing once the last writer
    // has closed is the normal end of the output.
    while (ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0)
        result.out.append(buffer, n);
    CloseHandle(read_end);
    // The end of the output may come a little before the end of the process, and until then
    // GetExitCodeProcess would give STILL_ACTIVE instead of the exit code.
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &result.code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return result;
}

// The file's times as the directory holds them (no open, which under Wine
// may already touch the access time).
file_time times_of(const std::string& path, bool access)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
    const FILETIME& ft = access ? data.ftLastAccessTime : data.ftLastWriteTime;
    // Back to the Unix epoch in 100-nanosecond ticks.
    const long long ticks =
        static_cast<long long>((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) -
        116444736000000000LL;
    file_time t;
    t.sec = ticks / 10000000;
    t.nsec = static_cast<std::int32_t>(ticks % 10000000 * 100);
    // Division rounds towards zero, so times before 1970 need a borrow. For 500 ns after second -1
    // there are -9999995 ticks: sec is 0 and nsec -999999500, which become -1 and 500.
    if (t.nsec < 0) {
        t.nsec += 1000000000;
        t.sec--;
    }
    return t;
}

// Exactly "1" counts; an unset variable or any other text means no. The null test comes first
// because a std::string may not be built from a null pointer.
bool unix_root()
{
    const char* root = std::getenv("TAVORIN_WINE_ROOT");
    return root != nullptr && std::string(root) == "1";
}

}  // namespace

// host_start acts on the test process itself: the stream modes, the output buffer and the console
// handler it sets stay in force for the tests that run afterwards.
TEST(console, standard_streams_are_binary)
{
    host_start();
    // _setmode gives back the mode it replaces.
    EXPECT_EQ(_setmode(_fileno(stdin), _O_BINARY), _O_BINARY);
    EXPECT_EQ(_setmode(_fileno(stdout), _O_BINARY), _O_BINARY);
    EXPECT_EQ(_setmode(_fileno(stderr), _O_BINARY), _O_BINARY);
}

TEST_F(host_test, program_gets_the_pattern_unexpanded_and_writes_bare_line_ends)
{
    write_bytes(path("a.lmp"), small_demo());
    write_bytes(path("b.lmp"), small_demo());
    // Expanded by the C runtime, *.lmp would become two file arguments.
    const run_result r = run_program("*.lmp", dir);
    EXPECT_EQ(r.code, 0u) << r.out;
    EXPECT_NE(r.out.find("a.lmp"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("b.lmp"), std::string::npos) << r.out;
    // A line end must be present at all, or the check for '\r' would also pass on empty output.
    // Since run_program joins both streams, that check covers standard error too.
    EXPECT_NE(r.out.find('\n'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
}

TEST(printing, reals_round_half_to_even)
{
    // These values are exact in binary, so the ties are real ones: 0.375 lies midway between 0.37
    // and 0.38 and goes to the even 8, while 2.625 goes down to the even 2. The last value,
    // 100.25, needs no rounding.
    const struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"%.2f", 100.125, "100.12"}, {"%.2f", 0.375, "0.38"}, {"%.2f", 2.625, "2.62"},
        {"%.0f", 2.5, "2"},          {"%.0f", 3.5, "4"},      {"%.2f", 100.25, "100.25"},
    };
    for (const auto& c : cases) {
        char text[32];
        std::snprintf(text, sizeof text, c.format, c.value);
        EXPECT_STREQ(text, c.text) << c.format << " " << c.value;
    }
}

TEST(arithmetic, long_double_keeps_64_bits_at_run_time)
{
    // The x87 unit must run at extended precision, not only the type.
    volatile long double one = 1.0L;
    // Both operands are volatile so that the sum is made at run time and not folded by the
    // compiler. With the unit set to 53 bits, 1 + 2^-63 would round back to 1.
    volatile long double smallest_step = LDBL_EPSILON;  // 2^-63
    EXPECT_NE(one + smallest_step, one);
}

TEST(dir_part, ends_at_the_last_backslash_slash_or_colon)
{
    // The length includes the separator. In "C:\a/b\c/d.lmp" the last one is the slash before
    // "d.lmp", the ninth character; which kind of separator comes last makes no difference.
    const struct {
        const char* pattern;
        std::size_t length;
    } cases[] = {
        {"*.lmp", 0},         {"demos\\*.lmp", 6},      {"demos/*.lmp", 6},   {"C:*.lmp", 2},
        {"C:\\demos\\a.lmp", 9}, {"C:\\a/b\\c/d.lmp", 9}, {"a:b\\c:d", 6},     {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host_dir_part(c.pattern).size(), c.length) << c.pattern;
}

TEST_F(host_test, search_yields_normal_files_matched_on_long_names_and_sorted)
{
    for (const char* name : {"Demo1.LMP", "demo2.lmp", "longname_demo.lmp", "demo.lmp_old", "noext", "b.txt",
                             "ro.lmp", "hidden.lmp", "system.lmp", ".dot.lmp"})
        write_bytes(path(name), small_demo());
    // A folder whose name fits *.lmp, so that leaving it out depends on its attribute and not on
    // the pattern.
    ASSERT_TRUE(CreateDirectoryA(path("sub.lmp").c_str(), nullptr));
    set_attributes(path("ro.lmp"), FILE_ATTRIBUTE_READONLY);
    set_attributes(path("hidden.lmp"), FILE_ATTRIBUTE_HIDDEN);
    set_attributes(path("system.lmp"), FILE_ATTRIBUTE_SYSTEM);
    // Wine shows every dot-file as hidden; Windows itself does not.
    SetFileAttributesA(path(".dot.lmp").c_str(), FILE_ATTRIBUTE_NORMAL);
    const bool dot_hidden = (GetFileAttributesA(path(".dot.lmp").c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
    const names dot_file = dot_hidden ? names{} : names{".dot.lmp"};

    // The names are in byte order: capitals come before small letters, so "Demo1.LMP" precedes
    // "b.txt" below, and '.' before digits, so "demo.lmp_old" precedes "demo2.lmp". Matching
    // itself ignores case.
    const names lmp = {"Demo1.LMP", "demo2.lmp", "longname_demo.lmp", "ro.lmp"};
    const struct {
        std::string pattern;
        names found;
    } cases[] = {
        {dir + "\\*.lmp", lmp},
        {dir + "/*.lmp", lmp},
        {dir + "\\*.LMP", lmp},
        {dir + "\\demo?.lmp", {"Demo1.LMP", "demo2.lmp"}},
        {dir + "\\*.*", {"Demo1.LMP", "b.txt", "demo.lmp_old", "demo2.lmp", "longname_demo.lmp", "noext",
                         "ro.lmp"}},
        {dir + "\\noext.*", {"noext"}},
        {dir + "\\NOEXT", {"noext"}},
        {dir + "\\hidden.lmp", {}},
        {dir + "\\.dot.lmp", dot_file},  // a dot-file matches only a pattern that begins with '.'
        {dir + "\\.*", dot_file},
        {dir + "\\system.lmp", {}},
        {dir + "\\sub.lmp", {}},
        {dir + "\\*~*", {}},
        {dir + "\\missing\\*.lmp", {}},
    };
    for (const auto& c : cases) {
        const found_files found = host_find_files(c.pattern);
        EXPECT_EQ(found.names, c.found) << c.pattern;
        // The folder part is filled in before the search begins, so it holds even for a pattern
        // that finds nothing or names a missing folder.
        EXPECT_EQ(found.dir, host_dir_part(c.pattern)) << c.pattern;
    }
}

TEST_F(host_test, search_ignores_short_names)
{
    // An 8.3 name keeps three characters of the extension, so this file's short name ends in .LMP.
    // Matching on short names would therefore let *.lmp find it.
    write_bytes(path("longname_demo.lmp_old"), small_demo());
    char short_path[MAX_PATH];
    const DWORD n = GetShortPathNameA(path("longname_demo.lmp_old").c_str(), short_path, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::string short_name = std::string(short_path).substr(host_dir_part(short_path).size());
    if (short_name == "longname_demo.lmp_old")
        GTEST_SKIP() << "this file system makes no short names";
    EXPECT_EQ(host_find_files(path(short_name)).names, names{}) << short_name;
    EXPECT_EQ(host_find_files(path("*.lmp")).names, names{}) << short_name;
}

TEST_F(host_test, search_with_a_drive_only_looks_in_that_drives_current_folder)
{
    write_bytes(path("a.lmp"), small_demo());
    char old_dir[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, old_dir);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    // The first two characters are the drive and its colon, giving a pattern such as "C:*.lmp".
    // The result is kept and checked after the old folder is back: the current folder belongs to
    // the whole process, and TearDown cannot remove a folder in use as one.
    const names found = host_find_files(dir.substr(0, 2) + "*.lmp").names;
    SetCurrentDirectoryA(old_dir);
    EXPECT_EQ(found, names{"a.lmp"});
}

TEST_F(host_test, status_gives_size_and_times_to_the_100_nanosecond_tick)
{
    const std::string demo = path("a.lmp");
    write_bytes(demo, std::string(1234, 'x'));
    const struct {
        file_time set, read;
    } cases[] = {
        {{1700000000, 123456700}, {1700000000, 123456700}},
        {{1700000000, 123456789}, {1700000000, 123456700}},  // below a tick: dropped
        {{-1, 500}, {-1, 500}},                             // before 1970
        {{0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        // An hour apart from the modification time, so that swapping the two would show. It also
        // puts the access time of the {0, 0} case before 1970.
        const file_time access{c.set.sec - 3600, c.set.nsec};
        {
            // The inner scope closes the file before its times are read by name, as the directory
            // may show new times late while a handle is open.
            host_file edited = host_open_update(demo);
            ASSERT_TRUE(edited.is_open());
            ASSERT_TRUE(edited.set_times(access, c.set)) << c.set.sec;
        }
        // The access time is checked before host_open_read below opens the file again. The
        // 123456789 ns case holds 1234567 whole ticks, hence 123456700.
        EXPECT_EQ(times_of(demo, true), (file_time{c.read.sec - 3600, c.read.nsec}));
        EXPECT_EQ(times_of(demo, false), c.read);
        const host_file f = host_open_read(demo);
        ASSERT_TRUE(f.is_open());
        file_status status;
        ASSERT_TRUE(f.status(status));
        EXPECT_TRUE(status.regular);
        EXPECT_FALSE(status.read_only);
        EXPECT_EQ(status.size, 1234);
        EXPECT_EQ(status.mtime.sec, c.read.sec);
        EXPECT_EQ(status.mtime.nsec, c.read.nsec);
    }
}

TEST_F(host_test, failures_leave_an_errno_that_the_report_describes)
{
    // Cleared so that ENOENT must come from the failed open. The open goes through fail(), which
    // maps the Win32 error to it.
    errno = 0;
    EXPECT_FALSE(host_open_read(path("missing.lmp")).is_open());
    EXPECT_EQ(errno, ENOENT);
    testing::internal::CaptureStderr();
    report_error("Unable to set time of destination file", errno);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to set time of destination file: No such file or directory\n");
}

TEST_F(host_test, same_file_sees_through_letter_case_paths_and_links)
{
    write_bytes(path("a.lmp"), small_demo());
    write_bytes(path("b.lmp"), small_demo());
    ASSERT_TRUE(CreateDirectoryA(path("sub").c_str(), nullptr));
    ASSERT_TRUE(CreateHardLinkA(path("link.lmp").c_str(), path("a.lmp").c_str(), nullptr));
    EXPECT_TRUE(host_same_file(path("a.lmp"), path("A.LMP")));
    EXPECT_TRUE(host_same_file(path("a.lmp"), dir + "/sub/../a.lmp"));
    // A hard link is a second name for one file, with the same volume serial number and file
    // index, the pair that host_same_file compares.
    EXPECT_TRUE(host_same_file(path("a.lmp"), path("link.lmp")));
    EXPECT_FALSE(host_same_file(path("a.lmp"), path("b.lmp")));
    EXPECT_FALSE(host_same_file(path("a.lmp"), path("missing.lmp")));
    // Two equal names are still not the same file when nothing is there: the identity has to be
    // read from an existing file first.
    EXPECT_FALSE(host_same_file(path("missing.lmp"), path("missing.lmp")));
}

TEST_F(host_test, read_only_files_match_and_say_so)
{
    const std::string demo = path("ro.lmp");
    write_bytes(demo, small_demo());
    set_attributes(demo, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(host_find_files(path("*.lmp")).names, names{"ro.lmp"});
    const host_file f = host_open_read(demo);
    ASSERT_TRUE(f.is_open());
    file_status status;
    ASSERT_TRUE(f.status(status));
    EXPECT_TRUE(status.read_only);
    // Checks the second route to the attribute: status() reads it through the open handle,
    // host_path_info by name.
    const path_info info = host_path_info(demo);
    EXPECT_EQ(info.kind, path_kind::regular);
    EXPECT_TRUE(info.read_only);
}

// The system's own refusal, without the host layer's check.
TEST_F(host_test, system_refuses_rb_plus_on_a_read_only_file)
{
    if (unix_root())
        GTEST_SKIP() << "Wine run by root opens read-only files for update";
    const std::string demo = path("ro.lmp");
    write_bytes(demo, small_demo());
    set_attributes(demo, FILE_ATTRIBUTE_READONLY);
    std::FILE* f = std::fopen(demo.c_str(), "rb+");
    EXPECT_EQ(f, nullptr);
    // Reached with an open file when the expectation above fails; closing it lets TearDown delete
    // the file.
    if (f)
        std::fclose(f);
}

TEST_F(host_test, only_disk_files_are_regular)
{
    write_bytes(path("a.lmp"), small_demo());
    const host_file f = host_open_read(path("a.lmp"));
    ASSERT_TRUE(f.is_open());
    file_status status;
    ASSERT_TRUE(f.status(status));
    EXPECT_TRUE(status.regular);
    host_file device = host_open_write("NUL");
    ASSERT_TRUE(device.is_open());
    // The same structure is used again; status() resets it first, so the true from the disk file
    // cannot carry over.
    ASSERT_TRUE(device.status(status));
    EXPECT_FALSE(status.regular);
    EXPECT_EQ(host_path_info("NUL").kind, path_kind::other);
    // A file on disk is never opened as a device is, to be written as it
    // is: it stays as it was.
    EXPECT_FALSE(host_open_write(path("a.lmp")).is_open());
    EXPECT_FALSE(host_open_write(path("missing.lmp")).is_open());
    const host_file again = host_open_read(path("a.lmp"));
    ASSERT_TRUE(again.status(status));
    // An unchanged size shows that the refused open did not empty the file.
    EXPECT_EQ(status.size, static_cast<std::int64_t>(small_demo().size()));
    EXPECT_EQ(host_path_info(dir).kind, path_kind::directory);
    // host_path_info sets no kind for a name without attributes that is no device, so this also
    // pins the initial value of path_info::kind.
    EXPECT_EQ(host_path_info(path("missing.lmp")).kind, path_kind::missing);
}

TEST_F(host_test, positioned_reads_and_writes_use_64_bit_offsets)
{
    write_bytes(path("big.lmp"), "");
    host_file f = host_open_update(path("big.lmp"));
    ASSERT_TRUE(f.is_open());
    // The value is 4294967301. Cut to 32 bits it would be 5, and the file would end at 8 bytes
    // instead of 4294967304.
    const std::int64_t beyond_32_bits = (std::int64_t{1} << 32) + 5;  // past what a 32-bit offset holds
    ASSERT_TRUE(f.write_at("xyz", 3, beyond_32_bits));
    ASSERT_TRUE(f.close());
    const host_file in = host_open_read(path("big.lmp"));
    file_status status;
    ASSERT_TRUE(in.status(status));
    EXPECT_EQ(status.size, beyond_32_bits + 3);
    char got[4] = {};
    // Asks for one byte more than there is: the end of the file gives a short count, not an error.
    // The fourth byte stays zero and ends the string for the next check.
    EXPECT_EQ(in.read_at(got, 4, beyond_32_bits), 3);
    EXPECT_STREQ(got, "xyz");
}

TEST_F(host_test, a_temporary_replaces_the_file_in_one_step)
{
    write_bytes(path("out.lmp"), "older");
    std::string temp;
    host_file f = host_create_temp(path("out.lmp"), temp);
    ASSERT_TRUE(f.is_open());
    // The temporary must share the target's folder, because host_replace moves without allowing a
    // copy and so cannot cross to another volume.
    EXPECT_EQ(host_dir_part(temp), host_dir_part(path("out.lmp")));
    EXPECT_EQ(temp[host_dir_part(temp).size()], '.') << temp;
    ASSERT_TRUE(f.write("newer", 5));
    ASSERT_TRUE(f.close());
    // host_create_temp set the program-wide guard. Left active, it would make a later Ctrl-C
    // delete whatever bears this name.
    host_release_guard();
    ASSERT_TRUE(host_replace(temp, path("out.lmp")));
    const host_file in = host_open_read(path("out.lmp"));
    char got[8] = {};
    // Both contents are five bytes long, so it is the text and not the count that proves the
    // replacement.
    EXPECT_EQ(in.read_at(got, sizeof got, 0), 5);
    EXPECT_STREQ(got, "newer");
    EXPECT_FALSE(host_open_read(temp).is_open());
}
