/*
 * Turns the counters of a run or an undo into sentences by appending message fragments to one
 * UserText. Both summaries start from the same opening, add clauses for the outcomes and end with
 * a command if one was given. Numbers are grouped before they enter a message, while the raw count
 * selects singular or plural. Nothing is kept between calls; the order of the fragments alone
 * makes the sentence read correctly.
 */
#include "cli/run_summary.h"

#include <algorithm>
#include <array>

#include "common/text_convert.h"

namespace quillmark::cli {
namespace {

using common::N_;
using common::NN_;
using common::UserText;

UserText number(int64_t count) { return UserText::Plain(common::AsciiToText(Thousands(count))); }

// "interrupted after 1,234 of 20,000 files: " or "20,000 files: ".
UserText opening(int done, int total, bool cancelled, bool stopped) {
  // A run that reached its end shows only the total, and done is not used. The clamp serves the
  // plural choice: cast directly, -1 would wrap to a huge unsigned count.
  if (!cancelled && !stopped)
    return UserText(NN_(u"%1 file: ", u"%1 files: "), static_cast<uint64_t>(std::max(total, 0)),
                    {number(total)});
  // With a negative total there is nothing to measure progress against, so this has to come before
  // the cast below. If both flags are set, stopped wins, here and in the last return.
  if (total < 0)
    return stopped ? UserText(N_(u"stopped while searching folders: "))
                   : UserText(N_(u"interrupted while searching folders: "));
  // The plural follows the total, not done: "1 of 20" still takes "files".
  const auto count = static_cast<uint64_t>(total);
  return stopped
             ? UserText(NN_(u"stopped after %1 of %2 file: ", u"stopped after %1 of %2 files: "),
                        count, {number(done), number(total)})
             : UserText(
                   NN_(u"interrupted after %1 of %2 file: ", u"interrupted after %1 of %2 files: "),
                   count, {number(done), number(total)});
}

UserText closing(const std::string& undoCommand) {
  if (undoCommand.empty()) return {};
  return UserText(N_(u"; undo with: %1"), {UserText::Outside(common::TextFromUtf8(undoCommand))});
}

}  // namespace

std::string Thousands(int64_t number) {
  // The sign stays out of the digits so that the grouping does not count it; otherwise -200000
  // would become "-,200,000".
  const std::string digits = std::to_string(number < 0 ? -number : number);
  std::string grouped = number < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
    // with 6 left and one with 3 left. Testing i > 0 keeps 999 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

UserText RunSummary(const RunCounts& counts, const std::string& undoCommand) {
  UserText summary =
      opening(counts.Stamped + counts.Failed, counts.Files, counts.Cancelled, counts.Stopped);
  if (counts.DryRun)
    summary += UserText(N_(u"%1 would be stamped, %2 would fail"),
                        {number(counts.Stamped), number(counts.Failed)});
  else
    summary +=
        UserText(N_(u"%1 stamped, %2 failed"), {number(counts.Stamped), number(counts.Failed)});
  if (counts.Skipped > 0)
    summary += UserText(NN_(u", %1 path skipped", u", %1 paths skipped"),
                        static_cast<uint64_t>(counts.Skipped), {number(counts.Skipped)});
  return summary + closing(undoCommand);
}

std::vector<UserText> LeftAloneLines(const batch::LeftAlone& counts) {
  std::vector<UserText> lines;
  // The check for a positive count both leaves out kinds that were not met and keeps the cast from
  // wrapping. Lines appear in the order of the calls below.
  const auto add = [&](int64_t count, common::PluralCatalogId text) {
    if (count > 0) lines.push_back(UserText(text, static_cast<uint64_t>(count), {number(count)}));
  };
  add(counts.Eml, NN_(u"%1 .eml file left alone; --kind=eml stamps it",
                      u"%1 .eml files left alone; --kind=eml stamps them"));
  add(counts.Emlx, NN_(u"%1 Apple Mail file left alone; --kind=emlx stamps it",
                       u"%1 Apple Mail files left alone; --kind=emlx stamps them"));
  add(counts.Msg, NN_(u"%1 Outlook item left alone; --kind=msg stamps it",
                      u"%1 Outlook items left alone; --kind=msg stamps them"));
  add(counts.Maildir, NN_(u"%1 Maildir message left alone; --kind=maildir stamps it",
                          u"%1 Maildir messages left alone; --kind=maildir stamps them"));
  return lines;
}

UserText UndoSummary(const UndoSummaryCounts& counts, NextStep step, const std::string& command) {
  // The files dealt with so far, for "after %1 of %2". Damaged is not added because it counts
  // journal lines, not files.
  const int done =
      counts.Restored + counts.AlreadyBack + counts.LeftAlone + counts.Gone + counts.Failed;
  UserText summary = opening(done, counts.Files, counts.Cancelled, counts.Stopped) +
                     UserText(N_(u"%1 put back, "), {number(counts.Restored)});
  // This clause ends with its comma because the "left alone" clause always follows; the optional
  // clauses after that one begin with theirs instead.
  if (counts.AlreadyBack > 0)
    summary += UserText(N_(u"%1 had their earlier time already, "), {number(counts.AlreadyBack)});
  summary += UserText(N_(u"%1 left alone (changed since the run), %2 gone"),
                      {number(counts.LeftAlone), number(counts.Gone)});
  if (counts.Failed > 0) summary += UserText(N_(u", %1 failed"), {number(counts.Failed)});
  if (counts.Damaged > 0)
    summary += UserText(
        NN_(u", %1 damaged journal line passed over", u", %1 damaged journal lines passed over"),
        static_cast<uint64_t>(counts.Damaged), {number(counts.Damaged)});
  // Without a command, step has no effect.
  if (command.empty()) return summary;
  const UserText shown = UserText::Outside(common::TextFromUtf8(command));
  switch (step) {
    case NextStep::Undo:
      return summary + UserText(N_(u"; undo with: %1"), {shown});
    case NextStep::Redo:
      return summary + UserText(N_(u"; redo with: %1"), {shown});
    case NextStep::Finish:
      return summary + UserText(N_(u"; finish with: %1"), {shown});
  }
  return summary;
}

UserText ReasonName(batch::FailureKind kind) {
  switch (kind) {
    case batch::FailureKind::Unreadable:
      return UserText(N_(u"unreadable"));
    case batch::FailureKind::NoDate:
      return UserText(N_(u"no Date header"));
    case batch::FailureKind::DateNotUnderstood:
      return UserText(N_(u"date not understood"));
    case batch::FailureKind::OutsideFileTimes:
      return UserText(N_(u"outside 1980–2107"));
    case batch::FailureKind::NotWritten:
      return UserText(N_(u"time not set"));
    case batch::FailureKind::Other:
      // Leaves the switch for the shared return, which also serves a value that matches no
      // enumerator.
      break;
  }
  return UserText(N_(u"other"));
}

UserText FailuresByReason(const std::vector<batch::FailureKind>& failures) {
  if (failures.size() <= kFailuresCountedByReason) return {};
  // Each kind must stand at the position of its numeric value: counts is indexed by the cast
  // enumerator, and kKinds turns that index back into a kind for its name. Other has to be at 0,
  // the index rank moves to the end. A new kind needs an entry here, or its count would land
  // outside the array.
  static constexpr std::array kKinds = {batch::FailureKind::Other,
                                        batch::FailureKind::Unreadable,
                                        batch::FailureKind::NoDate,
                                        batch::FailureKind::DateNotUnderstood,
                                        batch::FailureKind::OutsideFileTimes,
                                        batch::FailureKind::NotWritten};
  std::array<int64_t, kKinds.size()> counts{};
  for (const batch::FailureKind kind : failures) ++counts[static_cast<size_t>(kind)];
  std::array<size_t, kKinds.size()> order{};
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The order of FailureKind between kinds of the same count, but "other" last.
  const auto rank = [&](size_t kind) { return kind == 0 ? kKinds.size() : kind; };
  // Sorts indexes, not counts, so that each count keeps its kind. With 2,900 at index 2, 400 at 3
  // and 165 at 4, the order begins 2, 3, 4; the kinds with zero follow.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return counts[a] != counts[b] ? counts[a] > counts[b] : rank(a) < rank(b);
  });
  UserText reasons;
  for (const size_t kind : order) {
    if (counts[kind] == 0) continue;
    if (!reasons.Empty()) reasons += UserText(N_(u", "));
    reasons += UserText(N_(u"%1 %2"), {number(counts[kind]), ReasonName(kKinds[kind])});
  }
  return UserText(N_(u"%1 failed: %2"),
                  {number(static_cast<int64_t>(failures.size())), std::move(reasons)});
}

}  // namespace quillmark::cli
