// Which files the listing and the edit work on: every word of the command
// line matched in turn, in the order given.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch.h"
#include "cmdline.h"

// A file a word leads to, or a word that leads to none.
struct word_match {
    std::string path;     // the file is opened by this
    std::string name;     // and found by this: its name in its folder, or its path below a folder word
    std::string missing;  // not empty: the word matched nothing, and this is the name it goes by
};

struct word_matches {
    std::vector<word_match> entries;
    std::size_t missing = 0;  // the words that matched nothing
    bool found_any() const { return entries.size() > missing; }
};

// Each word in turn: a pattern, as the folder holds its matches; a file
// name, that file; a folder (when no file of the word with its extension
// is there), its demos, with -r those of its sub-folders too. A file
// reached twice is here twice: the jobs know it by the file they open.
word_matches find_matches(const options& o);

// "File not found" for a word that matched nothing.
std::string not_found_line(const std::string& name);

// The jobs over every file the words lead to: make(match) for each file,
// take(result) in order until it returns false; missing(name) in its
// place for a word that matched nothing, on the taking thread, until it
// returns false.
template <class Result, class Make, class Take, class Missing>
void for_each_match(const word_matches& files, Make make, Take take, Missing missing)
{
    std::size_t next = 0;
    in_order<std::optional<Result>>(
        files.entries.size(),
        [&](std::size_t i) -> std::optional<Result> {
            const word_match& f = files.entries[i];
            if (!f.missing.empty())
                return std::nullopt;
            return make(match{i, f.path, f.name});
        },
        [&](std::optional<Result>&& result) {
            const word_match& f = files.entries[next++];
            if (!result)
                return static_cast<bool>(missing(f.missing));
            return hand_on(take, std::move(*result));
        });
}
