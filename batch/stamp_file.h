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
#include "batch/own_stamps.h"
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
// cannot be read throws EQmFailedToRetreiveTimeZoneInfo. With a journal, the file's time before and
// the time it gets are recorded before the open (a value that is no date records nothing); a
// journal that cannot be written throws EJournalError and the file keeps its time.
void WriteFileTimeStamp(const std::u16string& fileName, FileDate packed,
                        const platform::Services& services, JournalWriter* journal);

// The record of the change WriteFileDate makes to a file loaded as load saw it, made before the
// file is opened: a record names a file about to be changed, and a file that then cannot be
// opened keeps the time its record gives as before. None for a packed value that is no date:
// that change is refused, and nothing is recorded. The time before is the load's when stamps
// tells that it holds; otherwise the file's status is read again by path, which must come after
// every stamp of the same file the run has made (see OwnStamps). Where the record cannot be made
// so (that status finds no regular file with a time, the zone cannot be read), the file is
// opened first as its stamp would open it: a file that cannot be opened throws that failure,
// as the stamp would, and an opened one gives its time or the zone's failure.
std::optional<JournalRecord> RecordBeforeStamp(const std::u16string& fileName, FileDate packed,
                                               const TimeAtLoad& load,
                                               const platform::Services& services,
                                               const OwnStamps& stamps);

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
  // Where the run counts its stamps, so that a record can carry the time its file's load saw
  // (see OwnStamps). None: a record's time is read again by path.
  OwnStamps* Stamps = nullptr;
};

// Returns the local time the file was stamped with (the packed value, to 2 seconds). Throws the
// failure of each step otherwise. The local zone is asked once for the file (see ZoneAskedOnce).
// The two halves, ReadFileDate and WriteFileDate, let a run read files ahead of their turn.
common::TDateTime StampFile(const std::u16string& fileName, const platform::Services& services,
                            const StampOptions& options);

// The reading half of StampFile: the header block loaded, its Date (or with FallbackReceived
// the Received date) taken, converted (strictly with Strict) and packed. What the load saw of
// the file goes to load. Throws the failure of each step. A Date the load already read as an
// Internet date above 1.0 is taken from the load rather than converted again (the same text and
// zone give the same moment), so the zone is asked once for such a file even when it is not a
// ZoneAskedOnce.
FileDate ReadFileDate(const std::u16string& fileName, const platform::Services& services,
                      const StampOptions& options, TimeAtLoad& load);

// The writing half of StampFile for the value and the load ReadFileDate gave:
// WriteFileTimeStamp with the options' journal (the record as RecordBeforeStamp makes it), or in
// a dry run only its refusal of a value that is no date. Returns the local time stamped; the
// packed value is unpacked once for both.
common::TDateTime WriteFileDate(const std::u16string& fileName, FileDate packed,
                                const TimeAtLoad& load, const platform::Services& services,
                                const StampOptions& options);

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
