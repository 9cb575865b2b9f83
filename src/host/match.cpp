/*
 * Matches without recursion by backtracking to the latest star, then retries dotless names without
 * a final ".*".
 */
#include "match.h"

static char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

static bool wild_match(const char* pattern, const char* name)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = ++pattern;
            resume = name;
        } else if (*pattern == '?' || lower(*pattern) == lower(*name)) {
            pattern++;
            name++;
        } else if (star) {
            // The star takes one more character: for *ab on aab, resume moves from 0 to 1 and the
            // rest matches.
            pattern = star;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match an empty rest.
    while (*pattern == '*')
        pattern++;
    return *pattern == '\0';
}

bool name_matches(const std::string& pattern, const std::string& name)
{
    if (wild_match(pattern.c_str(), name.c_str()))
        return true;
    const std::size_t n = pattern.size();
    // README.* is thus retried as README, but never for a name holding a dot.
    if (n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
        return wild_match(pattern.substr(0, n - 2).c_str(), name.c_str());
    return false;
}
