#include "matches.h"

#include <algorithm>

#include "host/host.h"
#include "names.h"

namespace {

// The demos of a folder: its regular files whose names end in .lmp, in any
// letter case; names that begin with '.' left out, as patterns leave them
// out. Its sub-folders too when recursive, never through a link. A folder
// that cannot be read holds none. Each goes by its path below the word.
void scan_folder(const std::string& dir, const std::string& below, bool recursive, std::vector<std::string>& found)
{
    std::vector<folder_entry> entries;
    host_read_folder(dir, entries);
    // Room for the names at once: a large folder's grown step by step
    // would hold the old copy beside the new one.
    const std::size_t room = found.size() + entries.size();
    if (found.capacity() < room)
        found.reserve(std::max(room, 2 * found.capacity()));
    for (folder_entry& e : entries) {
        if (e.name.empty() || e.name[0] == '.')
            continue;
        if (e.folder) {
            if (recursive)
                scan_folder(host_join(dir, e.name), host_join(below, e.name), true, found);
        } else if (has_lmp_ending(e.name)) {
            found.push_back(below.empty() ? std::move(e.name) : host_join(below, e.name));
        }
    }
}

bool is_folder(const std::string& name)
{
    return !name.empty() && host_path_info(name).kind == path_kind::directory;
}

// The files one word leads to, in byte order; none when it matches nothing.
word_files files_of(const file_word& word, bool recursive)
{
    word_files files;
    found_files found = host_find_files(word.name);
    if (!found.names.empty() || has_wildcards(word.name) || !is_folder(word.typed)) {
        files.folder = std::move(found.dir);
        files.names = std::move(found.names);
        return files;
    }
    // The paths below the folder sort as the paths from it would.
    files.folder = host_join(word.typed, std::string());
    scan_folder(word.typed, std::string(), recursive, files.names);
    std::sort(files.names.begin(), files.names.end());
    return files;
}

}  // namespace

word_matches find_matches(const options& o)
{
    word_matches all;
    all.words.reserve(o.words.size());
    for (const file_word& word : o.words) {
        word_files files = files_of(word, o.recursive);
        if (files.names.empty()) {
            // A folder goes by its name; a file or pattern by its name with
            // the extension.
            files.folder.clear();
            files.missing = is_folder(word.typed) ? word.typed : word.name;
            all.missing++;
        }
        files.first = all.count;
        all.count += files.count();
        all.words.push_back(std::move(files));
    }
    return all;
}

std::string not_found_line(const std::string& name)
{
    return "File not found - \"" + printable(name) + "\"\n";
}
