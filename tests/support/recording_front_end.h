// A front end for tests: it records every hand-over and notification of a run as one line of
// text, in order, and answers the cancellation query with "stop" from a chosen query on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "batch/run_front_end.h"
#include "common/text_convert.h"

namespace quillmark::testing {

class RecordingFrontEnd : public batch::RunFrontEnd {
 public:
  // cancelAtQuery: the 1-based number of the first cancellation query answered with true;
  // 0 never cancels.
  explicit RecordingFrontEnd(int cancelAtQuery = 0) : FCancelAtQuery(cancelAtQuery) {}

  void SetStatusText(const std::u16string& text) override { add("status " + utf8(text)); }
  void SetProgressMax(int count) override { add("max " + std::to_string(count)); }
  void SetProgressPosition(int count) override { add("pos " + std::to_string(count)); }
  void ShowWarning(const std::u16string& text) override {
    Warnings.push_back(text);
    add("warning");
  }
  void ShowReport(const std::vector<std::u16string>& lines) override {
    Report = lines;
    add("report");
  }
  bool CancellationRequested() override {
    ++Queries;
    const bool stop = FCancelAtQuery != 0 && Queries >= FCancelAtQuery;
    add(stop ? "check: stop" : "check");
    return stop;
  }
  void FileStamped(const std::u16string& fileName, common::TDateTime) override {
    Stamped.push_back(fileName);
    add("stamped " + utf8(fileName));
  }
  void FileFailed(const std::u16string& fileName, const std::u16string& detail) override {
    Failed.push_back({fileName, detail});
    add("failed " + utf8(fileName));
  }
  void PathSkipped(const std::u16string& path, const batch::SkippedPath& why) override {
    Skipped.push_back({path, why});
    add("skipped " + utf8(path));
  }

  // Not events: what the run said of its list and its journal.
  void FilesListed(int count) override { Listed = count; }
  void JournalStarted(const std::string& path) override { JournalPath = path; }

  std::vector<std::string> Events;
  int Listed = -1;
  std::string JournalPath;
  std::vector<std::u16string> Warnings;
  std::vector<std::u16string> Report;
  std::vector<std::u16string> Stamped;
  std::vector<std::pair<std::u16string, std::u16string>> Failed;
  std::vector<std::pair<std::u16string, batch::SkippedPath>> Skipped;
  int Queries = 0;
  // Called after each event is recorded: lets a test change the world in the middle of a run.
  std::function<void(const std::string&)> OnEvent;

 private:
  static std::string utf8(const std::u16string& text) { return common::TextToUtf8(text); }
  void add(std::string event) {
    Events.push_back(event);
    if (OnEvent) OnEvent(event);
  }
  int FCancelAtQuery;
};

}  // namespace quillmark::testing
