#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/fake_terminal.h"

namespace quillmark::cli {
namespace {

using namespace std::chrono_literals;
using testing::FakeTerminal;

const auto t0 = ProgressLine::Clock::time_point{} + 1h;

// A new status and the first position after it are drawn at once; a new phase counts afresh,
// so the line never shows the last count of the phase before beside the new status.
TEST(ProgressLineTest, RedrawsAtMostTenTimesASecondButShowsNewStatusAndItsFirstPositionAtOnce) {
  std::ostringstream out;
  FakeTerminal terminal(true, 80);
  ProgressLine line(out, terminal, true);
  line.SetStatus(u"phase", t0);
  line.SetMax(3, t0 + 10ms);        // too soon: not drawn
  line.SetPosition(1, t0 + 50ms);   // the first position: drawn
  line.SetPosition(2, t0 + 120ms);  // too soon
  line.SetPosition(3, t0 + 160ms);  // drawn
  line.SetStatus(u"next", t0 + 170ms);
  line.SetMax(3, t0 + 175ms);
  line.SetPosition(1, t0 + 180ms);
  line.Clear();
  line.Clear();  // nothing left to clear
  EXPECT_EQ(out.str(),
            "\rphase\x1b[K\rphase 1/3\x1b[K\rphase 3/3\x1b[K\rnext\x1b[K\rnext 1/3\x1b[K"
            "\r\x1b[K");
}

TEST(ProgressLineTest, CutsTheStatusToTheColumnsButTheLastAndRedrawsOnResize) {
  std::ostringstream out;
  FakeTerminal terminal(true, 36);
  ProgressLine line(out, terminal, true);
  // 18 wide characters take 36 columns: one too many even without a counter.
  line.SetStatus(u"フォルダー内のファイルを検索します。", t0);
  line.SetMax(1200, t0 + 200ms);
  line.SetPosition(1199, t0 + 400ms);
  terminal.Resize(14);
  line.SetPosition(1200, t0 + 410ms);  // within the interval, but the size changed
  terminal.Resize(4);
  line.SetPosition(1200, t0 + 420ms);  // not even the counter fits
  terminal.Resize(0);
  line.SetPosition(1200, t0 + 430ms);  // a width that cannot be told: 80 taken
  EXPECT_EQ(out.str(),
            "\rフォルダー内のファイルを検索しま...\x1b[K"  // 32 + 3 columns
            "\rフォルダー内のファイルを... 0/1200\x1b[K"   // 24 + 3 + 7
            "\rフォルダー内のファイル... 1199/1200\x1b[K"  // 22 + 3 + 10
            "\r1200/1200\x1b[K"
            "\r\x1b[K"
            "\rフォルダー内のファイルを検索します。 1200/1200\x1b[K");
}

TEST(ProgressLineTest, DisabledLineWritesNothing) {
  std::ostringstream out;
  FakeTerminal terminal(true, 80);
  ProgressLine line(out, terminal, false);
  line.SetStatus(u"phase");
  line.SetMax(3);
  line.SetPosition(1);
  line.Clear();
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace quillmark::cli
