// The files the in-place edit has opened, by identity: which match in
// order was the first to lead to each, while the plans of many matches
// run side by side.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "host/host.h"

// Files by their identity, at most as many as the table was made for: its
// room is taken at once, so an entry never moves and one costs no
// allocation.
template <class Value>
class file_table {
public:
    explicit file_table(std::size_t count)
    {
        std::size_t room = 16;
        while (room < count + count / 2)
            room *= 2;
        entries_.resize(room);
    }

    // The file's entry, made with value when it is new, and whether it is;
    // the identity must be known.
    std::pair<Value*, bool> emplace(const file_id& id, const Value& value)
    {
        const std::size_t last = entries_.size() - 1;
        for (std::size_t i = (id.device * 0x9E3779B97F4A7C15u ^ id.number) * 0xFF51AFD7ED558CCDu >> 32 & last;;
             i = (i + 1) & last) {
            entry& e = entries_[i];
            if (!e.id.known()) {
                e.id = id;
                e.value = value;
                return {&e.value, true};
            }
            if (e.id == id)
                return {&e.value, false};
        }
    }

private:
    struct entry {
        file_id id;
        Value value;
    };
    std::vector<entry> entries_;
};

// How a plan found its file among those the plans opened so far.
enum class opened_as {
    first,    // no other plan had opened it
    earlier,  // a plan of a match before this one had
    shared,   // a plan of a later match had: this one now counts first
};

// The files the plans have opened, by identity, with the first match in
// order that opened each: a file that a later match leads to is not read
// again. Shared by the plans that run side by side. The thread that takes
// the plans in turn looks a file up here only when another match opened
// it too, which is seldom; for the rest it asks a mark of the match.
class files_opened {
public:
    explicit files_opened(std::size_t count);

    // Note that the plan of this match opened the file, and say how it
    // found it.
    opened_as open(const file_id& id, std::size_t index);

    // Whether a plan of an earlier match opened the file of this match
    // after it did. Asked in turn, once every match before it is planned.
    bool shared_later(std::size_t index) const { return shared_later_[index] != 0; }

    // The first match in order that opened the file; asked in turn too.
    std::size_t first_of(const file_id& id);

private:
    std::mutex lock_;
    file_table<std::size_t> first_;
    // Written under the lock by the plan of an earlier match, which the
    // taking thread has taken before it looks.
    std::vector<unsigned char> shared_later_;
};
