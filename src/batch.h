// Work on many files at once, results in order: the jobs over every
// matching demo spend their time waiting on the system, once per file, so
// a few threads share the files while this thread hands the results on in
// the order of the names.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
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
// The items a thread claims at a time, at most, and the most results
// alive at once: made or being made, taken or waiting to be, and not yet
// dropped. That bounds the memory kept, the files held open, and the work
// done but not yet shown when the run is cut short.
constexpr std::size_t batch_run = 16;
constexpr std::size_t batch_window = 16 * batch_run;

// The results alive at once here: a result may hold a file open, so they
// stay well under the files this process may have open (half of what is
// left after a few for the program itself), and at most batch_window.
inline std::size_t batch_window_here()
{
    constexpr std::size_t kept_back = 16;
    const std::size_t limit = host_open_file_limit();
    const std::size_t room = limit > kept_back ? (limit - kept_back) / 2 : 0;
    return std::max<std::size_t>(2, std::min(batch_window, room));
}

// Bring a result made on another core into this one's cache, while the
// one before it is taken: what a result holds by address, the whole of it.
template <class Result>
void bring_near(const Result&)
{
}

template <class T>
void bring_near(const std::unique_ptr<T>& result)
{
#if defined(__GNUC__)
    const char* bytes = reinterpret_cast<const char*>(result.get());
    for (std::size_t at = 0; result && at < sizeof(T); at += 64)
        __builtin_prefetch(bytes + at);
#endif
}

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
// that guards it, and the helper threads. The helpers make the items and
// also drop the results taken (closing what they hold), so the thread
// that takes them does little else while there is work ahead. Threads
// are woken only when one waits, and helpers only for a run's worth of
// work: a wake-up costs more than the work of several items.
template <class Result, class Make>
class ordered_run {
public:
    ordered_run(std::size_t count, Make& make, std::size_t window)
        : count_(count), make_(make), window_(window), run_(std::max<std::size_t>(1, std::min(batch_run, window / 8))),
          ring_(window)
    {
        spent_.reserve(window);
    }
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
        if (stopping_ || first == count_ || first + run_ > dropped_ + window_)
            return {first, first};
        claimed_ = std::min(count_, first + run_);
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
            ring_[i % window_] = std::move(made[i - items.first]);
        if (taker_waits_)
            taker_.notify_one();
    }

    // A waiting helper is woken for this much room or more in the window.
    std::size_t wake_at() const { return std::max(run_, window_ / 2); }

    // Drop the results taken, without the lock.
    void drop_spent(std::unique_lock<std::mutex>& locked)
    {
        std::vector<Result> spent;
        spent.swap(spent_);
        spent_.reserve(window_);
        locked.unlock();
        const std::size_t n = spent.size();
        spent.clear();
        locked.lock();
        dropped_ += n;
        if (taker_waits_)
            taker_.notify_one();
        if (helpers_waiting_ > 0 && claimed_ < count_ && claimed_ + wake_at() <= dropped_ + window_)
            helpers_cv_.notify_one();
    }

    // Drop what was taken, or make a run; false when there is neither.
    bool work(std::unique_lock<std::mutex>& locked)
    {
        if (!spent_.empty() && (spent_.size() >= run_ || claimed_ == count_ || claimed_ + run_ > dropped_ + window_)) {
            drop_spent(locked);
            return true;
        }
        const span items = claim();
        if (items.first == items.second)
            return false;
        make_run(locked, items);
        return true;
    }

    void help()
    {
        std::unique_lock<std::mutex> locked(lock_);
        while (!stopping_) {
            if (!work(locked)) {
                helpers_waiting_++;
                helpers_cv_.wait(locked);
                helpers_waiting_--;
            }
        }
    }

    void start_helpers()
    {
        const unsigned wanted = std::min(batch_helpers, std::max(1u, std::thread::hardware_concurrency()) - 1);
        if (wanted == 0)
            return;
        helpers_.reserve(wanted);
        // Room for every file the results may hold, made while this is the
        // only thread, which costs least.
        host_make_room_for_files(window_ + 2 * batch_helpers + 8);
        // The helpers never take the signals that end the program: those
        // come to the thread that started it, which may hold them off.
        const host_thread_start quiet;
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
            helpers_cv_.notify_all();
        }
        for (std::thread& t : helpers_)
            t.join();
    }

    // Take the results in turn, a run of them at a time, and hand back
    // each run taken to be dropped. While the next is not ready, this
    // thread drops what was taken or makes a run itself, or waits.
    template <class Take>
    void take_all(Take& take)
    {
        std::vector<slot> ready;
        ready.reserve(run_);
        std::vector<Result> spent;
        spent.reserve(run_);
        std::unique_lock<std::mutex> locked(lock_);
        while (handed_ < count_) {
            for (std::size_t i = handed_; i < claimed_ && ready.size() < run_ && ring_[i % window_].ready; i++)
                ready.push_back(std::move(ring_[i % window_]));
            if (ready.empty()) {
                // Nothing to take: this thread works too, or waits.
                if (!work(locked)) {
                    if (helpers_waiting_ > 0)
                        helpers_cv_.notify_all();
                    taker_waits_ = true;
                    taker_.wait(locked);
                    taker_waits_ = false;
                }
                continue;
            }
            for (std::size_t i = handed_; i < handed_ + ready.size(); i++)
                ring_[i % window_] = slot();
            handed_ += ready.size();
            locked.unlock();
            for (std::size_t k = 0; k < ready.size(); k++) {
                slot& done = ready[k];
                if (done.failure)
                    std::rethrow_exception(done.failure);
                if (k + 1 < ready.size() && ready[k + 1].result)
                    bring_near(*ready[k + 1].result);
                const bool go_on = hand_on(take, std::move(*done.result));
                spent.push_back(std::move(*done.result));
                done.result.reset();
                if (!go_on)
                    return;
            }
            ready.clear();
            locked.lock();
            for (Result& r : spent)
                spent_.push_back(std::move(r));
            spent.clear();
            if (helpers_waiting_ > 0 && spent_.size() >= wake_at())
                helpers_cv_.notify_one();
        }
    }

    const std::size_t count_;
    Make& make_;
    const std::size_t window_;
    const std::size_t run_;
    std::vector<slot> ring_;
    std::vector<Result> spent_;  // taken, for a helper to drop
    std::mutex lock_;
    std::condition_variable helpers_cv_;  // a helper waits for work
    std::condition_variable taker_;       // the taking thread waits for a result
    std::size_t helpers_waiting_ = 0;
    bool taker_waits_ = false;
    std::size_t claimed_ = 0;  // the items below are being made or made
    std::size_t handed_ = 0;   // the items below are out of the ring: taken, or about to be
    std::size_t dropped_ = 0;  // the results of this many items are gone
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

// Call make(i) for every i below count and take(result of i) in order of i,
// take always on the calling thread, until take returns false, if it returns
// anything. make runs on the calling thread and on up to batch_helpers
// threads, so it must touch only what item i owns; a result is dropped after
// take on any of them. After a stop, items already made are dropped.
// Something thrown by make is thrown here, in its place in the order. No
// more than batch_window_here() results are alive at once.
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
    ordered_run<Result, Make> items(count, make, batch_window_here());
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
