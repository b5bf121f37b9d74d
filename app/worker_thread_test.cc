// The worker-thread component on its own, with test bodies: where each event runs, exclusive
// start, hand-overs performed on the user-interface thread while the worker waits, boxes on the
// worker's behalf, cancel, and waiting for a run while performing its hand-overs.
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/test_support.h"
#include "app/worker_thread.h"
#include "common/exceptions.h"

using quillmark::app::TWorkerThread;
using quillmark::app::testing::RecordingBoxes;

namespace {

bool onUiThread() { return QThread::currentThread() == qApp->thread(); }

bool waitUntilIdle(TWorkerThread& worker) {
  return quillmark::app::testing::WaitUntil([&] { return !worker.Active(); }, 10000);
}

}  // namespace

class WorkerThreadTest : public QObject {
  Q_OBJECT

 private slots:
  void eventsRunInOrderOnTheirThreads() {
    TWorkerThread worker;
    QStringList steps;
    std::atomic<bool> executeOnUi{true};
    std::atomic<void*> parameterSeen{nullptr};
    bool beginOnUi = false, finishOnUi = false;
    worker.OnBegin = [&](TWorkerThread&) {
      beginOnUi = onUiThread();
      steps << "begin";
    };
    worker.OnExecute = [&](TWorkerThread&, void* parameter) {
      executeOnUi = onUiThread();
      parameterSeen = parameter;
    };
    worker.OnFinish = [&](TWorkerThread&) {
      finishOnUi = onUiThread();
      steps << "finish";
    };
    QVERIFY(worker.Start(&steps));
    QCOMPARE(steps, QStringList{"begin"});
    QVERIFY(worker.Active());
    QVERIFY(waitUntilIdle(worker));
    QCOMPARE(steps, (QStringList{"begin", "finish"}));
    QVERIFY(beginOnUi);
    QVERIFY(!executeOnUi);
    QVERIFY(finishOnUi);
    QCOMPARE(parameterSeen.load(), static_cast<void*>(&steps));
  }

  void startIsRefusedWhileARunIsActive() {
    TWorkerThread worker;
    std::atomic<bool> release{false};
    int begins = 0, finishes = 0;
    bool startInBegin = true;
    worker.OnBegin = [&](TWorkerThread& sender) {
      ++begins;
      startInBegin = sender.Start();
    };
    worker.OnExecute = [&](TWorkerThread&, void*) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    worker.OnFinish = [&](TWorkerThread& sender) {
      ++finishes;
      QVERIFY(!sender.Start());
    };
    QVERIFY(worker.Start());
    QVERIFY(!startInBegin);
    QVERIFY(!worker.Start());
    release = true;
    QVERIFY(waitUntilIdle(worker));
    QCOMPARE(begins, 1);
    QCOMPARE(finishes, 1);
    // Idle again: the next start is accepted.
    QVERIFY(worker.Start());
    QVERIFY(waitUntilIdle(worker));
    QCOMPARE(begins, 2);
  }

  // Each hand-over is performed on the user-interface thread before the worker goes on.
  void handOversRunOnTheUiThreadWhileTheWorkerWaits() {
    TWorkerThread worker;
    int performed = 0;  // touched on the user-interface thread only
    std::atomic<int> wrongThread{0}, notWaited{0};
    worker.OnExecute = [&](TWorkerThread& sender, void*) {
      for (int i = 1; i <= 5000; ++i) {
        int seen = -1;
        sender.Synchronize([&] {
          if (!onUiThread()) ++wrongThread;
          seen = ++performed;
        });
        if (seen != i) ++notWaited;
      }
    };
    QVERIFY(worker.Start());
    QVERIFY(waitUntilIdle(worker));
    QCOMPARE(performed, 5000);
    QCOMPARE(wrongThread.load(), 0);
    QCOMPARE(notWaited.load(), 0);

    // On the user-interface thread itself a hand-over is performed at once.
    bool atOnce = false;
    worker.Synchronize([&] { atOnce = true; });
    QVERIFY(atOnce);
  }

  void whatAHandOverThrowsIsThrownOnTheWorker() {
    TWorkerThread worker;
    QString caught;
    worker.OnExecute = [&](TWorkerThread& sender, void*) {
      try {
        sender.Synchronize([] { throw quillmark::common::Exception(u"on the UI"); });
      } catch (const quillmark::common::Exception& e) {
        caught = QString::fromStdU16String(e.Message());
      }
    };
    QVERIFY(worker.Start());
    QVERIFY(waitUntilIdle(worker));
    QCOMPARE(caught, QString("on the UI"));
  }

  void warningBoxIsShownOnTheUiThreadAndTheWorkerWaitsForIt() {
    TWorkerThread worker;
    RecordingBoxes boxes;
    worker.SetMessageBoxes(boxes, nullptr);
    std::atomic<size_t> boxesAfterWarning{0};
    worker.OnExecute = [&](TWorkerThread& sender, void*) {
      sender.ShowWarning("careful\r\n");
      boxesAfterWarning = boxes.All.size();
    };
    QVERIFY(worker.Start());
    QVERIFY(waitUntilIdle(worker));
    QCOMPARE(boxesAfterWarning.load(), size_t{1});
    QCOMPARE(boxes.Texts(RecordingBoxes::Kind::Warning), QStringList{"careful\r\n"});
    QVERIFY(boxes.All[0].OnUiThread);
  }

  void escapingExceptionIsShownAsUnexpectedErrorBeforeTheFinish_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("own exception") << 0 << QString("指定されたパスが見つかりません");
    QTest::newRow("standard exception") << 1 << QString("standard");
    QTest::newRow("other thrown value") << 2 << QString();
  }
  void escapingExceptionIsShownAsUnexpectedErrorBeforeTheFinish() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    TWorkerThread worker;
    RecordingBoxes boxes;
    worker.SetMessageBoxes(boxes, nullptr);
    size_t boxesAtFinish = 0;
    worker.OnExecute = [&](TWorkerThread&, void*) {
      if (kind == 0) throw quillmark::common::Exception(message.toStdU16String());
      if (kind == 1) throw std::runtime_error(message.toStdString());
      throw 42;
    };
    worker.OnFinish = [&](TWorkerThread&) { boxesAtFinish = boxes.All.size(); };
    QVERIFY(worker.Start());
    QVERIFY(waitUntilIdle(worker));
    QCOMPARE(boxes.Texts(RecordingBoxes::Kind::Exception), QStringList{message});
    QVERIFY(boxes.All[0].OnUiThread);
    QCOMPARE(boxesAtFinish, size_t{1});
  }

  void exceptionInTheFinishIsSwallowed() {
    TWorkerThread worker;
    RecordingBoxes boxes;
    worker.SetMessageBoxes(boxes, nullptr);
    worker.OnFinish = [](TWorkerThread&) { throw std::runtime_error("finish"); };
    QVERIFY(worker.Start());
    QVERIFY(waitUntilIdle(worker));
    QVERIFY(boxes.All.empty());
    QVERIFY(worker.Start());
    QVERIFY(waitUntilIdle(worker));
  }

  void cancelCallsTheCancelEventWhenBoundAndSetsTheFlagOtherwise() {
    for (const bool bound : {true, false}) {
      TWorkerThread worker;
      int cancelEvents = 0;
      if (bound) {
        worker.OnCancelExecute = [&](TWorkerThread& sender) {
          ++cancelEvents;
          QVERIFY(!sender.Terminated());
          sender.Terminate();
        };
      }
      std::atomic<bool> sawTerminated{false};
      worker.OnExecute = [&](TWorkerThread& sender, void*) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!sender.Terminated() && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawTerminated = sender.Terminated();
      };
      worker.Cancel();  // outside a run: nothing
      QCOMPARE(cancelEvents, 0);
      QVERIFY(worker.Start());
      worker.Cancel();
      QVERIFY(waitUntilIdle(worker));
      QVERIFY(sawTerminated);
      QCOMPARE(cancelEvents, bound ? 1 : 0);
      // Each start clears the flag.
      worker.OnExecute = [&](TWorkerThread& sender, void*) { sawTerminated = sender.Terminated(); };
      QVERIFY(worker.Start());
      QVERIFY(waitUntilIdle(worker));
      QVERIFY(!sawTerminated);
    }
  }

  // As when the window closes during a run: the waiting performs the worker's hand-overs, runs
  // the finish step, and handles nothing else that is pending.
  void waitForPerformsHandOversAndFinishesButHandlesNoOtherEvents() {
    TWorkerThread worker;
    std::atomic<int> handOvers{0};
    int performedOnUi = 0;
    bool finished = false, otherEventRan = false;
    worker.OnExecute = [&](TWorkerThread& sender, void*) {
      while (!sender.Terminated()) {
        sender.Synchronize([&] { performedOnUi += onUiThread(); });
        ++handOvers;
      }
      for (int i = 0; i < 3; ++i) sender.Synchronize([&] { performedOnUi += onUiThread(); });
    };
    worker.OnFinish = [&](TWorkerThread&) { finished = true; };
    QVERIFY(worker.Start());
    QVERIFY(quillmark::app::testing::WaitUntil([&] { return handOvers > 10; }, 10000));
    QMetaObject::invokeMethod(
        qApp, [&] { otherEventRan = true; }, Qt::QueuedConnection);
    worker.Terminate();
    worker.WaitFor();
    QVERIFY(!worker.Active());
    QVERIFY(finished);
    QCOMPARE(performedOnUi, handOvers.load() + 3);
    QVERIFY(!otherEventRan);
    QCoreApplication::processEvents();
    QVERIFY(otherEventRan);
  }

  void destroyingTheComponentEndsItsRun() {
    std::atomic<bool> ended{false};
    bool finished = false;
    {
      TWorkerThread worker;
      worker.OnExecute = [&](TWorkerThread& sender, void*) {
        while (!sender.Terminated()) sender.Synchronize([] {});
        ended = true;
      };
      worker.OnFinish = [&](TWorkerThread&) { finished = true; };
      QVERIFY(worker.Start());
    }
    QVERIFY(ended);
    QVERIFY(finished);
  }
};

QTEST_MAIN(WorkerThreadTest)
#include "worker_thread_test.moc"
