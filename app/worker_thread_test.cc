// The worker-thread component on its own, with test bodies and a message queue that the test's
// thread runs: where each event runs, exclusive start, hand-overs performed on the
// user-interface thread while the worker waits (also at every pace around the moment the
// user-interface thread waits for the next), boxes on the worker's behalf, the unexpected-error
// box, cancel, and waiting for a run while performing its hand-overs and nothing else.
#include "app/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/fake_window.h"
#include "common/exceptions.h"

namespace quillmark::app {
namespace {

using testing::FakeQueue;
using testing::RecordingBoxes;
using Texts = std::vector<std::u16string>;

struct Component {
  FakeQueue Queue;
  RecordingBoxes Boxes;
  const common::MessageCatalog Catalog;
  TWorkerThread Worker{Queue, Boxes, Catalog};
  const std::thread::id UiThread = std::this_thread::get_id();

  bool OnUiThread() const { return std::this_thread::get_id() == UiThread; }
  bool Idle() {
    return Queue.RunUntil([&] { return !Worker.Active(); });
  }
};

TEST(WorkerThreadTest, EventsRunInOrderOnTheirThreads) {
  Component c;
  std::vector<std::string> steps;
  std::atomic<bool> executeOnUi{true};
  std::atomic<void*> parameterSeen{nullptr};
  bool beginOnUi = false, finishOnUi = false;
  c.Worker.OnBegin = [&](TWorkerThread& sender) {
    beginOnUi = c.OnUiThread();
    EXPECT_TRUE(sender.Active());
    EXPECT_FALSE(sender.Running());
    steps.push_back("begin");
  };
  c.Worker.OnExecute = [&](TWorkerThread&, void* parameter) {
    executeOnUi = c.OnUiThread();
    parameterSeen = parameter;
  };
  c.Worker.OnFinish = [&](TWorkerThread&) {
    finishOnUi = c.OnUiThread();
    steps.push_back("finish");
  };
  ASSERT_TRUE(c.Worker.Start(&steps));
  EXPECT_EQ(steps, std::vector<std::string>{"begin"});
  EXPECT_TRUE(c.Worker.Running());
  ASSERT_TRUE(c.Idle());
  EXPECT_EQ(steps, (std::vector<std::string>{"begin", "finish"}));
  EXPECT_TRUE(beginOnUi);
  EXPECT_FALSE(executeOnUi);
  EXPECT_TRUE(finishOnUi);
  EXPECT_EQ(parameterSeen.load(), static_cast<void*>(&steps));
}

TEST(WorkerThreadTest, StartIsRefusedWhileARunIsActive) {
  Component c;
  std::atomic<bool> release{false};
  int begins = 0, finishes = 0;
  bool startInBegin = true, startInFinish = true;
  c.Worker.OnBegin = [&](TWorkerThread& sender) {
    ++begins;
    startInBegin = sender.Start();
  };
  c.Worker.OnExecute = [&](TWorkerThread&, void*) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  c.Worker.OnFinish = [&](TWorkerThread& sender) {
    ++finishes;
    startInFinish = sender.Start();
  };
  ASSERT_TRUE(c.Worker.Start());
  EXPECT_FALSE(startInBegin);
  EXPECT_FALSE(c.Worker.Start());
  release = true;
  ASSERT_TRUE(c.Idle());
  EXPECT_FALSE(startInFinish);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(finishes, 1);
  // Idle again: the next start is accepted.
  ASSERT_TRUE(c.Worker.Start());
  ASSERT_TRUE(c.Idle());
  EXPECT_EQ(begins, 2);
}

TEST(WorkerThreadTest, BeginStepThatThrowsStartsNoWorker) {
  Component c;
  bool executed = false;
  c.Worker.OnBegin = [](TWorkerThread&) { throw std::runtime_error("begin"); };
  c.Worker.OnExecute = [&](TWorkerThread&, void*) { executed = true; };
  EXPECT_THROW(c.Worker.Start(), std::runtime_error);
  EXPECT_FALSE(c.Worker.Active());
  c.Worker.OnBegin = nullptr;
  ASSERT_TRUE(c.Worker.Start());
  ASSERT_TRUE(c.Idle());
  EXPECT_TRUE(executed);
}

// Each hand-over is performed on the user-interface thread before the worker goes on. The worker
// pauses between some of them for about as long as the user-interface thread waits for the next
// one, so that hand-overs meet it waiting, giving up, and back in its message loop.
TEST(WorkerThreadTest, HandOversRunOnTheUiThreadWhileTheWorkerWaits) {
  Component c;
  int performed = 0;  // touched on the user-interface thread only
  std::atomic<int> wrongThread{0}, notWaited{0};
  constexpr int kHandOvers = 3000;
  c.Worker.OnExecute = [&](TWorkerThread& sender, void*) {
    for (int i = 1; i <= kHandOvers; ++i) {
      if (i % 100 < 10) std::this_thread::sleep_for(std::chrono::microseconds(50 * (i % 100)));
      int seen = -1;
      sender.Synchronize([&] {
        if (!c.OnUiThread()) ++wrongThread;
        seen = ++performed;
      });
      if (seen != i) ++notWaited;
    }
  };
  ASSERT_TRUE(c.Worker.Start());
  ASSERT_TRUE(c.Idle());
  EXPECT_EQ(performed, kHandOvers);
  EXPECT_EQ(wrongThread.load(), 0);
  EXPECT_EQ(notWaited.load(), 0);

  // On the user-interface thread itself a hand-over is performed at once.
  bool atOnce = false;
  c.Worker.Synchronize([&] { atOnce = true; });
  EXPECT_TRUE(atOnce);
}

TEST(WorkerThreadTest, WhatAHandOverThrowsIsThrownOnTheWorker) {
  Component c;
  std::u16string caught;
  c.Worker.OnExecute = [&](TWorkerThread& sender, void*) {
    try {
      sender.Synchronize([] { throw common::Exception(u"on the UI"); });
    } catch (const common::Exception& e) {
      caught = e.Message();
    }
  };
  ASSERT_TRUE(c.Worker.Start());
  ASSERT_TRUE(c.Idle());
  EXPECT_EQ(caught, u"on the UI");
  EXPECT_TRUE(c.Boxes.All.empty());
}

TEST(WorkerThreadTest, WarningBoxIsShownOnTheUiThreadAndTheWorkerWaitsForIt) {
  Component c;
  std::atomic<size_t> boxesAfterWarning{0};
  c.Worker.OnExecute = [&](TWorkerThread& sender, void*) {
    sender.ShowWarning(u"careful\r\n");
    boxesAfterWarning = c.Boxes.All.size();
  };
  ASSERT_TRUE(c.Worker.Start());
  ASSERT_TRUE(c.Idle());
  EXPECT_EQ(boxesAfterWarning.load(), 1u);
  EXPECT_EQ(c.Boxes.Texts(RecordingBoxes::Kind::Warning), Texts{u"careful\r\n"});
  EXPECT_TRUE(c.Boxes.All[0].OnUiThread);
}

TEST(WorkerThreadTest, EscapingExceptionIsShownAsUnexpectedErrorBeforeTheFinish) {
  struct Case {
    int Kind;
    std::u16string Message;
  };
  for (const Case& kase :
       {Case{0, u"指定されたパスが見つかりません"}, Case{1, u"standard"}, Case{2, u""}}) {
    SCOPED_TRACE(kase.Kind);
    Component c;
    size_t boxesAtFinish = 0;
    c.Worker.OnExecute = [&](TWorkerThread&, void*) {
      if (kase.Kind == 0) throw common::Exception(kase.Message);
      if (kase.Kind == 1) throw std::runtime_error("standard");
      throw 42;
    };
    c.Worker.OnFinish = [&](TWorkerThread&) { boxesAtFinish = c.Boxes.All.size(); };
    ASSERT_TRUE(c.Worker.Start());
    ASSERT_TRUE(c.Idle());
    EXPECT_EQ(c.Boxes.Texts(RecordingBoxes::Kind::Exception), Texts{kase.Message});
    EXPECT_TRUE(c.Boxes.All[0].OnUiThread);
    EXPECT_EQ(boxesAtFinish, 1u);
  }
}

TEST(WorkerThreadTest, ExceptionInTheFinishIsSwallowed) {
  Component c;
  c.Worker.OnFinish = [](TWorkerThread&) { throw std::runtime_error("finish"); };
  ASSERT_TRUE(c.Worker.Start());
  ASSERT_TRUE(c.Idle());
  EXPECT_TRUE(c.Boxes.All.empty());
  ASSERT_TRUE(c.Worker.Start());
  ASSERT_TRUE(c.Idle());
}

TEST(WorkerThreadTest, CancelCallsTheCancelEventWhenBoundAndSetsTheFlagOtherwise) {
  for (const bool bound : {true, false}) {
    SCOPED_TRACE(bound ? "bound" : "not bound");
    Component c;
    int cancelEvents = 0;
    if (bound) {
      c.Worker.OnCancelExecute = [&](TWorkerThread& sender) {
        ++cancelEvents;
        EXPECT_FALSE(sender.Terminated());
        sender.Terminate();
      };
    }
    std::atomic<bool> sawTerminated{false};
    c.Worker.OnExecute = [&](TWorkerThread& sender, void*) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!sender.Terminated() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sawTerminated = sender.Terminated();
    };
    c.Worker.Cancel();  // outside a run: nothing
    EXPECT_EQ(cancelEvents, 0);
    ASSERT_TRUE(c.Worker.Start());
    c.Worker.Cancel();
    ASSERT_TRUE(c.Idle());
    EXPECT_TRUE(sawTerminated);
    EXPECT_EQ(cancelEvents, bound ? 1 : 0);
    // Each start clears the flag.
    c.Worker.OnExecute = [&](TWorkerThread& sender, void*) { sawTerminated = sender.Terminated(); };
    ASSERT_TRUE(c.Worker.Start());
    ASSERT_TRUE(c.Idle());
    EXPECT_FALSE(sawTerminated);
  }
}

// As when the window closes during a run: the waiting performs the worker's hand-overs, runs the
// finish step, and runs nothing else that was posted meanwhile.
TEST(WorkerThreadTest, WaitForPerformsHandOversAndFinishesButRunsNoOtherPostedCall) {
  Component c;
  std::atomic<int> handOvers{0};
  int performedOnUi = 0;
  bool finished = false, otherCallRan = false;
  c.Worker.OnExecute = [&](TWorkerThread& sender, void*) {
    while (!sender.Terminated()) {
      sender.Synchronize([&] { performedOnUi += c.OnUiThread(); });
      ++handOvers;
    }
    for (int i = 0; i < 3; ++i) sender.Synchronize([&] { performedOnUi += c.OnUiThread(); });
  };
  c.Worker.OnFinish = [&](TWorkerThread&) { finished = true; };
  ASSERT_TRUE(c.Worker.Start());
  ASSERT_TRUE(c.Queue.RunUntil([&] { return handOvers > 10; }));
  c.Queue.Post([&] { otherCallRan = true; });
  c.Worker.Terminate();
  c.Worker.WaitFor();
  EXPECT_FALSE(c.Worker.Active());
  EXPECT_TRUE(finished);
  EXPECT_EQ(performedOnUi, handOvers.load() + 3);
  EXPECT_FALSE(otherCallRan);
  c.Queue.RunPosted();
  EXPECT_TRUE(otherCallRan);
}

// Inside a hand-over (a box the worker waits for) the run cannot be waited for; nor before the
// worker runs, in the begin step.
TEST(WorkerThreadTest, WaitForReturnsAtOnceInTheBeginStepAndInsideAHandOver) {
  Component c;
  bool activeAfterWaitInBegin = false, activeAfterWaitInBox = false;
  c.Worker.OnBegin = [&](TWorkerThread& sender) {
    sender.WaitFor();
    activeAfterWaitInBegin = sender.Active();
  };
  c.Worker.OnExecute = [&](TWorkerThread& sender, void*) { sender.ShowWarning(u"box"); };
  c.Boxes.WhenShown = [&](const RecordingBoxes::Shown&) {
    EXPECT_TRUE(c.Worker.InHandOver());
    c.Worker.WaitFor();
    activeAfterWaitInBox = c.Worker.Active();
  };
  ASSERT_TRUE(c.Worker.Start());
  ASSERT_TRUE(c.Idle());
  EXPECT_TRUE(activeAfterWaitInBegin);
  EXPECT_TRUE(activeAfterWaitInBox);
  EXPECT_FALSE(c.Worker.InHandOver());
}

TEST(WorkerThreadTest, DestroyingTheComponentEndsItsRun) {
  FakeQueue queue;
  RecordingBoxes boxes;
  std::atomic<bool> ended{false};
  bool finished = false;
  {
    const common::MessageCatalog texts;
    TWorkerThread worker(queue, boxes, texts);
    worker.OnExecute = [&](TWorkerThread& sender, void*) {
      while (!sender.Terminated()) sender.Synchronize([] {});
      ended = true;
    };
    worker.OnFinish = [&](TWorkerThread&) { finished = true; };
    ASSERT_TRUE(worker.Start());
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(finished);
  // The calls it had posted find it gone and do nothing.
  queue.RunPosted();
}

}  // namespace
}  // namespace quillmark::app
