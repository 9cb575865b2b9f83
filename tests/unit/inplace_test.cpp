#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmdline.h"
#include "edit/files_opened.h"
#include "edit/inplace.h"

namespace {

// A demo of the 13-byte layout: version digit, recording player and
// present flags; the rest E1M1, skill 3.
demo demo_of(int digit, int viewer, std::vector<int> present)
{
    const std::string header = {
        static_cast<char>(100 + digit), 2, 1, 1, 0, 7, 0, 1, static_cast<char>(viewer),
        static_cast<char>(present[0]), static_cast<char>(present[1]),
        static_cast<char>(present[2]), static_cast<char>(present[3])};
    return decode_header(header, new_layout());
}

// The request as the command line gives it, for the file "d".
options request(std::vector<const char*> args)
{
    args.insert(args.begin(), "tavorin");
    args.push_back("d");
    const outcome<options> o = parse_command_line(static_cast<int>(args.size()), args.data());
    EXPECT_TRUE(o && o->what == job::edit);
    return o ? *o : options();
}

struct row {
    demo d;
    std::vector<const char*> args;
    std::string text;
    int version;  // the new byte 0, -1: unchanged
    int viewer;   // the new byte 8, -1: unchanged
    bool changed;
};

}  // namespace

TEST(ver_viewer, plans_the_bytes_and_the_text_of_the_edit_line)
{
    const demo coop = demo_of(9, 0, {1, 1, 0, 0});  // 1.9 by Green, Green and Indigo present
    const row rows[] = {
        {coop, {"-ver", "1.6"}, "1.9 \xAF 1.6 ", 106, -1, true},
        {coop, {"-viewer", "2"}, "Green \xAF Indigo ", -1, 1, true},
        {coop, {"-ver", "1.6", "-viewer", "2"}, "1.9 \xAF 1.6 \xB3 Green \xAF Indigo ", 106, 1, true},
        {coop, {"-viewer", "2", "-ver", "1.6"}, "1.9 \xAF 1.6 \xB3 Green \xAF Indigo ", 106, 1, true},
        {coop, {"-ver", "1.9", "-viewer", "1"}, "", -1, -1, false},
        {coop, {"-ver", "1.9"}, "", -1, -1, false},
        {coop, {"-viewer", "1"}, "", -1, -1, false},
        // the viewpoint is already the one asked for: the bar taken back
        {coop, {"-ver", "1.6", "-viewer", "1"}, "1.9 \xAF 1.6 \xB3 \b ", 106, -1, true},
        {coop, {"-viewer", "3"}, "Viewpoint not active - 3 ", -1, -1, false},
        {coop, {"-ver", "1.6", "-viewer", "3"}, "1.9 \xAF 1.6 \xB3 Viewpoint not active - 3 ", 106, -1, true},
        {coop, {"-viewer"}, "Green \xAF Indigo ", -1, 1, true},
        // the cycle: the next present player, wrapping from Red to Green
        {demo_of(9, 3, {1, 0, 1, 1}), {"-viewer"}, "Red \xAF Green ", -1, 0, true},
        {demo_of(9, 0, {1, 0, 1, 0}), {"-viewer"}, "Green \xAF Brown ", -1, 2, true},
        {demo_of(9, 2, {1, 0, 1, 0}), {"-viewer"}, "Brown \xAF Green ", -1, 0, true},
        {demo_of(9, 0, {1, 0, 0, 0}), {"-viewer"}, "", -1, -1, false},
        {demo_of(5, 1, {0, 1, 0, 1}), {"-viewer", "4"}, "Indigo \xAF Red ", -1, 3, true},
        {demo_of(5, 1, {0, 1, 0, 1}), {"-ver", "1.9", "-viewer"}, "1.5 \xAF 1.9 \xB3 Indigo \xAF Red ", 109, 3, true},
        // a fraction never equals the digit: the byte is written again
        {demo_of(4, 0, {1, 0, 0, 0}), {"-ver", "1.45"}, "1.4 \xAF 1.4 ", 104, -1, true},
        {demo_of(4, 0, {1, 0, 0, 0}), {"-ver", "1.4"}, "", -1, -1, false},
        {demo_of(4, 0, {1, 0, 0, 0}), {"-ver", "1.99"}, "1.4 \xAF 1.9 ", 109, -1, true},
    };
    for (const row& r : rows) {
        std::string trace;
        for (const char* a : r.args)
            trace += std::string(" ") + a;
        SCOPED_TRACE(trace + " on version 1." + std::to_string(r.d.header[0] - 100) + ", player " +
                     std::to_string(r.d.header[8]));
        const edit_plan plan = ver_viewer(r.d, request(r.args));
        EXPECT_EQ(plan.text, r.text);
        EXPECT_EQ(plan.changed, r.changed);
        std::string expected = r.d.header;
        if (r.version >= 0)
            expected[0] = static_cast<char>(r.version);
        if (r.viewer >= 0)
            expected[8] = static_cast<char>(r.viewer);
        EXPECT_EQ(plan.bytes, expected);
        // One write covers the bytes that change: from byte 0, or 8, or both.
        if (r.changed) {
            EXPECT_EQ(plan.first, r.version >= 0 ? 0 : 8);
            EXPECT_EQ(plan.last, r.viewer >= 0 ? 8 : 0);
        } else {
            EXPECT_GT(plan.first, plan.last);
        }
    }
}

// Whatever order the plans of the matches open their files in, the thread
// taking them in turn finds, for each match, the first match that leads to
// the same file: itself when none before it does. A plan told that an
// earlier match has the file never counts as first.
TEST(files_opened, the_first_match_of_a_file_whatever_order_the_plans_ran_in)
{
    const file_id a{1, 10}, b{1, 11}, c{2, 10}, unknown{};
    const std::vector<file_id> ids = {a, b, a, unknown, a, c, b};
    std::vector<std::size_t> order(ids.size());
    for (std::size_t i = 0; i < order.size(); i++)
        order[i] = i;
    int orders = 0;
    do {
        files_opened files(ids.size());
        std::vector<opened_as> seen(ids.size());
        for (const std::size_t i : order)
            seen[i] = files.open(ids[i], i);
        for (std::size_t i = 0; i < ids.size(); i++) {
            std::size_t expected = i;
            for (std::size_t j = 0; j < i; j++) {
                if (ids[i].known() && ids[j] == ids[i]) {
                    expected = j;
                    break;
                }
            }
            const std::size_t first =
                seen[i] != opened_as::first || files.shared_later(i) ? files.first_of(ids[i]) : i;
            ASSERT_EQ(first, expected) << "match " << i << " in order " << orders;
            if (seen[i] == opened_as::earlier) {
                EXPECT_LT(first, i);
            }
        }
        orders++;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 5040);
}
