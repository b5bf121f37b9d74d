// A terminal for tests: whether each stream is one, its width, and size changes, all set by the
// test.
#pragma once

#include "platform/terminal.h"

namespace quillmark::testing {

class FakeTerminal : public platform::Terminal {
 public:
  FakeTerminal() = default;
  // Both streams terminals (that can redraw a line) or neither.
  FakeTerminal(bool terminal, int columns)
      : OutIsTerminal(terminal), ErrIsTerminal(terminal), Width(columns) {}

  bool IsTerminal(platform::ConsoleStream stream) const override {
    return stream == platform::ConsoleStream::Output ? OutIsTerminal : ErrIsTerminal;
  }
  bool CanRedrawLine(platform::ConsoleStream stream) const override {
    return IsTerminal(stream) && !Dumb;
  }
  int Columns(platform::ConsoleStream) const override { return Width; }
  bool TakeResized() override {
    const bool resized = Resized;
    Resized = false;
    return resized;
  }

  // Changes the width and flags the change, as a window being resized does.
  void Resize(int columns) {
    Width = columns;
    Resized = true;
  }

  bool OutIsTerminal = false;
  bool ErrIsTerminal = false;
  bool Dumb = false;
  int Width = 0;
  bool Resized = false;
};

}  // namespace quillmark::testing
