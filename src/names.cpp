/*
 * Works on names purely as bytes in memory: what a name already refers to and what a folder holds
 * are passed in by the caller. The matching half comes together in pick_matches, which takes an
 * exact entry if it can, otherwise filters the entries through name_matches and wild_match, then
 * orders the rest with sort_by_bytes. No state is kept between calls.
 */
#include "names.h"

#include <algorithm>
#include <cstdint>

bool needs_ext(std::string_view name, std::size_t last_at)
{
    return name.find('.', std::min(last_at, name.size())) == std::string_view::npos;
}

std::optional<std::string> process_ext(std::string_view name, std::size_t last_at, typed_name as_typed,
                                       std::size_t max_length)
{
    std::string result(name);
    const bool dotted_folder = name.find('.') != std::string_view::npos;
    // "demos.old/run" with last_at 10 has its dot only in the folder: a regular file keeps that
    // name, while typed_name::nothing makes it "demos.old/run.lmp". Plain "run" gets the extension
    // even when such a file exists.
    const bool keep = as_typed == typed_name::other_file || (dotted_folder && as_typed == typed_name::regular_file);
    if (needs_ext(name, last_at) && !keep)
        result += ".lmp";
    // Checked after the extension is added; exactly max_length bytes still pass.
    if (result.size() > max_length)
        return std::nullopt;
    return result;
}

std::string printable(std::string_view name)
{
    std::string shown(name);
    for (char& c : shown) {
        // Where char is signed, bytes from 128 up are negative and would pass for control bytes,
        // spoiling UTF-8 names.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127)
            c = '?';
    }
    return shown;
}

static char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string all_lower(std::string_view name)
{
    std::string shown(name);
    std::transform(shown.begin(), shown.end(), shown.begin(), lower);
    return shown;
}

bool has_lmp_ending(std::string_view name)
{
    return name.size() >= 4 && all_lower(name.substr(name.size() - 4)) == ".lmp";
}

bool has_wildcards(std::string_view pattern)
{
    return pattern.find_first_of("*?") != std::string_view::npos;
}

static bool wild_match(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // star is the pattern position after the latest '*', resume where its run ends so far.
            // A mismatch lengthens the run by one and retries: for "*ab" on "aab", b fails at
            // index 1, resume becomes 1 and "ab" fits.
            star = ++p;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            p++;
            n++;
        } else if (star != std::string_view::npos) {
            p = star;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        p++;
    return p == pattern.size();
}

bool name_matches(std::string_view pattern, std::string_view name)
{
    if (name.empty() || (name[0] == '.' && (pattern.empty() || pattern[0] != '.')))
        return false;
    if (wild_match(pattern, name))
        return true;
    const std::size_t n = pattern.size();
    // "run.*" misses "run" for want of a dot, so "run" alone is tried.
    if (n >= 2 && pattern.substr(n - 2) == ".*" && name.find('.') == std::string_view::npos)
        return wild_match(pattern.substr(0, n - 2), name);
    return false;
}

void sort_by_bytes(std::vector<std::string>& names)
{
    if (names.size() < 2)
        return;
    // The bytes that every name begins with decide nothing; the eight after
    // them, read as one number, decide most comparisons. Only names that
    // agree there are compared whole.
    std::size_t common = names[0].size();
    for (const std::string& name : names) {
        const std::size_t n = std::min(common, name.size());
        common = std::mismatch(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n), names[0].begin()).first -
                 name.begin();
    }
    struct keyed {
        std::uint64_t head;
        std::size_t at;
    };
    std::vector<keyed> order(names.size());
    for (std::size_t i = 0; i < names.size(); i++) {
        std::uint64_t head = 0;
        // First byte highest, so the numbers order as the bytes do; places past the end count as
        // 0. "run1" and "run10" share 4 bytes, which leaves 0 against a head topped by '0', the
        // shorter first.
        for (std::size_t k = common; k < common + 8; k++)
            head = head << 8 | (k < names[i].size() ? static_cast<unsigned char>(names[i][k]) : 0u);
        order[i] = {head, i};
    }
    std::sort(order.begin(), order.end(), [&](const keyed& a, const keyed& b) {
        return a.head != b.head ? a.head < b.head : names[a.at] < names[b.at];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    // The strings move only now, since the comparison above reads names.
    for (const keyed& k : order)
        sorted.push_back(std::move(names[k.at]));
    names.swap(sorted);
}

std::vector<std::string> pick_matches(std::string_view pattern, std::vector<std::string> entries)
{
    if (!has_wildcards(pattern) && std::find(entries.begin(), entries.end(), pattern) != entries.end())
        return {std::string(pattern)};
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::string& name) { return !name_matches(pattern, name); }),
                  entries.end());
    sort_by_bytes(entries);
    return entries;
}
