// What the tests of the window's logic put in place of a toolkit: a message queue whose posted
// calls the test's own thread runs (it is the user-interface thread), boxes that record instead
// of blocking, a view that records what it is told, and a drop whose reading can fail.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/dropped_files.h"
#include "app/form_main.h"
#include "app/held_run.h"
#include "app/message_boxes.h"
#include "app/message_queue.h"
#include "app/window_texts.h"
#include "common/exceptions.h"

namespace quillmark::app::testing {

class FakeQueue final : public MessageQueue {
 public:
  void Post(std::function<void()> call) override {
    {
      std::lock_guard<std::mutex> hold(FLock);
      FCalls.push_back(std::move(call));
    }
    FPosted.notify_all();
  }

  // Runs the calls posted until now, in order (calls they post wait for the next round).
  // Returns how many ran.
  int RunPosted() {
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard<std::mutex> hold(FLock);
      calls.swap(FCalls);
    }
    for (auto& call : calls) call();
    return static_cast<int>(calls.size());
  }

  // The message loop until condition() holds: runs posted calls and waits for more, looking at
  // the condition at least every millisecond (the worker changes it without posting). False
  // when the time is up first.
  bool RunUntil(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      RunPosted();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::unique_lock<std::mutex> lock(FLock);
      FPosted.wait_for(lock, std::chrono::milliseconds(1), [&] { return !FCalls.empty(); });
    }
  }

  size_t Waiting() {
    std::lock_guard<std::mutex> hold(FLock);
    return FCalls.size();
  }

 private:
  std::mutex FLock;
  std::condition_variable FPosted;
  std::deque<std::function<void()>> FCalls;
};

class RecordingBoxes final : public MessageBoxes {
 public:
  enum class Kind { Warning, Exception };
  struct Shown {
    Kind Type;
    std::u16string Text;
    bool OnUiThread;
  };

  void ShowWarning(const std::u16string& text) override { record(Kind::Warning, text); }
  void ShowException(const std::u16string& message) override { record(Kind::Exception, message); }

  std::vector<std::u16string> Texts(Kind kind) const {
    std::vector<std::u16string> texts;
    for (const Shown& shown : All)
      if (shown.Type == kind) texts.push_back(shown.Text);
    return texts;
  }

  // Written on the user-interface thread only (the boxes are shown there).
  std::vector<Shown> All;
  // What the user does while the box is open, before closing it.
  std::function<void(const Shown&)> WhenShown;

 private:
  void record(Kind kind, const std::u16string& text) {
    All.push_back({kind, text, std::this_thread::get_id() == FUiThread});
    if (WhenShown) WhenShown(All.back());
  }
  const std::thread::id FUiThread = std::this_thread::get_id();
};

// The controls as the view shows them; it starts as the window is built.
class FakeView final : public FormView {
 public:
  explicit FakeView(FakeQueue& queue) : FQueue(queue) {}

  std::u16string StatusText = std::u16string(texts::kStatusInitial.Text());
  std::vector<std::u16string> StatusTexts;  // every text set, in order
  int ProgressMax = 100;
  int ProgressPosition = 0;
  std::vector<int> Positions;  // every position set, in order
  bool StatusPanelShown = false;
  std::vector<std::u16string> ErrorLines;
  bool ErrorsShown = false;
  bool IgnoreErrors = false;
  bool DropsAccepted = false;
  int Quits = 0;
  int Closes = 0;
  // What arrives while the logic lets pending messages through (the user's acts, a close).
  std::function<void()> WhilePending;

  void SetStatusText(const std::u16string& text) override {
    StatusText = text;
    StatusTexts.push_back(text);
  }
  void SetProgressMax(int count) override { ProgressMax = count; }
  void SetProgressPosition(int count) override {
    ProgressPosition = count;
    Positions.push_back(count);
  }
  void ShowStatusPanel(bool shown) override { StatusPanelShown = shown; }
  void SetErrorLines(const std::vector<std::u16string>& lines) override { ErrorLines = lines; }
  void ShowErrors(bool shown) override { ErrorsShown = shown; }
  bool IgnoreErrorsChecked() const override { return IgnoreErrors; }
  void SetIgnoreErrorsChecked(bool checked) override { IgnoreErrors = checked; }
  void AcceptDrops(bool accept) override { DropsAccepted = accept; }
  void ProcessPendingMessages() override {
    if (WhilePending) std::exchange(WhilePending, nullptr)();
    FQueue.RunPosted();
  }
  void PostQuit() override { ++Quits; }
  void PostClose() override { ++Closes; }

  // The window after a run, or before any: only the instructions, drops taken.
  bool ShowsOnlyTheInstructions() const {
    return !StatusPanelShown && !ErrorsShown && DropsAccepted;
  }

 private:
  FakeQueue& FQueue;
};

// A drop of the given names; reading name FailAt throws.
class FakeDrop final : public DroppedFiles {
 public:
  explicit FakeDrop(std::vector<std::u16string> names, int failAt = -1)
      : FNames(std::move(names)), FFailAt(failAt) {}
  int Count() override { return static_cast<int>(FNames.size()); }
  std::u16string NameAt(int index) override {
    if (index == FFailAt) throw common::Exception(u"not a local name: " + FNames.at(index));
    return FNames.at(index);
  }
  void Release() override { ++Releases; }
  int Releases = 0;

 private:
  std::vector<std::u16string> FNames;
  int FFailAt;
};

}  // namespace quillmark::app::testing
