#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "names.h"

// The last component decides: a dot only in a folder part no longer keeps
// ".lmp" away, unless a file of exactly the name is there; a device or a
// FIFO keeps its name as typed.
TEST(process_ext, adds_lmp_when_the_last_component_has_no_dot)
{
    struct row {
        const char* in;
        std::size_t last_at;
        typed_name as_typed;
        const char* out;
    };
    using t = typed_name;
    const row rows[] = {
        {"demo", 0, t::nothing, "demo.lmp"},         {"*", 0, t::nothing, "*.lmp"},
        {"", 0, t::nothing, ".lmp"},                 {"demo.LMP", 0, t::nothing, "demo.LMP"},
        {"*.*", 0, t::nothing, "*.*"},               {"../demo", 3, t::nothing, "../demo.lmp"},
        {"./run", 2, t::nothing, "./run.lmp"},       {"dir.d/demo", 6, t::nothing, "dir.d/demo.lmp"},
        {"dir.d/demo", 6, t::regular_file, "dir.d/demo"},
        {"demo", 0, t::regular_file, "demo.lmp"},    // no dot at all: as ever
        {"fifo", 0, t::other_file, "fifo"},          {"/dev/full", 5, t::other_file, "/dev/full"},
        {"dir.d/x.lmp", 6, t::regular_file, "dir.d/x.lmp"},
    };
    for (const row& r : rows)
        EXPECT_EQ(process_ext(r.in, r.last_at, r.as_typed, 255), std::optional<std::string>(r.out)) << r.in;
}

TEST(process_ext, keeps_names_up_to_the_limit_whole_and_refuses_longer_ones)
{
    const std::size_t limit = 300;
    const auto ext = [&](const std::string& name) { return process_ext(name, 0, typed_name::nothing, limit); };
    EXPECT_EQ(ext(std::string(limit - 4, 'a')), std::string(limit - 4, 'a') + ".lmp");
    EXPECT_EQ(ext(std::string(limit - 3, 'a')), std::nullopt);  // ".lmp" makes it too long
    EXPECT_EQ(ext(std::string(limit - 1, 'a') + ".x"), std::nullopt);
    EXPECT_EQ(ext(std::string(limit - 2, 'a') + ".x"), std::string(limit - 2, 'a') + ".x");
}

TEST(printable, control_bytes_become_question_marks)
{
    EXPECT_EQ(printable("a\x1b[31mb\x7f\x01\x1f.lmp"), "a?[31mb???.lmp");
    EXPECT_EQ(printable("caf\xc3\xa9 \xfe~"), "caf\xc3\xa9 \xfe~");
}

TEST(all_lower, lowers_ascii_letters_only)
{
    EXPECT_EQ(all_lower("DEMO01.LMP"), "demo01.lmp");
    // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so they catch a range that is one too
    // wide. The bytes above 0x7F must pass through untouched.
    EXPECT_EQ(all_lower("Mixed_\x8E\xC0-Z@["), "mixed_\x8E\xC0-z@[");
    EXPECT_EQ(all_lower(""), "");
}

TEST(has_wildcards, sees_star_and_question_mark)
{
    EXPECT_TRUE(has_wildcards("*.lmp"));
    EXPECT_TRUE(has_wildcards("demo?.lmp"));
    EXPECT_TRUE(has_wildcards("sub/*"));
    EXPECT_FALSE(has_wildcards("demo.lmp"));
    EXPECT_FALSE(has_wildcards(""));
}

TEST(name_matches, ignores_case_and_keeps_dot_names_for_dot_patterns)
{
    struct row {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // An empty name matches nothing, not even "*" or an empty pattern. '?' takes exactly one
    // character, so "?.lmp" refuses both "ab.lmp" and ".lmp".
    const row rows[] = {
        {"*.lmp", "DEMO.LMP", true},     {"*.lmp", "demo.lmp", true},     {"demo.lmp", "DeMo.LmP", true},
        {"*.lmp", "demo.lmpx", false},   {"*.lmp", "demo.lm", false},     {"*.lm?", "a.lmp", true},
        {"?.lmp", "a.lmp", true},        {"?.lmp", "ab.lmp", false},      {"?.lmp", ".lmp", false},
        {"*a*", "BAR", true},            {"*a*", "bxr", false},           {"d*o.lmp", "demo.lmp", true},
        {"a*b*c", "aXbYbc", true},       {"a*b*c", "aXbYbcd", false},     {"*", "x", true},
        {"**", "x", true},               {"*", "", false},                {"", "", false},
        // A final ".*" also matches a name without a dot.
        {"*.*", "a.b", true},            {"*.*", "noext", true},          {"a.*", "a", true},
        {"a.*", "ab", false},            {"*.*", "a.", true},
        // Names that begin with '.' match only a pattern that does.
        {"*.lmp", ".hidden.lmp", false}, {"*", ".x", false},              {"*.*", ".hidden", false},
        {"?hidden.lmp", ".hidden.lmp", false},                            {".*.lmp", ".hidden.lmp", true},
        {".hidden.lmp", ".HIDDEN.LMP", true},
    };
    for (const row& r : rows)
        EXPECT_EQ(name_matches(r.pattern, r.name), r.matches) << r.pattern << " / " << r.name;
}

TEST(pick_matches, a_plain_name_picks_its_exact_entry_before_the_case_variants)
{
    using names = std::vector<std::string>;
    // The entries are deliberately out of byte order, so the sorted results below must come from
    // pick_matches itself.
    const names folder = {"other.lmp", "demo1.lmp", "DEMO1.LMP", "Demo1.lmp", ".demo1.lmp", "demo1.lmpx"};
    struct row {
        const char* pattern;
        names picked;
    };
    const row rows[] = {
        {"demo1.lmp", {"demo1.lmp"}},
        {"DEMO1.LMP", {"DEMO1.LMP"}},
        // No entry of exactly this name: every case variant, in byte order.
        {"dEMO1.lmp", {"DEMO1.LMP", "Demo1.lmp", "demo1.lmp"}},
        // Wildcards ignore case always.
        {"demo1.lm?", {"DEMO1.LMP", "Demo1.lmp", "demo1.lmp"}},
        {"*.lmp", {"DEMO1.LMP", "Demo1.lmp", "demo1.lmp", "other.lmp"}},
        {"*", {"DEMO1.LMP", "Demo1.lmp", "demo1.lmp", "demo1.lmpx", "other.lmp"}},
        {".demo1.lmp", {".demo1.lmp"}},
        {"x.lmp", {}},
        {"demo1", {}},
    };
    for (const row& r : rows)
        EXPECT_EQ(pick_matches(r.pattern, folder), r.picked) << r.pattern;
    // With no exact entry, a single case variant is enough to be picked.
    EXPECT_EQ(pick_matches("demo1.lmp", {"DEMO1.LMP"}), names{"DEMO1.LMP"});
    EXPECT_EQ(pick_matches("*.lmp", {}), names{});
}

TEST(sort_by_bytes, orders_as_a_plain_sort_does)
{
    using names = std::vector<std::string>;
    // Names that share a long beginning, agree in their first eight bytes
    // after it, end early, or differ only in a byte above 127.
    const names groups[] = {
        {"demo0010.lmp", "demo0002.lmp", "demo0001.lmp", "demo0001.lmpx", "demo000.lmp"},
        {"same_start_b.lmp", "same_start_a.lmp", "same_start_aa.lmp", "same_start_a"},
        {"abcdefgh2.lmp", "abcdefgh10.lmp", "abcdefgh1.lmp", "abcdefgh.lmp", "abcdefg"},
        {"\xE9t\xE9.lmp", "ete.lmp", "Ete.lmp", "\x7F.lmp", "\xFF.lmp", "z.lmp"},
        {"b", "a", "", "ab", "ba"},
        {"one.lmp"},
        {},
    };
    for (const names& group : groups) {
        names sorted = group;
        sort_by_bytes(sorted);
        names expected = group;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected);
    }
    // Many names, in no order, as a folder lists them.
    names many;
    for (unsigned i = 0; i < 3000; i++)
        many.push_back("run" + std::to_string(i * 7919 % 3000) + (i % 3 ? ".lmp" : ".LMP"));
    names expected = many;
    std::sort(expected.begin(), expected.end());
    sort_by_bytes(many);
    EXPECT_EQ(many, expected);
}
