// Work on many files at once, results in order: the jobs over every
// matching demo spend their time waiting on the system, once per file, so
// a few threads share the files while this thread hands the results on in
// the order of the names.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Below this many items the threads cost more than they save.
constexpr std::size_t batch_threshold = 32;
// The most threads that help; more only wait on each other in the kernel.
constexpr unsigned batch_helpers = 3;
// The items a thread claims at a time, and how far the threads may run
// ahead of the results handed on: items made but not yet taken are always
// fewer than two windows. That bounds the memory kept, and the work done
// but not yet shown when the run is cut short.
constexpr std::size_t batch_run = 16;
constexpr std::size_t batch_window = 16 * batch_run;

// Call make(i) for every i below count and take(result of i) in order of i,
// take always on the calling thread. make runs on the calling thread and on
// up to batch_helpers threads, so it must touch only what item i owns.
// Something thrown by make is thrown here, in its place in the order.
template <class Result, class Make, class Take>
void in_order(std::size_t count, Make make, Take take)
{
    if (count < batch_threshold) {
        for (std::size_t i = 0; i < count; i++)
            take(make(i));
        return;
    }

    struct slot {
        std::optional<Result> result;
        std::exception_ptr failure;
        bool ready = false;
    };
    std::vector<slot> ring(batch_window);
    std::mutex lock;
    std::condition_variable changed;
    std::size_t claimed = 0;  // the items below are being made or made
    std::size_t handed = 0;   // the items below are out of the ring: taken, or about to be
    bool stopping = false;

    // Claim the next run of items within the window, under the lock; an
    // empty run when there is none to claim now.
    auto claim = [&]() -> std::pair<std::size_t, std::size_t> {
        const std::size_t first = claimed;
        if (stopping || first == count || first + batch_run > handed + batch_window)
            return {first, first};
        claimed = std::min(count, first + batch_run);
        return {first, claimed};
    };
    // Make a run of items, without the lock, then put them in their slots.
    auto make_run = [&](std::unique_lock<std::mutex>& locked, std::pair<std::size_t, std::size_t> run) {
        locked.unlock();
        slot made[batch_run];
        for (std::size_t i = run.first; i < run.second; i++) {
            slot& done = made[i - run.first];
            try {
                done.result.emplace(make(i));
            } catch (...) {
                done.failure = std::current_exception();
            }
            done.ready = true;
        }
        locked.lock();
        for (std::size_t i = run.first; i < run.second; i++)
            ring[i % batch_window] = std::move(made[i - run.first]);
        changed.notify_all();
    };
    auto help = [&]() {
        std::unique_lock<std::mutex> locked(lock);
        while (!stopping && claimed < count) {
            const auto run = claim();
            if (run.first == run.second)
                changed.wait(locked);
            else
                make_run(locked, run);
        }
    };

    std::vector<std::thread> helpers;
    const unsigned wanted = std::min(batch_helpers, std::max(1u, std::thread::hardware_concurrency()) - 1);
    helpers.reserve(wanted);
    for (unsigned k = 0; k < wanted; k++) {
        try {
            helpers.emplace_back(help);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: fewer hands do the work
        }
    }
    auto finish = [&]() {
        {
            std::lock_guard<std::mutex> locked(lock);
            stopping = true;
            changed.notify_all();
        }
        for (std::thread& t : helpers)
            t.join();
    };

    try {
        // This thread takes the results in turn, and makes items itself
        // while the next result is not ready.
        std::vector<slot> ready;
        ready.reserve(batch_window);
        std::unique_lock<std::mutex> locked(lock);
        while (handed < count) {
            for (std::size_t i = handed; i < claimed && ring[i % batch_window].ready; i++)
                ready.push_back(std::move(ring[i % batch_window]));
            if (ready.empty()) {
                const auto run = claim();
                if (run.first == run.second)
                    changed.wait(locked);
                else
                    make_run(locked, run);
                continue;
            }
            for (std::size_t i = handed; i < handed + ready.size(); i++)
                ring[i % batch_window] = slot();
            handed += ready.size();
            changed.notify_all();
            locked.unlock();
            for (slot& done : ready) {
                if (done.failure)
                    std::rethrow_exception(done.failure);
                take(std::move(*done.result));
            }
            ready.clear();
            locked.lock();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
