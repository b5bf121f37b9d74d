// The undo journal. Before a run changes a file's last-write time it writes down the file's
// path, the time the file had (to the nanosecond) and the time it gets, so that the run can be
// taken back later, also after it was killed half-way: each record is handed to the system
// before the file it names is touched.
//
// A journal is a plain text file, UTF-8 with LF line ends, one record per line, its fields
// separated by one blank:
//
//   quillmark-journal 2                 the format and its version; always the first line
//   run 42                              the run's number in its folder (see below)
//   program quillmark-cli               the program that ran
//   started 1714558830.123456789        when the run began
//   target /home/me/Mail/2011           each path the run was given, in order
//   undoes /home/me/.local/...journal   (an undo run only) the journal it takes back
//   file 1714000000.123456789 1300152030.000000000 803:1a2b /home/me/Mail/2011/a.eml
//                                       a file about to be changed: the time it has, the time it
//                                       gets, its identity and its path; written once the file is
//                                       open for the change (the time and identity are read
//                                       through it) and before its time is set
//   end files=3 changed=2 failed=1      the run's counts, when it came to an end (" cancelled"
//                                       follows for a run that was told to stop)
//
// The identity is the file's volume (device) and file number, each in lower-case hexadecimal,
// joined by ":" (see platform::FileIdentity), or "-" where the run could not tell it. Version 1
// journals, written before identities were kept, have no such field; they are read as records
// of unknown identity.
//
// Times are seconds since 1970-01-01 00:00 UTC with nine decimals, written as one signed decimal
// number (-1.500000000 is half a second before the one at 0), as `date -d @TIME` reads them.
// Paths are absolute: a relative one is put after the run's current folder (on Windows, resolved
// against it as Windows does). They are the file system's exact bytes, with these escaped: as
// \xHH each byte of a control character (below 0x20, 0x7F, U+0080 to U+009F) and every byte that
// is not part of well-formed UTF-8, and as \\ a backslash that would otherwise be read as the
// start of an escape (one followed by a backslash or an "x", written or escaped); any other
// backslash stands for itself, so "C:\Mail\a.eml" is written as it is. Read back, \\ is always
// one backslash (a writer may double every backslash) and \x must begin \xHH. A path runs to
// the end of its line, blanks included.
//
// Runs are ordered by their numbers, not by their clock: the folder hands out each number, one
// above the highest of the journals in it, while the new run holds a lock on the folder's lock
// file (runs.lock), so that two runs started at once get two numbers, and a run that dies holding
// it gives it back with its process. The number is in the journal's name, so that the folder is
// ordered without reading a journal (one being written is locked), and in its head:
// run-000042-20240501T102030.123456789Z.journal. The time in the name and the start time, taken
// from a clock that may be wrong, only inform. Journals written before numbers were kept
// (run-20240501T102030.123456789Z.journal) have none; they come before every numbered one, by
// their names.
//
// A journal without an end line is that of a run that was killed; a last line without its line
// feed is a record whose file had not been changed yet, and is not read. A line that cannot be
// understood (one a crash filled with NULs, or longer than kMaxJournalLine) is damaged: it is
// counted and named, and the lines around it are read as they are.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/exceptions.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace quillmark::batch {

// The journal cannot be made, written or read. It ends a run before the file at hand is changed.
class EJournalError : public common::Exception {
  using common::Exception::Exception;
};

struct JournalSettings {
  // The folder the journals are kept in (the file system's bytes); made when missing. Empty when
  // none is known, which stops a run that is to keep a journal.
  std::string Folder;
  // The program the run belongs to, as --list-runs shows it.
  std::string Program;
  // When the run starts; must be set.
  const platform::Clock* Clock = nullptr;
  // The journals of this many runs are kept, the new one included; older ones are removed when a
  // new run starts.
  int Keep = 20;
};

struct JournalCounts {
  int Files = 0;    // files the run worked on
  int Changed = 0;  // of them, those that got a new time
  int Failed = 0;   // those that did not (an undo: left alone, gone or refused)
  bool Cancelled = false;
};

struct JournalRecord {
  std::string Path;  // absolute, the file system's bytes
  // The time the file had just before the change, read through the file opened for it: after
  // every earlier change the run made to the same file.
  platform::FileTime Before;
  platform::FileTime After;
  // The file the record is about: the one whose time Before is. Unknown in journals of the
  // first version.
  platform::FileIdentity Identity;
};

// The longest line a journal may hold. A record of the longest path the systems allow (32,767
// UTF-16 units on Windows, up to 3 bytes each, every byte written as \xHH at worst) fits within
// it four times over; a longer line is damaged and the reader keeps none of it.
inline constexpr size_t kMaxJournalLine = size_t{1} << 20;

struct Journal {
  uint64_t Run = 0;  // the run's number in its folder; 0 for a journal written before numbers
  std::string Program;
  platform::FileTime Started;
  std::vector<std::string> Targets;
  std::string Undoes;  // the journal an undo run takes back; empty for a stamping run
  std::vector<JournalRecord> Records;
  int RecordCount = 0;                     // also when the records themselves were not kept
  bool Ended = false;                      // false for a run that was killed
  JournalCounts Counts;                    // valid when Ended
  bool ChangesTimes = false;               // some record gives its file another time than it had
  int DamagedLines = 0;                    // lines that were not understood and were skipped
  std::vector<size_t> DamagedLineNumbers;  // the first kDamagedLinesNamed of them, from 1
};

inline constexpr size_t kDamagedLinesNamed = 10;

// Writes one run's journal as the run goes.
class JournalWriter final {
 public:
  // Makes the folder, takes the next run number, removes the oldest journals so that Keep remain
  // with the new one, creates the new journal and writes its head (targets: the paths the run was
  // given; undoes: the journal an undo run takes back, or empty). Throws EJournalError.
  JournalWriter(const JournalSettings& settings, const std::vector<std::u16string>& targets,
                const std::string& undoes, const platform::FileSystem& files);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Writes the record of a file about to be changed, at once: a run killed after this returns
  // leaves it in the journal. The path is the one the run opens the file by. Throws
  // EJournalError when it cannot be written, and then the file must stay as it is.
  void Record(const JournalRecord& record);
  // The records of several files about to be changed, in one write made before any of them is
  // changed. Throws EJournalError as Record, and then none of them may be changed. A run killed
  // while the write is under way leaves whole lines of some of them at most, and no file changed.
  void Record(std::span<const JournalRecord> records);

  // Writes the end line and closes the journal; a journal with no record is removed instead, as
  // there is nothing to take back (unless KeepWithoutRecords was called). False when the end
  // cannot be written: the journal then reads as that of a killed run, with every record in it.
  bool Finish(const JournalCounts& counts);
  // Keeps the journal when it ends without a record: an undo that found every file back already
  // has still taken its run back, and the history of runs must know it.
  void KeepWithoutRecords() { FKeepEmpty = true; }

  // The journal's file (the file system's bytes).
  const std::string& Path() const { return FPath; }
  int RecordCount() const { return FRecordCount; }
  uint64_t Run() const { return FRun; }

 private:
  // The path as it is when it stands on its own, else made absolute in `made`.
  std::string_view absolute(std::string_view path, std::string& made) const;
  void appendRecord(const JournalRecord& record);
  void write(const std::string& text);

  const platform::FileSystem& FFiles;
  std::unique_ptr<platform::WritableFile> FFile;
  std::string FPath;
  std::string FCurrentFolder;
  int FCurrentFolderError = 0;
  int FRecordCount = 0;
  uint64_t FRun = 0;
  bool FKeepEmpty = false;
  std::string FLines;  // the records of one write
  std::string FMade;   // one record's path made absolute
};

// Reads a journal, in time linear in its size and in memory bounded by what it keeps. With
// keepRecords unset only their number is kept (for a listing of many long journals). Only a
// regular file is read (a link to a device or a FIFO is refused without being opened). Throws
// EJournalError for a file that cannot be read or is no journal (its first line is not the
// format's); damaged lines further on are counted in the journal instead.
Journal ReadJournal(const std::string& path, const platform::FileSystem& files, bool keepRecords);

// The journals in the folder, oldest run first (the file system's bytes): by the run numbers
// their names carry, those without one first, by name. A folder that does not exist holds
// none; one that cannot be listed throws EJournalError.
std::vector<std::string> JournalFiles(const std::string& folder, const platform::FileSystem& files);

// A journal's name: the last part of its path.
std::string_view JournalFileName(std::string_view path);

// The pieces of the format, for tools and tests.
std::string FileTimeText(platform::FileTime time);
void AppendFileTimeText(std::string& text, platform::FileTime time);
bool ReadFileTimeText(std::string_view text, platform::FileTime& time);
std::string EscapeJournalPath(std::string_view bytes);
void AppendEscapedJournalPath(std::string& text, std::string_view bytes);
bool UnescapeJournalPath(std::string_view text, std::string& bytes);
void AppendFileIdentityText(std::string& text, platform::FileIdentity identity);
bool ReadFileIdentityText(std::string_view text, platform::FileIdentity& identity);

}  // namespace quillmark::batch
