// The host layer: what the program needs from the operating system beyond
// the C library. One implementation per host lives in posix/ and windows/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file time to the nanosecond (Windows keeps 100-nanosecond ticks).
struct file_time {
    std::int64_t sec = 0;
    std::int32_t nsec = 0;
};

inline bool operator==(const file_time& a, const file_time& b)
{
    return a.sec == b.sec && a.nsec == b.nsec;
}

// Which file a name leads to: its device and its number on it; both 0
// where the host does not say.
struct file_id {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    bool known() const { return device != 0 || number != 0; }
};

inline bool operator==(const file_id& a, const file_id& b)
{
    return a.device == b.device && a.number == b.number;
}

// What the program reads of an open file's status.
struct file_status {
    std::int64_t size = 0;
    file_time mtime;
    file_time atime;         // the last access, where the host keeps one
    bool regular = false;    // a file on disk, not a directory, FIFO, device or socket
    bool read_only = false;  // no write permission for anyone (the read-only attribute)
    unsigned mode = 0;       // permission bits, where the host has them
    file_id id;
};

// A file the program opened, closed when it goes. Reads and writes name
// their offset; nothing is buffered here.
class host_file {
public:
    host_file() = default;
    explicit host_file(std::intptr_t handle) : handle_(handle) {}
    host_file(host_file&& other) noexcept : handle_(other.release()) {}
    host_file& operator=(host_file&& other) noexcept;
    host_file(const host_file&) = delete;
    host_file& operator=(const host_file&) = delete;
    ~host_file() { close(); }

    bool is_open() const { return handle_ != closed; }
    std::intptr_t handle() const { return handle_; }
    std::intptr_t release()
    {
        const std::intptr_t h = handle_;
        handle_ = closed;
        return h;
    }

    // Up to count bytes at offset; fewer only at the end of the file.
    // -1 on a read error, with errno set.
    std::int64_t read_at(void* data, std::size_t count, std::int64_t offset) const;
    // All count bytes at offset; false with errno set when not.
    bool write_at(const void* data, std::size_t count, std::int64_t offset);
    // All count bytes at the file's own position, which moves past them.
    bool write(const void* data, std::size_t count);
    bool status(file_status& status) const;
    bool set_times(const file_time& access, const file_time& modification);
    bool set_mode(unsigned mode);
    // Give the file this owner and group, where the host has them; -1
    // keeps one as it is.
    bool set_owner(std::int64_t owner, std::int64_t group);
    bool truncate(std::int64_t size);
    // Close now; false (errno set) when the system reports an error.
    bool close();

private:
    static constexpr std::intptr_t closed = -1;
    std::intptr_t handle_ = closed;
};

// Start-up: standard streams in binary mode where the host has text modes,
// standard output fully buffered when it is not a terminal, every closed
// standard descriptor opened on the null device (so no demo is ever opened
// as one of them), and the signals of an interrupted job caught.
void host_start();

// While one lives, the signals that end the program (Ctrl-C, SIGINT,
// SIGTERM, SIGHUP) wait: a few steps that must all be made, such as a
// write and the time restore after it, are made before one of them ends
// the program. Made only on the thread that started the program, and
// cheap: no call to the system.
class host_signal_hold {
public:
    host_signal_hold();
    ~host_signal_hold();
    host_signal_hold(const host_signal_hold&) = delete;
    host_signal_hold& operator=(const host_signal_hold&) = delete;
};

// Threads started while one lives never take the signals that end the
// program: those come to the thread that started the program, where a
// host_signal_hold may hold them off.
class host_thread_start {
public:
    host_thread_start();
    ~host_thread_start();
    host_thread_start(const host_thread_start&) = delete;
    host_thread_start& operator=(const host_thread_start&) = delete;

private:
    unsigned char before_[256];  // the thread's signal mask before, where the host has one
};

// How many files this process may have open at once, standard streams
// included: the system's limit where it has one that a program meets.
std::size_t host_open_file_limit();

// Make room for this many open files now, where the system grows a table
// of them as they open: growing it costs most once the program has more
// than one thread.
void host_make_room_for_files(std::size_t count);

// The longest file name that the host can open, counted as the host counts
// a name: bytes on POSIX, UTF-16 units on Windows.
std::size_t host_max_path();
std::size_t host_name_length(const std::string& name);

// The files a pattern matches: the folder part of the pattern (up to and
// including its last separator, empty when it has none) and the bare names
// of the matching regular, visible files, sorted by byte order.
struct found_files {
    std::string dir;
    std::vector<std::string> names;
};
found_files host_find_files(const std::string& pattern);

// The folder part of a path, as host_find_files splits it.
std::string host_dir_part(const std::string& path);

// A name in a folder: the folder, a separator unless it ends in one, the
// name.
std::string host_join(const std::string& dir, const std::string& name);

// One entry of a folder: a regular file (a link to one counts), or a
// folder (a link to one does not: it is never gone through).
struct folder_entry {
    std::string name;
    bool folder = false;
};
// The regular files and folders in a folder, hidden ones too, without "."
// and "..", in the order the system gives; false (errno set) when it
// cannot be read.
bool host_read_folder(const std::string& dir, std::vector<folder_entry>& entries);

// True where a word beginning with '/' may be a path (POSIX); where it is
// not (Windows), every such word is an option.
bool host_slash_starts_paths();

// True when the console takes UTF-8 text. POSIX: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty names UTF-8, in any
// spelling. Windows: never. Read once, at start-up.
bool host_console_utf8();

// Write all of text to standard output now, after what the C library
// holds for it and past its buffer; false (errno set, where the system
// sets it) when it did not all get there, or an earlier write to the
// stream failed.
bool host_write_out(const char* text, std::size_t count);

// Open an existing file for reading, never blocking on a FIFO; the caller
// checks status().regular. An invalid handle (errno set) on failure.
host_file host_open_read(const std::string& path);

// Open an existing file for reading and update, never blocking on a FIFO.
// The system may open a read-only file for the super-user: the caller
// checks status().read_only.
host_file host_open_update(const std::string& path);

// What a name stands for before Out is written there.
enum class path_kind { missing, regular, link, directory, other };
struct path_info {
    path_kind kind = path_kind::missing;
    bool read_only = false;  // a regular file without any write permission
    bool writable = false;   // a regular file this user could open for writing
    unsigned mode = 0;       // permission bits of a regular file
    std::int64_t owner = -1; // and its owner and group, where the host has them
    std::int64_t group = -1;
};
path_info host_path_info(const std::string& path);

// Create a new, hidden file beside path (a name that begins with '.', made
// exclusively, so it is never an existing file), with the usual
// permissions. Its name goes into temp_name; it is removed should a signal
// end the program before host_release_guard.
host_file host_create_temp(const std::string& path, std::string& temp_name);

// The file being written is complete, or was dealt with: a signal leaves
// it alone.
void host_release_guard();

// Put the temporary in place of path in one step; a link at path is
// replaced, its target never written.
bool host_replace(const std::string& temp_name, const std::string& path);

// Open an existing FIFO or device for writing as it is: written as the
// job goes. Never made, emptied or followed into a regular file: what the
// name leads to when it is opened is refused (EEXIST) when it is a file
// on disk.
host_file host_open_write(const std::string& path);

// Remove a name; a name that is a symbolic link stays.
void host_remove(const std::string& path);

// Move count bytes from in at in_offset to out at out_offset, by the
// fastest way the host has. Returns the count moved, less only on an
// error (errno set). read_failed tells whose error it was.
std::int64_t host_copy(const host_file& in, std::int64_t in_offset, host_file& out, std::int64_t out_offset,
                       std::int64_t count, bool& read_failed);

// The same through a buffer of the program's own, for either host.
std::int64_t host_copy_buffered(const host_file& in, std::int64_t in_offset, host_file& out, std::int64_t count,
                                bool& read_failed);

// The status of the file a name leads to, a link followed; false (errno
// set) when there is none.
bool host_status(const std::string& path, file_status& status);

// True when both names lead to one existing file.
bool host_same_file(const std::string& a, const std::string& b);
