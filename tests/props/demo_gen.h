// Random demos for the property tests: both header layouts, one to four
// players, 4- or 6-byte player inputs, partial last tics and tic bytes of
// 128 anywhere but where an input starts, where one would end the tics
// (the end-marker tests have their own demos). The same seed gives the same demos on every platform.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace props {

// mt19937's numbers are fixed by the language; the standard distributions
// are not, so the picks below are made from the raw numbers.
class random_source {
public:
    explicit random_source(std::uint32_t seed) : engine(seed) {}
    int below(int n) { return static_cast<int>(engine() % static_cast<std::uint32_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool one_in(int n) { return below(n) == 0; }

private:
    std::mt19937 engine;
};

struct demo {
    int header_size = 13;
    int tic_size = 4;     // bytes per player: 4, or 6 for Heretic
    int players = 1;      // present players
    std::string header;
    std::string tics;     // the whole tics, then the bytes of a partial tic

    int tic_bytes() const { return tic_size * players; }
    int whole() const { return static_cast<int>(tics.size()) / tic_bytes(); }
    int partial() const { return static_cast<int>(tics.size()) % tic_bytes(); }
    // Bytes that would complete the partial tic; 0 when there is none.
    int missing() const { return partial() == 0 ? 0 : tic_bytes() - partial(); }
    // Tics first to last, numbered from 1, whole tics only.
    std::string tic_range(int first, int last) const;
    // The bytes of the partial tic (empty when the tics are whole).
    std::string partial_bytes() const;
    std::string file() const;   // header, tics, end marker
    // A line that tells the demo apart, for failure messages.
    std::string describe() const;
};

struct demo_shape {
    bool old_layout = true;   // may have the 7-byte header
    bool partial = true;      // may end in a partial tic
    int max_tics = 40;
};

demo random_demo(random_source& random, const demo_shape& shape = {});

// The seed of every property: fixed, so that a failure repeats, unless
// TAVORIN_PROPS_SEED names another one.
std::uint32_t seed();
// How many demos a property tries: the default, or TAVORIN_PROPS_CASES.
int cases(int default_count);

}  // namespace props
