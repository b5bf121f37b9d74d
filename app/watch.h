// Watching a flag for a short while before going to sleep on it.
//
// A futex sleep and wake-up across processors costs tens of microseconds on a virtual machine (an
// interrupt between processors each way), many times what a hand-over between the worker and
// the user-interface thread takes; when the other side answers within microseconds, watching
// for it is far cheaper, and it stayed the better choice with every processor busy with other
// work too. With a single processor to run on, though, watching only keeps the other side from
// answering, so then nobody watches.
#pragma once

#include <sched.h>
#include <x86intrin.h>

#include <chrono>

namespace quillmark::app {

class Watch {
 public:
  explicit Watch(std::chrono::microseconds limit) : FLimit(limit) {
    cpu_set_t cpus;
    FWatching = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
  }

  // Watches until done() or the time is up; true when done.
  template <class Done>
  bool For(Done done) const {
    if (!FWatching) return done();
    const auto end = std::chrono::steady_clock::now() + FLimit;
    do {
      for (int i = 0; i < 32; ++i) {
        if (done()) return true;
        _mm_pause();
      }
    } while (std::chrono::steady_clock::now() < end);
    return done();
  }

 private:
  std::chrono::microseconds FLimit;
  bool FWatching;
};

}  // namespace quillmark::app
