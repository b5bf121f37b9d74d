// The one thing the worker-thread component needs from a window toolkit: a call made on the
// user-interface thread from its message loop, posted from any thread. Qt posts it to the
// window's object, Win32 to the window's message queue.
#pragma once

#include <functional>

namespace quillmark::app {

class MessageQueue {
 public:
  virtual ~MessageQueue() = default;
  // Any thread; returns at once. The call runs later on the user-interface thread, in the order
  // of posting, also from a modal loop (a box) that the user-interface thread is in then. Calls
  // still queued when the window goes are dropped.
  virtual void Post(std::function<void()> call) = 0;
};

}  // namespace quillmark::app
