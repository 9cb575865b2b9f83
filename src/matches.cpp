#include "matches.h"

#include <algorithm>
#include <iterator>

#include "host/host.h"
#include "names.h"

namespace {

// A file below a folder word: the path it is opened by, the path below
// the word it is shown by.
using found_below = std::pair<std::string, std::string>;

// The demos of a folder: its regular files whose names end in .lmp, in any
// letter case; names that begin with '.' left out, as patterns leave them
// out. Its sub-folders too when recursive, never through a link. A folder
// that cannot be read holds none.
void scan_folder(const std::string& dir, const std::string& below, bool recursive, std::vector<found_below>& found)
{
    std::vector<folder_entry> entries;
    host_read_folder(dir, entries);
    for (const folder_entry& e : entries) {
        if (e.name.empty() || e.name[0] == '.')
            continue;
        const std::string path = host_join(dir, e.name);
        const std::string name = below.empty() ? e.name : host_join(below, e.name);
        if (e.folder) {
            if (recursive)
                scan_folder(path, name, true, found);
        } else if (has_lmp_ending(e.name)) {
            found.emplace_back(path, name);
        }
    }
}

bool is_folder(const std::string& name)
{
    return !name.empty() && host_path_info(name).kind == path_kind::directory;
}

// The files one word leads to, in byte order; none when it matches nothing.
std::vector<word_match> files_of(const file_word& word, bool recursive)
{
    std::vector<word_match> files;
    const found_files found = host_find_files(word.name);
    files.reserve(found.names.size());
    for (const std::string& name : found.names)
        files.push_back({found.dir + name, name, std::string()});
    if (!files.empty() || has_wildcards(word.name) || !is_folder(word.typed))
        return files;
    std::vector<found_below> below;
    scan_folder(word.typed, std::string(), recursive, below);
    std::sort(below.begin(), below.end());
    for (found_below& f : below)
        files.push_back({std::move(f.first), std::move(f.second), std::string()});
    return files;
}

}  // namespace

word_matches find_matches(const options& o)
{
    word_matches all;
    for (const file_word& word : o.words) {
        std::vector<word_match> files = files_of(word, o.recursive);
        if (files.empty()) {
            // A folder goes by its name; a file or pattern by its name with
            // the extension.
            all.entries.push_back({std::string(), std::string(), is_folder(word.typed) ? word.typed : word.name});
            all.missing++;
            continue;
        }
        if (all.entries.empty())
            all.entries = std::move(files);
        else
            all.entries.insert(all.entries.end(), std::make_move_iterator(files.begin()),
                               std::make_move_iterator(files.end()));
    }
    return all;
}

std::string not_found_line(const std::string& name)
{
    return "File not found - \"" + printable(name) + "\"\n";
}
