#include "platform/threads.h"

#include "support/isolation.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::HelperThreads;
using platform::parallelFor;

// Every item runs exactly once, whatever the thread count and slice.
TEST(ThreadsTest, ParallelForRunsEveryItemOnce) {
    struct Case {
        std::size_t count;
        unsigned threads;
        std::size_t slice;
    };
    for (Case c : {Case{0, 4, 64}, Case{1, 4, 64}, Case{1000, 1, 64}, Case{1000, 4, 1}, Case{5000, 8, 64}}) {
        std::vector<std::atomic<int>> seen(c.count);
        EXPECT_TRUE(parallelFor(
            c.count, c.threads, [&](std::size_t i) { seen[i].fetch_add(1); }, {}, c.slice));
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(seen[i].load(), 1) << c.count << " items on " << c.threads << " threads: item " << i;
    }
}

// A throwing step stops the rest and its exception reaches the caller; a false
// from between stops handing out items.
TEST(ThreadsTest, ParallelForStopsOnAnExceptionOrWhenAsked) {
    std::atomic<std::size_t> ran{0};
    std::atomic<bool> thrown{false};
    // Later items wait for the throw, so a thread held up between taking item
    // 100 and running it cannot let the others finish everything first.
    auto throwing = [&](std::size_t i) {
        ran.fetch_add(1);
        if (i == 100) {
            thrown = true;
            throw std::runtime_error("item 100");
        }
        while (i > 100 && !thrown.load())
            std::this_thread::yield();
        if (i > 100) std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    EXPECT_THROW(parallelFor(100000, 4, throwing, {}, 1), std::runtime_error);
    EXPECT_LT(ran.load(), 100000u);

    ran = 0;
    EXPECT_FALSE(parallelFor(
        100000, 1, [&](std::size_t) { ran.fetch_add(1); }, [](std::size_t done) { return done < 640; }));
    EXPECT_EQ(ran.load(), 640u);
}

// A helper's exception comes out of join(); helpers left without join() are
// woken and joined, so a helper waiting for a stop ends.
TEST(ThreadsTest, HelpersRethrowAndEndWhenLeft) {
    HelperThreads failing;
    EXPECT_EQ(failing.start(2,
                            [](unsigned k) {
                                if (k == 2) throw std::runtime_error("helper 2");
                            }),
              2u);
    EXPECT_THROW(failing.join(), std::runtime_error);

    std::atomic<bool> stop{false};
    std::atomic<int> ended{0};
    {
        HelperThreads waiting([&] { stop = true; });
        waiting.start(3, [&](unsigned) {
            while (!stop.load())
                std::this_thread::yield();
            ended.fetch_add(1);
        });
    }
    EXPECT_EQ(ended.load(), 3);
}

// Where the system refuses another thread, the caller does all the work.
TEST(ThreadsTest, WithoutThreadsTheCallerDoesTheWork) {
    orvtest::Isolation how;
    how.asUser = true;
    ORV_RUN_ISOLATED(how, nullptr, [] {
        rlimit none{};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) return 2;
        HelperThreads refused;
        if (refused.start(3, [](unsigned) {}) != 0) return 3;
        std::vector<int> seen(1000, 0); // plain ints: only one thread may touch them
        if (!parallelFor(seen.size(), 4, [&](std::size_t i) { ++seen[i]; })) return 4;
        for (int n : seen)
            if (n != 1) return 5;
        return 0;
    });
}

} // namespace
