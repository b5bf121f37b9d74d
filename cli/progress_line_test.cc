#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quillmark::cli {
namespace {

using namespace std::chrono_literals;

TEST(ProgressLineTest, RedrawsAtMostTenTimesASecondButShowsNewStatusAtOnce) {
  std::ostringstream out;
  ProgressLine line(out, true);
  const auto t0 = ProgressLine::Clock::time_point{} + 1h;
  line.SetStatus("phase", t0);
  line.SetMax(3, t0 + 10ms);        // too soon: not drawn
  line.SetPosition(1, t0 + 50ms);   // too soon
  line.SetPosition(2, t0 + 120ms);  // drawn, with everything so far
  line.SetStatus("next", t0 + 130ms);
  line.Clear();
  line.Clear();  // nothing left to clear
  EXPECT_EQ(out.str(), "\rphase\x1b[K\rphase 2/3\x1b[K\rnext 2/3\x1b[K\r\x1b[K");
}

TEST(ProgressLineTest, DisabledLineWritesNothing) {
  std::ostringstream out;
  ProgressLine line(out, false);
  line.SetStatus("phase");
  line.SetMax(3);
  line.SetPosition(1);
  line.Clear();
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace quillmark::cli
