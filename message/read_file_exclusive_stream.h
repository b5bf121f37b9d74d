// TQmReadFileExclusiveStream: an existing file opened for reading while others may read it but
// not write it; never creates a file. The file is closed when the stream is destroyed.
//
// Linux has no share modes. The file is opened through platform::FileSystem::OpenForReading,
// which takes a shared open-file-description lock: programs that lock the same way (a writer
// takes an exclusive lock) cannot write while we read, and a file that such a program holds
// locked for writing cannot be opened (EAGAIN, "Resource temporarily unavailable"). Programs
// that take no locks cannot be kept out. Only regular files are streams, and nothing waits: a
// folder, FIFO, socket or device fails at once.
#pragma once

#include <memory>
#include <string>

#include "message/stream.h"
#include "platform/file_system.h"

namespace quillmark::message {

class TQmReadFileExclusiveStream final : public TQmStream {
 public:
  // Raises EFOpenError "ファイル %s は開けません。 %s " (the name made absolute, the system's
  // text for the error) when the file cannot be opened. knownRegular: the caller has just found
  // the name to be a regular file, so what was opened need not be asked again.
  TQmReadFileExclusiveStream(const platform::FileSystem& files, const std::u16string& AFileName,
                             bool knownRegular = false);
  // The same for a caller that has the name's bytes for the system at hand already.
  TQmReadFileExclusiveStream(const platform::FileSystem& files, const std::u16string& AFileName,
                             const std::string& pathBytes, bool knownRegular);

  // A read error counts as the end of the file.
  int64_t Read(void* buffer, size_t count) override;
  int64_t Position() const override { return FPosition; }
  // The file's size, asked of the system the first time.
  int64_t Size() const override { return FFile->Size(); }
  // The opened file, for a reader that goes by positions (a compound file) instead of Read.
  platform::ReadableFile& File() { return *FFile; }

 private:
  std::unique_ptr<platform::ReadableFile> FFile;
  int64_t FPosition = 0;
};

}  // namespace quillmark::message
