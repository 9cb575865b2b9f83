// Which files the listing and the edit work on: every word of the command
// line matched in turn, in the order given.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch.h"
#include "cmdline.h"

// The files one word leads to, or a word that leads to none. A listing of
// many thousands keeps one folder and the bare names: the path to a file is
// put together when it is opened.
struct word_files {
    std::string folder;              // each name's path begins with this
    std::vector<std::string> names;  // a file each: its name in the folder, or its path below a folder word
    std::string missing;             // no names: the name the word goes by
    std::size_t first = 0;           // the place of the first among all the matches

    // The matches this word stands for: its files, or one that says it
    // matched nothing.
    std::size_t count() const { return names.empty() ? 1 : names.size(); }
    std::string path(std::size_t k) const { return folder + names[k]; }
};

struct word_matches {
    std::vector<word_files> words;
    std::size_t count = 0;    // the matches: a file each, and a word that matched nothing
    std::size_t missing = 0;  // the words that matched nothing
    bool found_any() const { return count > missing; }

    // The word that match i belongs to.
    const word_files& word_of(std::size_t i) const
    {
        return *(std::upper_bound(words.begin(), words.end(), i,
                                  [](std::size_t at, const word_files& w) { return at < w.first; }) -
                 1);
    }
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
    // The word of the next match taken, and that match's place in it.
    std::size_t word = 0;
    std::size_t next = 0;
    in_order<std::optional<Result>>(
        files.count,
        [&](std::size_t i) -> std::optional<Result> {
            const word_files& w = files.word_of(i);
            if (w.names.empty())
                return std::nullopt;
            const std::size_t k = i - w.first;
            return make(match{i, w.path(k), w.names[k]});
        },
        [&](std::optional<Result>&& result) {
            const word_files& w = files.words[word];
            if (++next == w.count()) {
                word++;
                next = 0;
            }
            if (!result)
                return static_cast<bool>(missing(w.missing));
            return hand_on(take, std::move(*result));
        });
}
