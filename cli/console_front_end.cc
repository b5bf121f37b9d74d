/*
 * Turns the events of a batch run into console output: result lines on one stream, and progress,
 * warnings, skipped paths and the report on the other. Both may go to the same place, so a method
 * that writes lines of its own first clears the progress line, and one that writes to the error
 * stream also flushes the output stream. Outside text passes through outText or errText, which
 * escape it by whether their own stream is a terminal. Counts and failures are gathered even when
 * nothing is printed, for the getters to give out afterwards.
 */
#include "cli/console_front_end.h"

#include <cstdio>
#include <cstdlib>

#include "batch/error_report.h"
#include "cli/console_text.h"
#include "cli/run_console.h"
#include "common/system_error.h"
#include "common/text_convert.h"

namespace quillmark::cli {
namespace {

// As wide as a shown time, so that the names of --dry-run's lines stand in one column.
constexpr int kTimeColumn = 25;

// A Date text as the message's bytes have it, one character per byte, read as UTF-8 where
// those bytes are UTF-8 (and hold more than ASCII); otherwise as it stands.
std::u16string utf8Reading(std::u16string_view text) {
  std::string bytes;
  bool beyondAscii = false;
  for (const char16_t c : text) {
    // A unit above 0xFF cannot stand for one byte, so the text is not in the
    // one-byte-per-character form and is given back whole.
    if (c > 0xFF) return std::u16string(text);
    beyondAscii = beyondAscii || c > 0x7F;
    bytes += static_cast<char>(c);
  }
  if (!beyondAscii) return std::u16string(text);
  // The units C3 A9 become the one character é; a lone E9 is not valid UTF-8, so a text with it
  // comes back unchanged.
  return common::TextFromStrictUtf8(bytes).value_or(std::u16string(text));
}

}  // namespace

std::u16string PaddedToColumns(std::u16string text, int columns) {
  // Columns are counted, not units: 日本 is two units but four columns, so a width of 25 adds 21
  // blanks. A text that is already wider is returned uncut.
  const int shown = TerminalColumns(text);
  if (shown < columns) text.append(static_cast<size_t>(columns - shown), u' ');
  return text;
}

std::u16string ConsoleReason(const batch::ErrorEntry& entry, const common::MessageCatalog& texts) {
  std::u16string reason;
  switch (entry.Kind) {
    case batch::FailureKind::NoDate:
      reason = common::UserText(common::N_(u"no Date header")).In(texts);
      break;
    case batch::FailureKind::OutsideFileTimes:
      reason = common::UserText(
                   common::N_(u"the date lies outside 1980–2107, which a file time holds here"))
                   .In(texts);
      break;
    case batch::FailureKind::DateNotUnderstood:
      // The only outside text of such a failure is its Date.
      entry.Detail.Render(texts, [&](std::u16string_view run, bool outside) {
        // Only the outside runs are read again as bytes; the message's own words are proper text
        // already.
        reason += outside ? utf8Reading(run) : std::u16string(run);
      });
      break;
    default:
      reason = entry.Detail.In(texts);
      break;
  }
  // Each break character becomes a blank of its own, so CR LF gives two. The dry-run line is
  // written with LineBreaks::Escape, which would otherwise show them as escapes on a terminal.
  for (char16_t& c : reason)
    if (c == u'\n' || c == u'\r') c = u' ';
  return reason;
}

std::u16string FormatShownTime(const batch::ShownTime& shown, const common::MessageCatalog& texts) {
  common::DateTimeParts p;
  if (!common::TryDecodeDateTime(shown.Local, p))
    return common::UserText(common::N_(u"(no date)")).In(texts);
  // The sign is printed apart, so the digits come from the absolute value: -12600 seconds gives
  // 210 minutes and so -0330. Dividing the negative number would put a minus into both fields.
  const int offsetMinutes = std::abs(shown.UtcOffsetSeconds) / 60;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d %c%02d%02d", p.Year, p.Month,
                p.Day, p.Hour, p.Minute, p.Second, shown.UtcOffsetSeconds < 0 ? '-' : '+',
                offsetMinutes / 60, offsetMinutes % 60);
  return common::AsciiToText(buffer);
}

// The streams, the cancel flag and the zone are held by reference and must outlive this object.
// The settings are copied, but Texts in them is a pointer, so that catalog must live as long too.
ConsoleFrontEnd::ConsoleFrontEnd(std::ostream& out, std::ostream& err,
                                 const ConsoleSettings& settings,
                                 const std::atomic<bool>& cancelFlag, platform::Terminal& terminal,
                                 const platform::TimeZone& zone)
    : FOut(out),
      FErr(err),
      FSettings(settings),
      FCancelFlag(cancelFlag),
      FZone(zone),
      FProgress(err, terminal, settings.Progress) {}

std::string ConsoleFrontEnd::outText(std::u16string_view text, LineBreaks lineBreaks) const {
  return ConsoleText(text, FSettings.OutIsTerminal, lineBreaks);
}

const common::MessageCatalog& ConsoleFrontEnd::texts() const {
  return FSettings.Texts ? *FSettings.Texts : common::SourceLanguage();
}

std::vector<batch::FailureKind> ConsoleFrontEnd::FailureKinds() const {
  std::vector<batch::FailureKind> kinds;
  kinds.reserve(FFailures.size());
  for (const batch::ErrorEntry& entry : FFailures) kinds.push_back(entry.Kind);
  return kinds;
}

std::string ConsoleFrontEnd::errText(std::u16string_view text, LineBreaks lineBreaks) const {
  return ConsoleText(text, FSettings.ErrIsTerminal, lineBreaks);
}

void ConsoleFrontEnd::SetStatusText(const std::u16string& text) { FProgress.SetStatus(text); }

void ConsoleFrontEnd::SetProgressMax(int count) { FProgress.SetMax(count); }

void ConsoleFrontEnd::SetProgressPosition(int count) { FProgress.SetPosition(count); }

void ConsoleFrontEnd::ShowWarning(const std::u16string& text) {
  FProgress.Clear();
  FOut << std::flush;  // keeps the order when both streams go to one place
  std::string shown = errText(text, LineBreaks::Keep);
  // A text that ends in a line break gets no second one here, so with or without it one blank line
  // follows.
  if (shown.empty() || shown.back() != '\n') shown += '\n';
  FErr << shown << '\n' << std::flush;  // a blank line between one warning and the next
}

void ConsoleFrontEnd::ShowReport(const std::vector<std::u16string>& lines) {
  FProgress.Clear();
  FOut << std::flush;
  for (const std::u16string& line : lines) FErr << errText(line, LineBreaks::Keep) << '\n';
  FErr << std::flush;
}

bool ConsoleFrontEnd::CancellationRequested() {
  // Once seen, the request sticks: Cancelled() reports what the run was told here, not the present
  // value of the flag. Relaxed order is enough, as nothing else is read here on the strength of
  // the flag.
  if (FCancelFlag.load(std::memory_order_relaxed)) FCancelled = true;
  return FCancelled;
}

void ConsoleFrontEnd::FileStamped(const std::u16string& fileName, common::TDateTime localTime) {
  // Counted before the print check, so StampedCount() is also right in a run that lists nothing.
  ++FStampedCount;
  if (!FSettings.PrintStamped) return;
  FProgress.Clear();
  // The local time is turned back into a moment first, because the offset to show depends on the
  // moment, as with summer and winter time.
  const batch::ShownTime shown = batch::ShowMoment(batch::StampedMoment(localTime, FZone), FZone);
  FOut << outText(PaddedToColumns(FormatShownTime(shown, texts()), kTimeColumn), LineBreaks::Keep)
       << "  " << outText(fileName, LineBreaks::Escape) << '\n';
  if (FSettings.Progress) FOut << std::flush;  // before the progress line is drawn again
}

void ConsoleFrontEnd::FileFailed(const std::u16string& fileName, const std::u16string& detail) {
  // No kind comes with this call, so the entry is built without one and has ErrorEntry's default.
  StampFailed({fileName, common::UserText::Plain(detail)}, detail);
}

void ConsoleFrontEnd::StampFailed(const batch::ErrorEntry& entry, const std::u16string& detail) {
  // Kept as shown (already in its language) for the report of an interrupted run.
  FFailures.push_back({entry.FileName, common::UserText::Plain(detail), entry.Kind});
  // The failure is kept by now, and FailedCount() is the size of that list; only a dry run prints
  // a line here as well.
  if (!FSettings.DryRun) return;
  FProgress.Clear();
  const std::u16string failed = common::UserText(common::N_(u"failed")).In(texts());
  // The reason is made from entry, not from detail, since ConsoleReason needs the kind and must
  // tell outside text from the rest.
  FOut << outText(PaddedToColumns(failed, kTimeColumn), LineBreaks::Keep) << "  "
       << outText(entry.FileName, LineBreaks::Escape) << ": "
       << outText(ConsoleReason(entry, texts()), LineBreaks::Escape) << '\n';
  if (FSettings.Progress) FOut << std::flush;
}

void ConsoleFrontEnd::PathSkipped(const std::u16string& path, const batch::SkippedPath& why) {
  ++FSkippedCount;
  FProgress.Clear();
  FOut << std::flush;
  using common::N_;
  using common::UserText;
  UserText reason;
  switch (why.Reason) {
    case batch::SkipReason::NotFound:
    case batch::SkipReason::FolderNotListed:
      // These two reasons are explained by the system error in why.Error; the other ones have
      // fixed words and do not read it.
      reason = UserText::Plain(common::SystemErrorText(why.Error));
      break;
    case batch::SkipReason::NotAMessageFile:
      reason = UserText(N_(u"not a message file (*.eml)"));
      break;
    case batch::SkipReason::NotARegularFile:
      reason = UserText(N_(u"not a regular file"));
      break;
  }
  const UserText line =
      why.Reason == batch::SkipReason::FolderNotListed
          ? UserText(N_(u"cannot search '%1': %2"), {UserText::Outside(path), std::move(reason)})
          : UserText(N_(u"cannot stamp '%1': %2"), {UserText::Outside(path), std::move(reason)});
  FErr << kProgramName << ": " << errText(line.In(texts()), LineBreaks::Escape) << '\n'
       << std::flush;
}

void ConsoleFrontEnd::ShowFailuresSoFar(const common::MessageCatalog& texts) {
  // Here texts is the caller's catalog and hides the method of that name. Without failures nothing
  // is written, not even an empty report.
  if (!FFailures.empty()) ShowReport(batch::BuildReport(FFailures, texts));
}

void ConsoleFrontEnd::Finish() {
  FProgress.Clear();
  // Pushes out the result lines, so that what the caller writes to the error stream next comes
  // after them.
  FOut << std::flush;
}

}  // namespace quillmark::cli
