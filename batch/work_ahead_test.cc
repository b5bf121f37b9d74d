#include "batch/work_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/watchdog.h"

namespace quillmark::batch {
namespace {

using namespace std::chrono_literals;

struct Shape {
  int threads;
  size_t window;
  int runners;
};
constexpr Shape kShapes[] = {{1, 1, 1}, {1, 4, 1}, {3, 1, 3}, {3, 4, 1}, {8, 32, 2}, {8, 32, 8}};

std::string describe(const Shape& shape) {
  return "threads " + std::to_string(shape.threads) + ", window " + std::to_string(shape.window) +
         ", runners " + std::to_string(shape.runners);
}

// The run's side of the bargain, as the batch run keeps it: items in order, each waited for,
// used and released; the pool's jobs must never reach a window's length beyond the oldest
// item the run still holds, and every job must run exactly once.
TEST(WorkAheadTest, EveryItemRunsOnceWithinTheWindowAndTheRunSeesItsResult) {
  for (const Shape shape : kShapes) {
    SCOPED_TRACE(describe(shape));
    testing::Watchdog watchdog(20s, "a list of 300 items");
    constexpr size_t kCount = 300;
    WorkAhead pool(shape.threads, shape.window, shape.runners);
    std::vector<size_t> slots(pool.Window());
    std::atomic<size_t> released{0};
    std::atomic<size_t> beyond{0};  // the furthest a job started beyond the window
    std::mutex mutex;
    std::multiset<size_t> ran;
    pool.Start(
        kCount,
        [&](size_t item) {
          const size_t limit = released.load() + pool.Window();
          if (item >= limit) beyond = std::max(beyond.load(), item - limit + 1);
          slots[item % slots.size()] = item * 7 + 1;
          std::lock_guard<std::mutex> lock(mutex);
          ran.insert(item);
        },
        nullptr);
    for (size_t item = 0; item < kCount; ++item) {
      if (item % 50 == 0) std::this_thread::sleep_for(2ms);  // let the pool fill the window
      pool.Wait(WorkAhead::Step::First, item);
      ASSERT_EQ(slots[item % slots.size()], item * 7 + 1);
      released = item + 1;  // before the pool may reuse the slot
      pool.Release(item);
    }
    pool.Abandon();
    EXPECT_EQ(beyond.load(), 0u);
    std::multiset<size_t> expected;
    for (size_t item = 0; item < kCount; ++item) expected.insert(item);
    EXPECT_EQ(ran, expected);
  }
}

// Second jobs run only for items the run has permitted, each after the item's first job, and
// what the run wrote before permitting is what they see. The run takes the finished ones in
// groups, as the batch run does.
TEST(WorkAheadTest, LaterJobsRunOnlyOncePermittedAndSeeWhatTheRunWrote) {
  for (const Shape shape : kShapes) {
    SCOPED_TRACE(describe(shape));
    testing::Watchdog watchdog(20s, "a list of 200 items in two steps");
    constexpr size_t kCount = 200;
    constexpr size_t kGroup = 5;
    WorkAhead pool(shape.threads, shape.window, shape.runners);
    struct Slot {
      int first = 0, byRun = 0, second = 0;
    };
    std::vector<Slot> slots(pool.Window());
    std::atomic<size_t> permitted{0};
    std::atomic<int> early{0};
    pool.Start(
        kCount,
        [&](size_t item) {
          Slot& slot = slots[item % slots.size()];
          slot = Slot{};
          slot.first = static_cast<int>(item);
        },
        [&](size_t item) {
          Slot& slot = slots[item % slots.size()];
          if (item >= permitted.load()) ++early;
          slot.second = slot.first + slot.byRun;
        });
    size_t delivered = 0, recorded = 0;
    const auto deliver = [&] {
      const Slot& slot = slots[delivered % slots.size()];
      EXPECT_EQ(slot.second, static_cast<int>(delivered) + 1000);
      pool.Release(delivered++);
    };
    // Writes down what second jobs are over from `recorded` on.
    const auto record = [&](size_t until) {
      const size_t end = pool.Finished(WorkAhead::Step::Second, recorded, until);
      for (; recorded < end; ++recorded) {
        const Slot& slot = slots[recorded % slots.size()];
        EXPECT_EQ(slot.second, static_cast<int>(recorded) + 1000);
      }
    };
    const auto deliverOldest = [&] {
      if (delivered == recorded) {
        pool.Wait(WorkAhead::Step::Second, delivered);
        record(delivered + 1);
      }
      deliver();
    };
    for (size_t item = 0; item < kCount; ++item) {
      while (item >= delivered + pool.Window()) deliverOldest();
      pool.Wait(WorkAhead::Step::First, item);
      slots[item % slots.size()].byRun = 1000;
      permitted = item + 1;
      pool.Permit(WorkAhead::Step::Second, item);
      if (item % kGroup == kGroup - 1) record(item + 1);
      while (delivered < recorded) deliver();
    }
    while (delivered < kCount) deliverOldest();
    EXPECT_EQ(early.load(), 0);
  }
}

// Without a second job, the second step of an item is over as soon as it is permitted.
TEST(WorkAheadTest, AnEmptySecondStepIsOverOncePermitted) {
  testing::Watchdog watchdog(20s, "an empty second step");
  constexpr size_t kCount = 40;
  WorkAhead pool(2, 8, 2);
  pool.Start(kCount, [](size_t) {}, nullptr);
  for (size_t item = 0; item < kCount; ++item) {
    pool.Wait(WorkAhead::Step::First, item);
    EXPECT_FALSE(pool.Finished(WorkAhead::Step::Second, item));
    pool.Permit(WorkAhead::Step::Second, item);
    EXPECT_TRUE(pool.Finished(WorkAhead::Step::Second, item));
    pool.Wait(WorkAhead::Step::Second, item);
    pool.Release(item);
  }
}

// Beyond the runners, threads are started while most recent jobs are slow (they wait for slow
// storage), and not for a slow job now and then among quick ones (a thread that lost its core
// for a while on a busy machine). One runner of four threads takes 64 items; the jobs of the
// items marked slow sleep a millisecond, the others return at once.
TEST(WorkAheadTest, ThreadsBeyondTheRunnersTakeJobsOnlyWhileMostJobsAreSlow) {
  struct Case {
    const char* name;
    bool (*slow)(size_t item);
    int mostAtOnce;
  };
  const Case cases[] = {
      {"every job slow", [](size_t) { return true; }, 4},
      {"three jobs in four slow", [](size_t item) { return item % 4 != 3; }, 4},
      {"one job in four slow", [](size_t item) { return item % 4 == 0; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::Watchdog watchdog(20s, c.name);
    constexpr size_t kCount = 64;
    WorkAhead pool(4, 16, 1);
    std::mutex mutex;
    int running = 0, most = 0;
    pool.Start(
        kCount,
        [&](size_t item) {
          {
            std::lock_guard<std::mutex> lock(mutex);
            most = std::max(most, ++running);
          }
          if (c.slow(item)) std::this_thread::sleep_for(1ms);
          std::lock_guard<std::mutex> lock(mutex);
          --running;
        },
        nullptr);
    for (size_t item = 0; item < kCount; ++item) {
      pool.Wait(WorkAhead::Step::First, item);
      pool.Release(item);
    }
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(most, c.mostAtOnce);
  }
}

// A list that starts empty and grows while the pool works, as a walk hands over what it finds:
// no job begins for an item before the list has grown to hold it, and every item runs once.
// The run takes items only now and then, and waits only when the window is full.
TEST(WorkAheadTest, AListThatGrowsWhileThePoolWorksRunsEachItemOnceAndNoneBeforeItIsThere) {
  for (const Shape shape : kShapes) {
    SCOPED_TRACE(describe(shape));
    testing::Watchdog watchdog(20s, "a list growing to 300 items");
    constexpr size_t kCount = 300;
    WorkAhead pool(shape.threads, shape.window, shape.runners);
    std::vector<size_t> slots(pool.Window());
    std::atomic<size_t> count{0};
    std::atomic<size_t> early{0};  // jobs that began for an item the list did not hold yet
    std::mutex mutex;
    std::multiset<size_t> ran;
    pool.Start(
        0,
        [&](size_t item) {
          if (item >= count.load()) ++early;
          slots[item % slots.size()] = item * 7 + 1;
          std::lock_guard<std::mutex> lock(mutex);
          ran.insert(item);
        },
        nullptr);
    size_t taken = 0;
    const auto take = [&](size_t until) {
      for (; taken < until; ++taken) {
        pool.Wait(WorkAhead::Step::First, taken);
        ASSERT_EQ(slots[taken % slots.size()], taken * 7 + 1);
        pool.Release(taken);
      }
    };
    const auto extend = [&](size_t grown) {
      count = grown;  // before the pool may start its job
      pool.Extend(grown);
    };
    for (size_t grown = 0; grown < kCount;) {
      if (grown == taken + pool.Window()) {  // the oldest item still holds its slot
        extend(grown);
        take(taken + 1);
      }
      if (++grown % 5 == 0) {
        extend(grown);
        if (grown % 50 == 0) std::this_thread::sleep_for(1ms);
        take(pool.Finished(WorkAhead::Step::First, taken, grown));
      }
    }
    extend(kCount);
    take(kCount);
    pool.Abandon();
    EXPECT_EQ(early.load(), 0u);
    std::multiset<size_t> expected;
    for (size_t item = 0; item < kCount; ++item) expected.insert(item);
    EXPECT_EQ(ran, expected);
  }
}

// After Abandon no job of the list begins, the running ones have returned, and the pool can take
// a new list at once.
TEST(WorkAheadTest, AbandonLeavesNoJobRunningAndTheNextListStartsFromItsFirstItem) {
  testing::Watchdog watchdog(20s, "abandoning a list");
  WorkAhead pool(4, 16, 4);
  std::atomic<int> running{0}, started{0};
  pool.Start(
      1000,
      [&](size_t) {
        ++started;
        ++running;
        std::this_thread::sleep_for(1ms);
        --running;
      },
      nullptr);
  pool.Wait(WorkAhead::Step::First, 0);
  pool.Abandon();
  EXPECT_EQ(running.load(), 0);
  const int startedAtAbandon = started.load();
  EXPECT_LE(startedAtAbandon, 16);  // the run held item 0: nothing past the window began
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(started.load(), startedAtAbandon);

  std::vector<size_t> seen(16, SIZE_MAX);
  pool.Start(3, [&](size_t item) { seen[item] = item; }, nullptr);
  for (size_t item = 0; item < 3; ++item) {
    pool.Wait(WorkAhead::Step::First, item);
    EXPECT_EQ(seen[item], item);
    pool.Release(item);
  }
}

}  // namespace
}  // namespace quillmark::batch
