// Stamping one message file: its header block is read, the Date header converted to a local
// date-time, packed into the 2-second file-date form and written as the file's last-write time.
// Also the texts a failure is shown with.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/error_entry.h"
#include "batch/file_date.h"
#include "batch/journal.h"
#include "common/date_time.h"
#include "common/exceptions.h"
#include "common/user_text.h"
#include "platform/services.h"

namespace quillmark::batch {

// The failures of StampFile a front end tells apart (see FailureKind); each carries the text of
// its base class, which the report and the log show.
// No Date header, or an empty one (nor, with FallbackReceived, a Received date).
class ENoDate : public common::EConvertError {
  using EConvertError::EConvertError;
};
// A Date that the conversion does not understand.
class EDateNotUnderstood : public common::EConvertError {
  using EConvertError::EConvertError;
};
// The system refused to open the file for its new time or to set it.
class ETimeStampNotSet : public common::Exception {
  using Exception::Exception;
};
// A date the packed file date cannot hold (before 1980, after 2107): refused as the system
// refuses it, also in a dry run, where nothing is tried.
class EOutsideFileTimes : public ETimeStampNotSet {
  using ETimeStampNotSet::ETimeStampNotSet;
};

// What kind of failure an exception StampFile (or the load) threw is.
FailureKind FailureKindOf(const std::exception& error);

// Opens the existing file for writing (exclusively), turns the packed local time into UTC with
// the local zone's offset in force now (not the one in force on that date) and sets it as the
// last-write time; the access time is left alone. Every failure throws and leaves the file's
// time as it was. A step the system refuses throws the time-stamp failure: its message, a line
// feed and the system's text for its error code (a packed value that is no date and time, 0
// among them, is refused with the system's invalid-argument code, after the open). A zone that
// cannot be read throws EQmFailedToRetreiveTimeZoneInfo. With a journal, the time the opened file
// has, the time it gets and its identity are recorded once it is open and before its time is set
// (a value that is no date records nothing); a journal that cannot be written throws
// EJournalError and the file keeps its time. A file that cannot be opened is not changed and has
// no record.
void WriteFileTimeStamp(const std::u16string& fileName, FileDate packed,
                        const platform::Services& services, JournalWriter* journal);

struct StampOptions {
  // Everything but the writing is done, and a packed value that would be refused fails as the
  // writing would.
  bool DryRun = false;
  // The Date must be an RFC 5322 date-time; nothing else is read.
  bool Strict = false;
  // A message without a Date (or with an empty one) takes the date that ends its topmost
  // Received header, the text after its last ";", read by the same rules.
  bool FallbackReceived = false;
  // Where each change is recorded before it is made; none when null.
  JournalWriter* Journal = nullptr;
};

// Returns the local time the file was stamped with (the packed value, to 2 seconds). Throws the
// failure of each step otherwise. The local zone is asked once for the file (see ZoneAskedOnce).
// The file opened for the stamp must be the one whose Date was read: when both identities are
// known and differ (the file was replaced in between), nothing is changed and the failure says
// so. The halves, ReadFileDate and OpenForStamp with FinishStamp, let a run read files ahead of
// their turn.
common::TDateTime StampFile(const std::u16string& fileName, const platform::Services& services,
                            const StampOptions& options);

// The reading half of StampFile: the header block loaded, its Date (or with FallbackReceived
// the Received date) taken, converted (strictly with Strict) and packed. The identity of the
// file read goes to read (unknown where the system cannot tell it). Throws the failure of each
// step. A Date the load already read as an Internet date above 1.0 is taken from the load rather
// than converted again (the same text and zone give the same moment), so the zone is asked once
// for such a file even when it is not a ZoneAskedOnce.
FileDate ReadFileDate(const std::u16string& fileName, const platform::Services& services,
                      const StampOptions& options, platform::FileIdentity& read);

// A file opened for its new time, which it does not have yet.
struct OpenedStamp {
  std::unique_ptr<platform::WritableFile> File;  // none in a dry run
  int64_t Seconds = 0;          // the time it gets (UTC)
  common::TDateTime Local = 0;  // the same time in local time, as stamped
  // With a journal: the change about to be made, its time before read through File.
  std::optional<JournalRecord> Record;
};

// Whether the file opened for a stamp may take the value read.
enum class StampOpen {
  Opened,
  // The file was read ahead of its turn, and what is there now cannot be shown to be the file
  // read: the open failed (a folder or a FIFO put in its place, or any other refusal), or it
  // found another file, or either identity is unknown. Nothing was opened or changed; the file
  // is to be read again at its turn (StampFile), as a run taking one file at a time reads it.
  ReadAgain,
};

// The first half of the stamp of a value ReadFileDate read from the file of identity read: the
// file is opened for writing, checked to be that file, and the time it gets worked out; with the
// options' journal its record is made (not written). With readAhead unset the read came just
// before, at the file's turn, and what ReadAgain stands for throws instead: the open's failure,
// or the replaced file's failure when both identities are known and differ. Then a value that is
// no date is refused, and a zone that cannot be read throws. A dry run opens nothing and only
// refuses a value that is no date.
StampOpen OpenForStamp(const std::u16string& fileName, FileDate packed,
                       platform::FileIdentity read, bool readAhead,
                       const platform::Services& services, const StampOptions& options,
                       OpenedStamp& opened);

// The second half: the opened file gets its time and is closed (also when the time is refused,
// which throws the time-stamp failure). Returns the local time stamped. The record, if any, must
// have been written before.
common::TDateTime FinishStamp(OpenedStamp& opened);

// The local zone asked at most once, for one file: its load, the conversion of its Date and
// the writing of its time then see one offset, read when it was first needed, instead of asking
// three times. The date is converted to local time and back to UTC with the same offset, so a
// change of offset between the reading and the writing cannot shift the stamp. Not shared
// between threads at once.
class ZoneAskedOnce final : public platform::TimeZone {
 public:
  explicit ZoneAskedOnce(const platform::TimeZone& zone) : FZone(zone) {}
  platform::TimeZoneInformation GetTimeZoneInformation() const override;
  // The offset at another moment is not the offset now: asked afresh.
  std::optional<int32_t> UtcOffsetSecondsAt(int64_t unixSeconds) const override {
    return FZone.UtcOffsetSecondsAt(unixSeconds);
  }

 private:
  const platform::TimeZone& FZone;
  mutable std::optional<platform::TimeZoneInformation> FInfo;
};

// The warning box text for a failure other than a file that cannot be loaded: seven lines,
// each followed by CR LF.
common::UserText WarningBoxText(const std::u16string& fileName, const common::UserText& detail);

}  // namespace quillmark::batch
