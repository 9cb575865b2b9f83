// The host layer on Windows (built with mingw-w64, tested under Wine).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "host/host.h"
#include "names.h"

// Arguments reach main as typed: the program runs its own directory search,
// so the C runtime must not expand wildcards in them.
extern "C" {
int _dowildcard = 0;
}

namespace {

// 64 KiB: a listing of thousands of demos in few writes.
char stdout_buffer[1 << 16];

// What Ctrl-C must undo, the one piece of state that a console handler
// forces to be program-wide: the temporary being written.
char guarded_path[32768];
volatile LONG guard_active = 0;

// 100-nanosecond ticks from 1601-01-01 to 1970-01-01.
const std::int64_t unix_epoch_ticks = 116444736000000000LL;
const std::int64_t ticks_per_second = 10000000;

const DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

constexpr DWORD largest_block = 1 << 30;

// The errno value closest to a Win32 error, so the error report has a
// text the C library knows.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        return EIO;
    }
}

// Record the last Win32 error in errno; returns false for the caller.
bool fail()
{
    errno = errno_of(GetLastError());
    return false;
}

HANDLE handle_of(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

struct handle_closer {
    HANDLE handle;
    ~handle_closer() { CloseHandle(handle); }
};

struct find_closer {
    HANDLE handle;
    ~find_closer() { FindClose(handle); }
};

// Open a file, or a folder, for its attributes only; this never blocks,
// and every other sharer may go on reading, writing or deleting it.
HANDLE open_attributes(const std::string& path, DWORD access)
{
    return CreateFileA(path.c_str(), access, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

// Wine shows a Unix FIFO or device in a folder as a normal file: one that
// opens as something else than a file on disk is a device. A file that
// does not open at all is not, for the caller to find out.
bool is_device(const std::string& path)
{
    const HANDLE h = open_attributes(path, 0);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    handle_closer closer{h};
    return GetFileType(h) != FILE_TYPE_DISK;
}

host_file open_existing(const std::string& path, DWORD access)
{
    // A FIFO or a device would block the open, or read as something else.
    if (is_device(path)) {
        errno = EACCES;
        return host_file();
    }
    const HANDLE h = CreateFileA(path.c_str(), access, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail();
        return host_file();
    }
    return host_file(reinterpret_cast<std::intptr_t>(h));
}

file_time time_of(const FILETIME& ft)
{
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    const std::int64_t since_epoch = ticks - unix_epoch_ticks;
    std::int64_t sec = since_epoch / ticks_per_second;
    std::int64_t rest = since_epoch % ticks_per_second;
    if (rest < 0) {
        rest += ticks_per_second;
        sec--;
    }
    file_time t;
    t.sec = sec;
    t.nsec = static_cast<std::int32_t>(rest * 100);
    return t;
}

// False when the time lies outside what a FILETIME holds (a FILETIME of 0
// would mean "leave this time unchanged").
bool filetime_of(const file_time& t, FILETIME* ft)
{
    const std::int64_t lowest_sec = -unix_epoch_ticks / ticks_per_second;
    const std::int64_t highest_sec = (INT64_MAX - unix_epoch_ticks) / ticks_per_second - 1;
    if (t.sec < lowest_sec || t.sec > highest_sec || t.nsec < 0 || t.nsec >= 1000000000)
        return false;
    const std::int64_t ticks = t.sec * ticks_per_second + unix_epoch_ticks + t.nsec / 100;
    if (ticks <= 0)
        return false;
    ft->dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    ft->dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    return true;
}

// Normal files only: read-only and archived ones count, folders (with "."
// and ".."), hidden and system files and devices do not.
bool is_normal_file(DWORD attributes)
{
    const DWORD excluded =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
    return (attributes & excluded) == 0;
}

bool file_identity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info)
{
    const HANDLE h = open_attributes(path, 0);
    if (h == INVALID_HANDLE_VALUE)
        return fail();
    handle_closer closer{h};
    return GetFileInformationByHandle(h, info) || fail();
}

file_id id_of(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber,
            static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

void status_of(const BY_HANDLE_FILE_INFORMATION& info, file_status& status)
{
    status.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                            info.nFileSizeLow);
    status.mtime = time_of(info.ftLastWriteTime);
    status.atime = time_of(info.ftLastAccessTime);
    status.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    status.read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    status.mode = 0;
    status.id = id_of(info);
}

OVERLAPPED at_offset(std::int64_t offset)
{
    OVERLAPPED o = {};
    o.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFF);
    o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return o;
}

// All count bytes, at offset or, for -1, at the file's own position.
bool write_all(HANDLE h, const void* data, std::size_t count, std::int64_t offset)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < count) {
        OVERLAPPED o = at_offset(offset + static_cast<std::int64_t>(done));
        const DWORD n = static_cast<DWORD>(std::min<std::size_t>(count - done, largest_block));
        DWORD put = 0;
        if (!WriteFile(h, bytes + done, n, &put, offset < 0 ? nullptr : &o))
            return fail();
        if (put == 0) {
            errno = EIO;
            return false;
        }
        done += put;
    }
    return true;
}

// Steps that a console event must let finish first: how many holds live.
volatile LONG holds = 0;

// Ctrl-C, Ctrl-Break or a closed console end the program: steps held
// finish, and its temporary goes first.
BOOL WINAPI end_by_console(DWORD)
{
    while (InterlockedCompareExchange(&holds, 0, 0) > 0)
        Sleep(1);
    if (guard_active)
        DeleteFileA(guarded_path);
    return FALSE;  // the system's own handler then ends the program
}

void set_guard(const std::string& path)
{
    InterlockedExchange(&guard_active, 0);
    std::memcpy(guarded_path, path.c_str(), path.size() + 1);
    InterlockedExchange(&guard_active, 1);
}

}  // namespace

std::int64_t host_file::read_at(void* data, std::size_t count, std::int64_t offset) const
{
    auto* bytes = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < count) {
        OVERLAPPED o = at_offset(offset + static_cast<std::int64_t>(done));
        const DWORD n = static_cast<DWORD>(std::min<std::size_t>(count - done, largest_block));
        DWORD got = 0;
        if (!ReadFile(handle_of(handle_), bytes + done, n, &got, &o)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            fail();
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

bool host_file::write_at(const void* data, std::size_t count, std::int64_t offset)
{
    return write_all(handle_of(handle_), data, count, offset);
}

bool host_file::write(const void* data, std::size_t count)
{
    return write_all(handle_of(handle_), data, count, -1);
}

bool host_file::status(file_status& status) const
{
    const HANDLE h = handle_of(handle_);
    status = file_status{};
    if (GetFileType(h) != FILE_TYPE_DISK)
        return true;  // a device or a pipe: no size, no times
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return fail();
    status_of(info, status);
    return true;
}

bool host_file::set_times(const file_time& access, const file_time& modification)
{
    FILETIME accessed, modified;
    if (!filetime_of(access, &accessed) || !filetime_of(modification, &modified)) {
        errno = EINVAL;
        return false;
    }
    return SetFileTime(handle_of(handle_), nullptr, &accessed, &modified) || fail();
}

// A file's only permission here is the read-only attribute, and a
// read-only Out is never replaced.
bool host_file::set_mode(unsigned)
{
    return true;
}

// Windows keeps no owner that a program sets this way.
bool host_file::set_owner(std::int64_t, std::int64_t)
{
    return true;
}

bool host_file::truncate(std::int64_t size)
{
    LARGE_INTEGER at;
    at.QuadPart = size;
    return (SetFilePointerEx(handle_of(handle_), at, nullptr, FILE_BEGIN) && SetEndOfFile(handle_of(handle_))) ||
           fail();
}

bool host_file::close()
{
    if (!is_open())
        return true;
    return CloseHandle(handle_of(release())) || fail();
}

// The console's events come on a thread of their own, which waits for
// every hold to end.
host_signal_hold::host_signal_hold()
{
    InterlockedIncrement(&holds);
}

host_signal_hold::~host_signal_hold()
{
    InterlockedDecrement(&holds);
}

// The console's events come on a thread of their own anyway.
host_thread_start::host_thread_start()
{
    (void)before_;
}

host_thread_start::~host_thread_start() = default;

void host_start()
{
    // A closed standard stream is opened on the null device; standard
    // output for reading alone, so that every write to it fails as to a
    // closed stream.
    for (int fd = 0; fd <= 2; fd++) {
        if (_get_osfhandle(fd) == -1) {
            std::FILE* stream = fd == 0 ? stdin : fd == 1 ? stdout : stderr;
            std::freopen("NUL", fd == 2 ? "wb" : "rb", stream);
        }
    }
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (!_isatty(_fileno(stdout)))
        std::setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
    SetConsoleCtrlHandler(end_by_console, TRUE);
}

// The program's files are system handles, of which a process may have
// millions; the C runtime's own limit does not apply to them.
std::size_t host_open_file_limit()
{
    return 1 << 24;
}

// The handle table grows as it needs to, at no great cost.
void host_make_room_for_files(std::size_t)
{
}

// Windows 10 and later take longer names where the system allows them and
// the program's manifest asks for them.
static bool long_paths_enabled()
{
    using query = BOOLEAN(WINAPI*)();
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const auto enabled =
        ntdll != nullptr ? reinterpret_cast<query>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlAreLongPathsEnabled")))
                         : nullptr;
    return enabled != nullptr && enabled();
}

std::size_t host_max_path()
{
    return long_paths_enabled() ? 32767 - 1 : MAX_PATH - 1;
}

// The system counts a name in UTF-16 units: a name in the ANSI code page
// (UTF-8, by the manifest) may hold more bytes than that.
std::size_t host_name_length(const std::string& name)
{
    if (name.empty())
        return 0;
    const int units = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    return units > 0 ? static_cast<std::size_t>(units) : name.size();
}

// A name as the ANSI calls take it; empty when the code page cannot hold it.
static std::string ansi_of(const wchar_t* wide)
{
    BOOL lossy = FALSE;
    const bool utf8 = GetACP() == CP_UTF8;  // WideCharToMultiByte takes no lossy flag for UTF-8
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, utf8 ? nullptr : &lossy);
    if (n <= 0 || lossy)
        return std::string();
    std::string name(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, &name[0], n, nullptr, utf8 ? nullptr : &lossy);
    name.resize(static_cast<std::size_t>(n - 1));
    return lossy ? std::string() : name;
}

static std::wstring wide_of(const std::string& name)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, &wide[0], n);
    wide.resize(static_cast<std::size_t>(n - 1));
    return wide;
}

std::string host_dir_part(const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// The search asks for every entry ("*") and matches the long names itself:
// the system's own matching also looks at the 8.3 short names.
found_files host_find_files(const std::string& pattern)
{
    found_files found;
    found.dir = host_dir_part(pattern);
    const std::string last = pattern.substr(found.dir.size());
    // The wide calls: an ANSI entry holds only MAX_PATH bytes of a name.
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(wide_of(found.dir + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    find_closer closer{search};
    std::vector<std::string> entries;
    do {
        const std::string name = ansi_of(entry.cFileName);
        if (!name.empty() && is_normal_file(entry.dwFileAttributes) && name_matches(last, name) &&
            !is_device(found.dir + name))
            entries.push_back(name);
    } while (FindNextFileW(search, &entry));
    found.names = pick_matches(last, std::move(entries));
    return found;
}

std::string host_join(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir.back() == '\\' || dir.back() == '/' || dir.back() == ':')
        return dir + name;
    return dir + "\\" + name;
}

bool host_read_folder(const std::string& dir, std::vector<folder_entry>& entries)
{
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(wide_of(host_join(dir, "*")).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return fail();
    find_closer closer{search};
    do {
        const std::string name = ansi_of(entry.cFileName);
        if (name.empty() || name == "." || name == "..")
            continue;
        const DWORD a = entry.dwFileAttributes;
        if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // A junction or a link to a folder is never gone through.
            if ((a & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
                entries.push_back({name, true});
        } else if (is_normal_file(a) && !is_device(host_join(dir, name))) {
            entries.push_back({name, false});
        }
    } while (FindNextFileW(search, &entry));
    return true;
}

bool host_slash_starts_paths()
{
    return false;
}

bool host_write_out(const char* text, std::size_t count)
{
    // Through the C library, which knows the console.
    return std::fwrite(text, 1, count, stdout) == count && std::fflush(stdout) == 0 && !std::ferror(stdout);
}

bool host_console_utf8()
{
    return false;
}

host_file host_open_read(const std::string& path)
{
    return open_existing(path, GENERIC_READ);
}

host_file host_open_update(const std::string& path)
{
    return open_existing(path, GENERIC_READ | GENERIC_WRITE | FILE_WRITE_ATTRIBUTES);
}

path_info host_path_info(const std::string& path)
{
    path_info info;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Wine shows a Unix device or FIFO with no attributes; it opens.
        if (is_device(path))
            info.kind = path_kind::other;
        return info;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        info.kind = path_kind::directory;
    } else if (is_device(path)) {
        info.kind = path_kind::other;
    } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        info.kind = path_kind::link;
    } else {
        info.kind = path_kind::regular;
        info.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        // The folder may let the file be replaced where the file itself
        // may not be written: ask for write access, neither emptying nor
        // changing it.
        if (!info.read_only) {
            const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
            info.writable = h != INVALID_HANDLE_VALUE;
            if (info.writable)
                CloseHandle(h);
        }
    }
    return info;
}

host_file host_create_temp(const std::string& path, std::string& temp_name)
{
    const std::string dir = host_dir_part(path);
    const std::string base = path.substr(dir.size(), 200);
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        // An unlikely name; CREATE_NEW makes sure it is a new file.
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        char suffix[32];
        const unsigned mix = static_cast<unsigned>(GetCurrentProcessId()) * 2654435761u ^
                             static_cast<unsigned>(now.QuadPart) ^ (attempt * 40503u);
        std::snprintf(suffix, sizeof suffix, ".%08x", mix);
        temp_name = dir + "." + base + suffix;
        if (temp_name.size() >= sizeof guarded_path)
            break;
        const HANDLE h = CreateFileA(temp_name.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            set_guard(temp_name);
            return host_file(reinterpret_cast<std::intptr_t>(h));
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    temp_name.clear();
    return host_file();
}

void host_release_guard()
{
    InterlockedExchange(&guard_active, 0);
}

bool host_replace(const std::string& temp_name, const std::string& path)
{
    return MoveFileExA(temp_name.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) || fail();
}

host_file host_open_write(const std::string& path)
{
    // Neither made nor emptied: the name may lead elsewhere by now, and a
    // file on disk found there is refused before a byte is written.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail();
        return host_file();
    }
    host_file file(reinterpret_cast<std::intptr_t>(h));
    if (GetFileType(h) == FILE_TYPE_DISK) {
        file.close();
        errno = EEXIST;
    }
    return file;
}

void host_remove(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        DeleteFileA(path.c_str());
}

// No copy inside the system: a buffer of the program's own.
std::int64_t host_copy(const host_file& in, std::int64_t in_offset, host_file& out, std::int64_t,
                       std::int64_t count, bool& read_failed)
{
    read_failed = false;
    return host_copy_buffered(in, in_offset, out, count, read_failed);
}

// One file: the same volume serial number and file index.
bool host_status(const std::string& path, file_status& status)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!file_identity(path, &info))
        return false;
    status_of(info, status);
    return true;
}

bool host_same_file(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return file_identity(a, &ia) && file_identity(b, &ib) && id_of(ia) == id_of(ib);
}
