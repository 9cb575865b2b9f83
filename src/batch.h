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
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "failure.h"
#include "host/host.h"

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

// Hand a result to take; false when take says to stop. A take that
// returns nothing never stops.
template <class Take, class Result>
bool hand_on(Take& take, Result&& result)
{
    if constexpr (std::is_same_v<std::invoke_result_t<Take&, Result&&>, bool>) {
        return take(std::forward<Result>(result));
    } else {
        take(std::forward<Result>(result));
        return true;
    }
}

// The run of in_order over many items: the ring of results, the lock
// that guards it, and the helper threads.
template <class Result, class Make>
class ordered_run {
public:
    ordered_run(std::size_t count, Make& make) : count_(count), make_(make), ring_(batch_window) {}
    ordered_run(const ordered_run&) = delete;
    ordered_run& operator=(const ordered_run&) = delete;

    // Make every item with the helpers, and take each result in order on
    // this thread.
    template <class Take>
    void run(Take& take)
    {
        start_helpers();
        try {
            take_all(take);
        } catch (...) {
            finish();
            throw;
        }
        finish();
    }

private:
    struct slot {
        std::optional<Result> result;
        std::exception_ptr failure;
        bool ready = false;
    };
    using span = std::pair<std::size_t, std::size_t>;

    // Claim the next run of items within the window, under the lock; an
    // empty run when there is none to claim now.
    span claim()
    {
        const std::size_t first = claimed_;
        if (stopping_ || first == count_ || first + batch_run > handed_ + batch_window)
            return {first, first};
        claimed_ = std::min(count_, first + batch_run);
        return {first, claimed_};
    }

    // Make a run of items without the lock, then put them in their slots.
    void make_run(std::unique_lock<std::mutex>& locked, span items)
    {
        locked.unlock();
        slot made[batch_run];
        for (std::size_t i = items.first; i < items.second; i++) {
            slot& done = made[i - items.first];
            try {
                done.result.emplace(make_(i));
            } catch (...) {
                done.failure = std::current_exception();
            }
            done.ready = true;
        }
        locked.lock();
        for (std::size_t i = items.first; i < items.second; i++)
            ring_[i % batch_window] = std::move(made[i - items.first]);
        changed_.notify_all();
    }

    // Make a run, or wait for room to claim one.
    void make_or_wait(std::unique_lock<std::mutex>& locked)
    {
        const span items = claim();
        if (items.first == items.second)
            changed_.wait(locked);
        else
            make_run(locked, items);
    }

    void help()
    {
        std::unique_lock<std::mutex> locked(lock_);
        while (!stopping_ && claimed_ < count_)
            make_or_wait(locked);
    }

    void start_helpers()
    {
        const unsigned wanted = std::min(batch_helpers, std::max(1u, std::thread::hardware_concurrency()) - 1);
        helpers_.reserve(wanted);
        // The helpers never take the signals that end the program: those
        // come to this thread, which may hold them off.
        const host_signal_hold held;
        for (unsigned k = 0; k < wanted; k++) {
            try {
                helpers_.emplace_back([this] { help(); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: fewer hands do the work
            }
        }
    }

    void finish()
    {
        {
            std::lock_guard<std::mutex> locked(lock_);
            stopping_ = true;
            changed_.notify_all();
        }
        for (std::thread& t : helpers_)
            t.join();
    }

    // Take the results in turn, and make items here while the next result
    // is not ready.
    template <class Take>
    void take_all(Take& take)
    {
        std::vector<slot> ready;
        ready.reserve(batch_window);
        std::unique_lock<std::mutex> locked(lock_);
        while (handed_ < count_) {
            for (std::size_t i = handed_; i < claimed_ && ring_[i % batch_window].ready; i++)
                ready.push_back(std::move(ring_[i % batch_window]));
            if (ready.empty()) {
                make_or_wait(locked);
                continue;
            }
            for (std::size_t i = handed_; i < handed_ + ready.size(); i++)
                ring_[i % batch_window] = slot();
            handed_ += ready.size();
            changed_.notify_all();
            locked.unlock();
            for (slot& done : ready) {
                if (done.failure)
                    std::rethrow_exception(done.failure);
                if (!hand_on(take, std::move(*done.result)))
                    return;
            }
            ready.clear();
            locked.lock();
        }
    }

    const std::size_t count_;
    Make& make_;
    std::vector<slot> ring_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::size_t claimed_ = 0;  // the items below are being made or made
    std::size_t handed_ = 0;   // the items below are out of the ring: taken, or about to be
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

// Call make(i) for every i below count and take(result of i) in order of i,
// take always on the calling thread, until take returns false, if it returns
// anything. make runs on the calling thread and on up to batch_helpers
// threads, so it must touch only what item i owns; after a stop, items
// already made are dropped. Something thrown by make is thrown here, in
// its place in the order.
template <class Result, class Make, class Take>
void in_order(std::size_t count, Make make, Take take)
{
    if (count < batch_threshold) {
        for (std::size_t i = 0; i < count; i++) {
            if (!hand_on(take, make(i)))
                return;
        }
        return;
    }
    ordered_run<Result, Make> items(count, make);
    items.run(take);
}

// The files a pattern matches; nothing matched fails with "File not
// found" and the given exit code.
inline outcome<found_files> find_matches(const std::string& pattern, exit_code none_matched)
{
    found_files found = host_find_files(pattern);
    if (found.names.empty())
        return refusal(none_matched, "File not found - \"" + pattern + "\"\n");
    return found;
}

// One match: its place in the order, the path it is opened by and the
// name it was found by.
struct match {
    std::size_t index;
    std::string path;
    const std::string& name;
};

// The jobs over every demo that a pattern matches: make(match) for each
// match, take(result) in the order of the names until it returns false.
template <class Result, class Make, class Take>
void for_each_match(const found_files& found, Make make, Take take)
{
    in_order<Result>(
        found.names.size(), [&](std::size_t i) { return make(match{i, found.dir + found.names[i], found.names[i]}); },
        take);
}
