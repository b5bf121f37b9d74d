/*
 * Checks the finished English sentences rather than their fragments, so a misplaced comma, a wrong
 * plural or a clause in the wrong order fails a test. The summaries are built from counters
 * written out by position and rendered in the source language before they are compared. No files
 * or journals are touched.
 */
#include "cli/run_summary.h"

#include <gtest/gtest.h>

#include "common/text_convert.h"

namespace quillmark::cli {
namespace {

// A summary as written in the code (English).
std::string written(const common::UserText& text) {
  return common::TextToUtf8(text.In(common::SourceLanguage()));
}

TEST(RunSummaryTest, CountsWhatBecameOfTheFilesAndHowToUndo) {
  struct Case {
    RunCounts counts;
    const char* undo;
    const char* summary;
  };
  // The counters follow the field order of RunCounts: Files, Stamped, Failed, Skipped, then
  // DryRun, Cancelled and Stopped. Reordering those fields would silently change what the cases
  // mean. In the interrupted case, 1,234 is not given but comes from 1200 + 34.
  const Case cases[] = {
      {{20000, 19802, 198, 0, false, false, false},
       "quillmark-cli --undo",
       "20,000 files: 19,802 stamped, 198 failed; undo with: quillmark-cli --undo"},
      {{1, 1, 0, 0, false, false, false}, "", "1 file: 1 stamped, 0 failed"},
      {{0, 0, 0, 2, false, false, false}, "", "0 files: 0 stamped, 0 failed, 2 paths skipped"},
      {{3, 2, 1, 1, true, false, false},
       "",
       "3 files: 2 would be stamped, 1 would fail, 1 path skipped"},
      {{20000, 1200, 34, 0, false, true, false},
       "quillmark-cli --undo",
       "interrupted after 1,234 of 20,000 files: 1,200 stamped, 34 failed; undo with: "
       "quillmark-cli --undo"},
      {{-1, 0, 0, 0, false, true, false},
       "",
       "interrupted while searching folders: 0 stamped, 0 failed"},
      {{10, 4, 0, 0, false, false, true},
       "quillmark-cli --undo=/s/run.journal",
       "stopped after 4 of 10 files: 4 stamped, 0 failed; undo with: quillmark-cli "
       "--undo=/s/run.journal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    EXPECT_EQ(written(RunSummary(c.counts, c.undo)), c.summary);
  }
}

TEST(RunSummaryTest, AnUndoSaysWhatWasPutBackAndWhatWasNot) {
  // Lists that end after the eighth value leave Stopped at its default, false.
  EXPECT_EQ(
      written(UndoSummary({3, 2, 0, 1, 0, 0, 0, false}, NextStep::Redo, "quillmark-cli --redo")),
      "3 files: 2 put back, 1 left alone (changed since the run), 0 gone; redo with: "
      "quillmark-cli --redo");
  // The outcomes add up to 4 of 5 files, which does not show, because only an interrupted or
  // stopped undo says how far it got. The empty command drops the redo ending although a step is
  // passed.
  EXPECT_EQ(written(UndoSummary({5, 1, 1, 0, 1, 1, 0, false}, NextStep::Redo, "")),
            "5 files: 1 put back, 1 had their earlier time already, 0 left alone (changed since "
            "the run), 1 gone, 1 failed");
  EXPECT_EQ(written(UndoSummary({1000, 10, 0, 0, 0, 0, 0, true}, NextStep::Finish,
                                "quillmark-cli --undo")),
            "interrupted after 10 of 1,000 files: 10 put back, 0 left alone (changed since the "
            "run), 0 gone; finish with: quillmark-cli --undo");
  // The damaged line does not raise the progress count: it stays at 2 of 4.
  EXPECT_EQ(written(UndoSummary({4, 2, 0, 0, 0, 0, 1, false, true}, NextStep::Finish, "x")),
            "stopped after 2 of 4 files: 2 put back, 0 left alone (changed since the run), 0 "
            "gone, 1 damaged journal line passed over; finish with: x");
  EXPECT_EQ(written(UndoSummary({2, 0, 2, 0, 0, 0, 3, false}, NextStep::Undo, "y")),
            "2 files: 0 put back, 2 had their earlier time already, 0 left alone (changed since "
            "the run), 0 gone, 3 damaged journal lines passed over; undo with: y");
}

// Above ten failures they are counted by reason, the most frequent first; up to ten, not.
TEST(RunSummaryTest, ManyFailuresAreCountedByReasonMostFrequentFirst) {
  using batch::FailureKind;
  struct Case {
    std::vector<std::pair<FailureKind, int>> failures;
    const char* counted;
  };
  // Exactly ten failures is the largest number that still gives an empty text. The second case
  // lists its kinds out of order to exercise the sorting by count. In the third all counts are 4,
  // so the order of the kinds decides, with Other moved from first to last.
  const Case cases[] = {
      {{{FailureKind::NoDate, 10}}, ""},
      {{{FailureKind::OutsideFileTimes, 165},
        {FailureKind::NoDate, 2900},
        {FailureKind::DateNotUnderstood, 400}},
       "3,465 failed: 2,900 no Date header, 400 date not understood, 165 outside 1980–2107"},
      {{{FailureKind::Other, 4}, {FailureKind::NotWritten, 4}, {FailureKind::Unreadable, 4}},
       "12 failed: 4 unreadable, 4 time not set, 4 other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counted);
    std::vector<FailureKind> failures;
    // Appends count copies of kind, so the list has one element per failure, as FailuresByReason
    // expects.
    for (const auto& [kind, count] : c.failures) failures.insert(failures.end(), count, kind);
    EXPECT_EQ(written(FailuresByReason(failures)), c.counted);
  }
}

TEST(RunSummaryTest, ThousandsAreSeparatedByCommas) {
  // The values lie on both sides of the first comma, then need two, then carry a sign that must
  // not be grouped as a digit.
  EXPECT_EQ(Thousands(0), "0");
  EXPECT_EQ(Thousands(999), "999");
  EXPECT_EQ(Thousands(1000), "1,000");
  EXPECT_EQ(Thousands(1234567), "1,234,567");
  EXPECT_EQ(Thousands(-20000), "-20,000");
}

}  // namespace
}  // namespace quillmark::cli
