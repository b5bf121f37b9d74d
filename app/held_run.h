// A run body that a test of the window holds open: it records what it was given, does the
// test's work on the worker, then waits until the test releases it or the run is cancelled.
// Shared by the tests of the window's logic and those of its Qt view.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/form_main.h"

namespace quillmark::app::testing {

struct HeldRun {
  std::mutex Lock;
  int Count = 0;
  std::vector<std::u16string> Targets;
  batch::RunSettings Settings;     // as the run got them
  bool IgnoreErrorsAtEnd = false;  // the run's setting when it ended
  std::atomic<bool> Inside{false};
  std::atomic<bool> Released{false};
  std::atomic<bool> SawCancel{false};
  std::function<void(batch::RunFrontEnd&)> Work;  // on the worker, before waiting

  RunBody Body() {
    return [this](std::deque<std::u16string>& targets, const batch::RunSettings& settings,
                  batch::RunFrontEnd& frontEnd, const platform::Services&) {
      {
        std::lock_guard<std::mutex> hold(Lock);
        ++Count;
        Targets.assign(targets.begin(), targets.end());
        Settings = settings;
      }
      if (Work) Work(frontEnd);
      Inside = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!Released && std::chrono::steady_clock::now() < until) {
        if (frontEnd.CancellationRequested()) {
          SawCancel = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // Consumed at the end, so that the window's FTargets show the run's own paths meanwhile.
      targets.clear();
      IgnoreErrorsAtEnd = settings.IgnoreErrors;
      Inside = false;
    };
  }
};

}  // namespace quillmark::app::testing
