// A time limit for a piece of a test that could hang. A test that hangs must fail rather than
// wait for the harness: when the limit passes, the watchdog either runs the action it was given
// (for instance killing a child process, after which the test sees the child's death) or, with
// none, says what was running and aborts the test program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quillmark::testing {

class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds limit, std::string what, std::function<void()> onExpiry = {})
      : FWhat(std::move(what)), FOnExpiry(std::move(onExpiry)) {
    FThread = std::thread([this, limit] {
      std::unique_lock<std::mutex> lock(FMutex);
      if (FCondition.wait_for(lock, limit, [this] { return FStopped; })) return;
      FExpired = true;
      if (FOnExpiry) {
        FOnExpiry();
        return;
      }
      std::fprintf(stderr, "watchdog: %s did not finish within %lld ms: taken as a hang\n",
                   FWhat.c_str(), static_cast<long long>(limit.count()));
      std::fflush(stderr);
      std::abort();
    });
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() { Stop(); }

  // Ends the watch; true when the limit had passed before.
  bool Stop() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FStopped = true;
    }
    FCondition.notify_all();
    if (FThread.joinable()) FThread.join();
    return FExpired;
  }

 private:
  std::string FWhat;
  std::function<void()> FOnExpiry;
  std::mutex FMutex;
  std::condition_variable FCondition;
  bool FStopped = false;
  bool FExpired = false;
  std::thread FThread;
};

}  // namespace quillmark::testing
