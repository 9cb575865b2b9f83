// The host layer on Windows (built with mingw-w64, tested under Wine).
//
// Names are passed to the ANSI ("A") calls, as the C library's fopen does,
// so a name is limited to MAX_PATH - 1 bytes.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "host.h"
#include "../match.h"

// Arguments reach main as typed: the program runs its own directory search,
// so the C runtime must not expand wildcards in them.
extern "C" {
int _dowildcard = 0;
}

namespace {

// 64 KiB: enough for a listing of thousands of demos in few writes.
char stdout_buffer[1 << 16];

// 100-nanosecond ticks from 1601-01-01 to 1970-01-01.
const std::int64_t unix_epoch_ticks = 116444736000000000LL;
const std::int64_t ticks_per_second = 10000000;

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
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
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

struct handle_closer {
    HANDLE handle;
    ~handle_closer() { CloseHandle(handle); }
};

struct find_closer {
    HANDLE handle;
    ~find_closer() { FindClose(handle); }
};

// Open a file, or a directory, for its attributes only; every other
// sharer may go on reading, writing or deleting it.
HANDLE open_attributes(const std::string& path, DWORD access)
{
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

HANDLE handle_of(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

file_time time_of(const FILETIME& ft)
{
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    std::int64_t since_epoch = ticks - unix_epoch_ticks;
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

// False when the time lies outside what a FILETIME holds (a FILETIME of
// 0 would mean "leave this time unchanged").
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

// Normal files only: read-only and archived ones count, directories
// (with "." and ".."), hidden and system files and devices do not.
bool is_normal_file(DWORD attributes)
{
    const DWORD excluded =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
    return (attributes & excluded) == 0;
}

// Wine shows a Unix FIFO or device in a folder as a normal file: one that
// opens as something else than a file on disk does not count. A file that
// does not open at all stays, for the caller to report. Opening for
// attributes only never blocks.
bool is_device(const std::string& path)
{
    const HANDLE h = open_attributes(path, 0);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    handle_closer closer{h};
    return GetFileType(h) != FILE_TYPE_DISK;
}

bool file_identity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info)
{
    const HANDLE h = open_attributes(path, 0);
    if (h == INVALID_HANDLE_VALUE)
        return fail();
    handle_closer closer{h};
    return GetFileInformationByHandle(h, info) || fail();
}

}  // namespace

void host_init_console()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (!_isatty(_fileno(stdout)))
        std::setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
}

std::size_t host_max_path()
{
    return MAX_PATH - 1;
}

std::size_t host_dir_part_length(const std::string& pattern)
{
    const std::size_t separator = pattern.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

// The search asks for every entry ("*") and matches the long names itself:
// the system's own matching also looks at the 8.3 short names.
std::vector<std::string> host_find_files(const std::string& pattern)
{
    const std::size_t dir_length = host_dir_part_length(pattern);
    const std::string dir = pattern.substr(0, dir_length);
    const std::string everything = dir + "*";
    const std::string last = pattern.substr(dir_length);

    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA(everything.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    find_closer closer{search};
    do {
        if (is_normal_file(entry.dwFileAttributes) && name_matches(last, entry.cFileName) &&
            !is_device(dir + entry.cFileName))
            found.push_back(entry.cFileName);
    } while (FindNextFileA(search, &entry));
    std::sort(found.begin(), found.end());
    return found;
}

// The system refuses "rb+" on a read-only file, but Wine run by root does
// not: the attribute is checked here too, so the rule holds for every user.
std::FILE* host_open_update(const std::string& path)
{
    std::FILE* stream = std::fopen(path.c_str(), "rb+");
    if (!stream)
        return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    const HANDLE h = handle_of(stream);
    if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        std::fclose(stream);
        errno = EACCES;
        return nullptr;
    }
    return stream;
}

// No copy inside the kernel here: the caller's own reads and writes move
// every byte.
std::int64_t host_copy_bytes(std::FILE*, std::FILE*, std::int64_t)
{
    return 0;
}

void host_discard_file(const std::string& path)
{
    // Empty it first: another name of the same file keeps nothing of it.
    if (std::FILE* emptied = std::fopen(path.c_str(), "wb"))
        std::fclose(emptied);
    std::remove(path.c_str());
}

bool host_file_status(std::FILE* stream, file_status* status)
{
    const HANDLE h = handle_of(stream);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    LARGE_INTEGER size;
    FILETIME modified;
    if (!GetFileSizeEx(h, &size) || !GetFileTime(h, nullptr, nullptr, &modified))
        return fail();
    status->size = size.QuadPart;
    status->mtime = time_of(modified);
    return true;
}

bool host_set_times(const std::string& path, const file_time& access, const file_time& modification)
{
    FILETIME accessed, modified;
    if (!filetime_of(access, &accessed) || !filetime_of(modification, &modified)) {
        errno = EINVAL;
        return false;
    }
    const HANDLE h = open_attributes(path, FILE_WRITE_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return fail();
    handle_closer closer{h};
    return SetFileTime(h, nullptr, &accessed, &modified) || fail();
}

// One file: the same volume serial number and file index.
bool host_same_file(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (!file_identity(a, &ia) || !file_identity(b, &ib))
        return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

bool host_is_regular_stream(std::FILE* stream)
{
    const HANDLE h = handle_of(stream);
    BY_HANDLE_FILE_INFORMATION info;
    return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void host_report_error(const char* text, int error)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", text, std::strerror(error));
    std::fflush(stderr);
}
