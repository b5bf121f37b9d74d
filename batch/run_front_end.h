// What one batch run asks of the front end that started it. The worker calls these and waits
// until each is done: the window program performs them on its user-interface thread, the
// console front end at once. Every value travels with its call.
#pragma once

#include <string>
#include <vector>

#include "batch/error_entry.h"
#include "batch/skipped_path.h"
#include "common/date_time.h"

namespace quillmark::batch {

class RunFrontEnd {
 public:
  virtual ~RunFrontEnd() = default;

  // Hand-overs.
  virtual void SetStatusText(const std::u16string& text) = 0;
  virtual void SetProgressMax(int count) = 0;
  virtual void SetProgressPosition(int count) = 0;
  // A modal warning; returns when the user has closed it.
  virtual void ShowWarning(const std::u16string& text) = 0;
  // Replaces the error list's lines with the report.
  virtual void ShowReport(const std::vector<std::u16string>& lines) = 0;

  // The cancellation query: has this run been asked to stop?
  virtual bool CancellationRequested() = 0;

  // A file got its new time stamp (or, in a dry run, would get it). Not a hand-over: the window
  // program does not use it; the console front end prints it when asked to.
  virtual void FileStamped(const std::u16string& fileName, common::TDateTime localTime) {
    (void)fileName;
    (void)localTime;
  }

  // A file could not be stamped (its error entry has just been made). Not a hand-over either:
  // the console front end counts failures and prints them in a dry run.
  virtual void FileFailed(const std::u16string& fileName, const std::u16string& detail) {
    (void)fileName;
    (void)detail;
  }

  // A file could not be stamped: its error entry, which tells what failed, and its detail in the
  // language the run speaks. Not a hand-over. By default the same as FileFailed.
  virtual void StampFailed(const ErrorEntry& entry, const std::u16string& detail) {
    FileFailed(entry.FileName, detail);
  }

  // A path the run was given, or met on its walk, that is not stamped: neither a folder nor a
  // message file, or a folder whose entries cannot be read. Nothing else in the run changes.
  // Not a hand-over: the window program lets these pass; the console front end names each one.
  virtual void PathSkipped(const std::u16string& path, const SkippedPath& why) {
    (void)path;
    (void)why;
  }

  // The file list is complete and stamping begins; count files are on it. Not a hand-over: the
  // console front end counts with it for its summary.
  virtual void FilesListed(int count) { (void)count; }

  // The run keeps its undo journal in this file (the file system's bytes), made before the first
  // file is changed. Not a hand-over: the console front end names the journal in its summary.
  virtual void JournalStarted(const std::string& path) { (void)path; }
};

}  // namespace quillmark::batch
