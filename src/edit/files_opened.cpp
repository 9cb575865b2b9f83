/*
 * Settles under one lock which match comes first for each opened file, in whatever order the
 * planning threads reach it.
 */
#include "edit/files_opened.h"

files_opened::files_opened(std::size_t count) : first_(count), shared_later_(count, 0) {}

// If match 5 opens a file before match 2 does, match 2 gets shared, the entry drops to 2 and 5 is
// marked.
opened_as files_opened::open(const file_id& id, std::size_t index)
{
    if (!id.known())
        return opened_as::first;
    const std::lock_guard<std::mutex> locked(lock_);
    const auto seen = first_.emplace(id, index);
    if (seen.second || *seen.first == index)
        return opened_as::first;
    if (*seen.first < index)
        return opened_as::earlier;
    // A later match got there first: it leads to this file too.
    shared_later_[*seen.first] = 1;
    *seen.first = index;
    return opened_as::shared;
}

std::size_t files_opened::first_of(const file_id& id)
{
    const std::lock_guard<std::mutex> locked(lock_);
    return *first_.emplace(id, static_cast<std::size_t>(-1)).first;
}
