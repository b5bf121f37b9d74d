/*
 * Opens a regular file under a shared lock and hands out its bytes in sequence. Construction
 * either leaves FFile holding an open file or throws, so the other methods use it without a check.
 * FPosition counts only what Read delivered; work done through File() does not move it.
 */
#include "message/read_file_exclusive_stream.h"

#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "platform/error_text.h"

namespace quillmark::message {

TQmReadFileExclusiveStream::TQmReadFileExclusiveStream(const platform::FileSystem& files,
                                                       const std::u16string& AFileName,
                                                       bool knownRegular)
    : TQmReadFileExclusiveStream(files, AFileName, common::PathToBytes(AFileName), knownRegular) {}

// pathBytes is what gets opened and AFileName only feeds the error message, so the two must name
// the same file.
TQmReadFileExclusiveStream::TQmReadFileExclusiveStream(const platform::FileSystem& files,
                                                       const std::u16string& AFileName,
                                                       const std::string& pathBytes,
                                                       bool knownRegular) {
  int error = 0;
  FFile = files.OpenForReading(pathBytes, error);
  // Linux opens a folder or a FIFO for reading as readily as a file; only files are streams.
  if (FFile && !knownRegular && FFile->Kind() != platform::FileKind::Regular) {
    error = FFile->Kind() == platform::FileKind::Directory ? platform::kErrorIsAFolder
                                                           : platform::kErrorInvalidArgument;
    // Closes the refused file and sends it down the same throw as a failed open, with the code
    // chosen just above.
    FFile.reset();
  }
  if (!FFile) {
    std::u16string absolute;
    // When no absolute name can be made, the name as given is reported, so the open error still
    // reaches the user.
    if (common::MakeAbsolutePath(AFileName, files, absolute) != 0) absolute = AFileName;
    throw common::EFOpenError(
        common::UserText(common::N_(u"ファイル %1 は開けません。"),
                         {common::UserText::Outside(absolute)}) +
        common::UserText::Plain(u" " + common::SystemErrorText(error) + u" "));
  }
}

int64_t TQmReadFileExclusiveStream::Read(void* buffer, size_t count) {
  const int64_t n = FFile->Read(buffer, count);
  // Stops a negative result from moving FPosition backwards.
  if (n <= 0) return 0;
  FPosition += n;
  return n;
}

}  // namespace quillmark::message
