#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "batch.h"

namespace {

// A little work of uneven length, so that the threads finish out of order.
void busy(std::size_t i)
{
    // One index in seven sleeps, for 200 to 400 microseconds: 3 waits 350, 10 waits 200, 17 waits
    // 300.
    if (i % 7 == 3)
        std::this_thread::sleep_for(std::chrono::microseconds(200 + 50 * (i % 5)));
}

}  // namespace

TEST(in_order, takes_every_result_once_in_order_whatever_the_count)
{
    const std::size_t counts[] = {0, 1, batch_threshold - 1, batch_threshold, batch_run + 1, batch_window - 1,
                                  batch_window, batch_window + 1, 3 * batch_window + 5, 5000};
    for (const std::size_t count : counts) {
        SCOPED_TRACE(count);
        // One counter per index, starting at zero. Atomics cannot be moved, so the vector gets its
        // full size here.
        std::vector<std::atomic<int>> made(count);
        std::vector<std::string> taken;
        const std::thread::id caller = std::this_thread::get_id();
        bool taken_elsewhere = false;
        in_order<std::string>(
            count,
            [&](std::size_t i) {
                busy(i);
                made[i]++;
                return "item " + std::to_string(i);
            },
            [&](std::string&& s) {
                taken_elsewhere |= std::this_thread::get_id() != caller;
                taken.push_back(std::move(s));
            });
        // Fatal, because the loop below indexes taken up to count.
        ASSERT_EQ(taken.size(), count);
        for (std::size_t i = 0; i < count; i++) {
            EXPECT_EQ(taken[i], "item " + std::to_string(i));
            EXPECT_EQ(made[i], 1) << i;
        }
        EXPECT_FALSE(taken_elsewhere);
    }
}

// The work runs less than two windows ahead of what is taken, and it is shared
// among threads when the machine has more than one processor.
TEST(in_order, runs_at_most_a_window_ahead_and_shares_the_work)
{
    const std::size_t count = 20 * batch_window;
    std::atomic<std::size_t> taken{0};
    std::atomic<std::size_t> furthest{0};
    std::mutex lock;
    std::condition_variable others;
    std::set<std::thread::id> workers;
    in_order<std::size_t>(
        count,
        [&](std::size_t i) {
            busy(i);
            std::size_t ahead = i - taken.load();
            std::size_t seen = furthest.load();
            while (ahead > seen && !furthest.compare_exchange_weak(seen, ahead)) {
            }
            std::unique_lock<std::mutex> hold(lock);
            workers.insert(std::this_thread::get_id());
            // The first item waits for another thread to make one, however
            // slowly the helpers start (as under an emulator): sharing is
            // shown by the work going on without this thread.
            if (i == 0 && std::thread::hardware_concurrency() > 1)
                others.wait_for(hold, std::chrono::seconds(10), [&] { return workers.size() > 1; });
            others.notify_all();
            return i;
        },
        [&](std::size_t i) {
            EXPECT_EQ(i, taken.load());
            taken++;
        });
    EXPECT_EQ(taken, count);
    EXPECT_LT(furthest, 2 * batch_window);
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(workers.size(), 1u);
    }
    EXPECT_LE(workers.size(), 1u + batch_helpers);
}

namespace {

// A result that counts how many are alive, as one that holds a file open
// would hold a descriptor; a moved-from one holds nothing.
class counted {
public:
    counted(std::atomic<int>& alive, std::atomic<int>& most) : alive_(&alive), most_(&most)
    {
        const int now = ++alive;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    counted(counted&& other) noexcept : alive_(other.alive_), most_(other.most_) { other.alive_ = nullptr; }
    counted& operator=(counted&& other) noexcept
    {
        std::swap(alive_, other.alive_);
        std::swap(most_, other.most_);
        return *this;
    }
    ~counted()
    {
        if (alive_ != nullptr)
            --*alive_;
    }

private:
    std::atomic<int>* alive_;
    std::atomic<int>* most_;
};

}  // namespace

// However slow the taking, the results alive at once (made, waiting, or
// taken and not yet dropped) stay within the window, and every one is
// dropped in the end.
TEST(in_order, keeps_at_most_a_window_of_results_alive)
{
    std::atomic<int> alive{0};
    std::atomic<int> most{0};
    std::size_t taken = 0;
    in_order<counted>(
        4000, [&](std::size_t i) {
            busy(i);
            return counted(alive, most);
        },
        [&](counted&&) {
            if (++taken % 97 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
        });
    EXPECT_EQ(taken, 4000u);
    EXPECT_EQ(alive, 0);
    EXPECT_GT(most, 0);
    EXPECT_LE(static_cast<std::size_t>(most.load()), batch_window_here());
}

// What the work throws comes out in its place: every result before it is
// taken, none after it. What take throws ends the run as well.
TEST(in_order, a_failure_stops_the_run_in_its_place)
{
    for (const std::size_t bad : {std::size_t{5}, batch_window + 7}) {
        SCOPED_TRACE(bad);
        std::vector<std::size_t> taken;
        EXPECT_THROW(in_order<std::size_t>(
                         1000,
                         [&](std::size_t i) {
                             busy(i);
                             if (i == bad)
                                 throw std::runtime_error("bad item");
                             return i;
                         },
                         [&](std::size_t i) { taken.push_back(i); }),
                     std::runtime_error);
        ASSERT_EQ(taken.size(), bad);
        for (std::size_t i = 0; i < bad; i++)
            EXPECT_EQ(taken[i], i);
    }

    std::size_t calls = 0;
    EXPECT_THROW(in_order<int>(
                     1000, [](std::size_t i) { return static_cast<int>(i); },
                     [&](int i) {
                         calls++;
                         if (i == 40)
                             throw std::length_error("full");
                     }),
                 std::length_error);
    // Items 0 to 40 make 41 calls; the throwing call is counted because calls goes up first.
    EXPECT_EQ(calls, 41u);
}
