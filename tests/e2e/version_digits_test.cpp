// End-to-end tests of the version digit at its edges: of two texts a hair
// apart on either side of where (v - 1) x 10 reaches the next digit, with v
// and each step in 80-bit extended precision, each gives the digit the
// x86-64 build gives, on whatever machine the program runs.
#include "harness.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {

class version_digits : public temp_dir_test {};

struct edge {
    const char* text;
    int digit;  // 4 to 9 taken, else refused
};

const edge edges[] = {
    {"1.3999999999999999778", 3},   {"1.39999999999999997787", 4}, {"1.4999999999999999556", 4},
    {"1.49999999999999995566", 5},  {"1.5999999999999999555", 5},  {"1.59999999999999995552", 6},
    {"1.6999999999999999555", 6},   {"1.69999999999999995554", 7}, {"1.7999999999999999555", 7},
    {"1.79999999999999995557", 8},  {"1.8999999999999999111", 8},  {"1.89999999999999991113", 9},
    {"1.9999999999999999111", 9},   {"1.99999999999999991121", 10},
};

bool taken(const edge& e)
{
    return e.digit >= 4 && e.digit <= 9;
}

}  // namespace

TEST_F(version_digits, the_edit_writes_the_digit_of_each_edge_or_refuses_it)
{
    header13 h;
    h.version = 104;
    const std::string original = demo(h, 12);
    for (const edge& e : edges) {
        SCOPED_TRACE(e.text);
        write_file(path("demo.lmp"), original);
        const run_result r = tavorin({"-ver", e.text, "demo.lmp"});
        std::string want = original;
        if (taken(e)) {
            EXPECT_EQ(r.code, 0) << ran(r);
            want[0] = static_cast<char>(100 + e.digit);
        } else {
            EXPECT_EQ(r.code, 1) << ran(r);
            EXPECT_EQ(r.out, "Invalid LMP version - \"" + std::string(e.text) + "\"\n");
        }
        EXPECT_TRUE(same_bytes(read_file(path("demo.lmp")), want));
    }
}

TEST_F(version_digits, the_conversion_takes_the_digit_of_each_edge_or_refuses_it)
{
    const header7 h;
    write_file(path("old.lmp"), demo(h, 12));
    for (const edge& e : edges) {
        SCOPED_TRACE(e.text);
        std::remove(path("new.lmp").c_str());
        const run_result r = tavorin({"-convert", "old", "new", e.text});
        if (taken(e)) {
            EXPECT_EQ(r.code, 0) << ran(r);
            EXPECT_TRUE(same_bytes(read_file(path("new.lmp")).substr(0, 13), bytes_of(converted(h, 100 + e.digit))));
        } else {
            EXPECT_EQ(r.code, 1) << ran(r);
            EXPECT_EQ(r.out, "Invalid target version - \"" + std::string(e.text) + "\"\n");
            EXPECT_FALSE(file_exists(path("new.lmp")));
        }
    }
}
