#include "message/message.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/exceptions.h"
#include "common/text_convert.h"
#include "message/message_client.h"
#include "message/read_file_exclusive_stream.h"

namespace quillmark::message {
namespace {

// The longest first line an Apple Mail file's byte count is looked for in: blanks and up to 19
// digits fit.
constexpr size_t kCountLineBytes = 32;

// A stream that first gives back bytes already read from another, then the rest of that one.
class ResumedStream final : public TQmStream {
 public:
  ResumedStream(std::string head, TQmStream& rest) : FHead(std::move(head)), FRest(rest) {}
  int64_t Read(void* buffer, size_t count) override {
    if (FAt < FHead.size()) {
      const size_t n = std::min(count, FHead.size() - FAt);
      std::memcpy(buffer, FHead.data() + FAt, n);
      FAt += n;
      return static_cast<int64_t>(n);
    }
    return FRest.Read(buffer, count);
  }
  int64_t Position() const override {
    return FRest.Position() - static_cast<int64_t>(FHead.size() - FAt);
  }
  int64_t Size() const override { return FRest.Size(); }

 private:
  std::string FHead;
  size_t FAt = 0;
  TQmStream& FRest;
};

[[noreturn]] void throwNoByteCount() {
  throw common::EQmMessageException(common::UserText(
      common::N_(u"Apple Mail のメッセージファイルの先頭行がバイト数ではありません。")));
}

// Reads the count line and gives back the bytes read after it.
std::string skipByteCountLine(TQmStream& stream) {
  std::string head(kCountLineBytes, '\0');
  size_t got = 0;
  while (got < head.size()) {
    const int64_t n = stream.Read(head.data() + got, head.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  const size_t lineEnd = head.find('\n');
  if (lineEnd == std::string::npos) throwNoByteCount();
  std::string_view line(head.data(), lineEnd);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (line.empty() || line.size() > 19) throwNoByteCount();
  uint64_t count = 0;
  for (const char c : line) {
    if (c < '0' || c > '9') throwNoByteCount();
    count = count * 10 + static_cast<uint64_t>(c - '0');
  }
  // The message follows the line: a count beyond what the file holds after it is absurd.
  const int64_t size = stream.Size();
  if (size >= 0 && count > static_cast<uint64_t>(size) - std::min<uint64_t>(size, lineEnd + 1))
    throwNoByteCount();
  return head.substr(lineEnd + 1);
}

}  // namespace

TQmMessage::TQmMessage(const platform::Services& services) : FServices(services) {
  FRecipients.emplace();
  FBccList.emplace();
  FCcList.emplace();
  FMessageParts.emplace();
  FNewsGroups.emplace();
  FHeaders.emplace(QuoteRFC822);
  FFromList.emplace();
  FReplyTo.emplace();
  FSender.emplace();
  FReceiptRecipient.emplace();
  FMIMEBoundary.emplace();
  Clear();
  SetEncoding(meDefault);
}

void TQmMessage::Clear() {
  ClearHeader();
  ClearBody();
}

void TQmMessage::ClearBody() {
  interpretPutOff();
  FMessageParts->Clear();
}

void TQmMessage::ClearHeader() {
  dropPutOff();  // every field the steps put off would fill is cleared below
  FCcList->Clear();
  FBccList->Clear();
  FDate = 0;
  FFromList->Clear();
  FNewsGroups->Clear();
  FOrganization.clear();
  FReferences.clear();
  FReplyTo->Clear();
  FSubject.clear();
  FRecipients->Clear();
  FPriority = mpNormal;
  FReceiptRecipient->SetText(u"");
  FContentType.clear();
  FCharSet.clear();
  FContentTransferEncoding.clear();
  FContentDisposition.clear();
  FSender->SetText(u"");
  FHeaders->Clear();
  FMIMEBoundary->Clear();
  SetMsgId(u"");
  FEncoding = meDefault;
}

void TQmMessage::SetMsgId(std::u16string_view value) {
  interpretPutOff();  // a step put off would overwrite it
  FMsgId = EnsureMessageIdBrackets(value);
}

void TQmMessage::SetEncoding(TQmMessageEncoding value) {
  interpretPutOff();
  FEncoding = value;
  if (value == meMIME) FMessageParts->SetAttachmentEncoding(u"MIME");
  if (value == mePlainText) FMessageParts->SetAttachmentEncoding(u"UUE");
}

void TQmMessage::LoadFromFile(const std::u16string& AFileName, bool AHeadersOnly) {
  rejectBodyReading(AHeadersOnly);
  // A folder is no file. Neither is a FIFO, socket or device: opening one could wait forever.
  // A name whose attributes cannot be read for another reason (a folder on the way that may
  // not be searched) goes on to the open, which reports why.
  const std::string pathBytes = common::PathToBytes(AFileName);
  FStatusAtLoad = FServices.Files.Status(pathBytes, true);
  const platform::FileStatus& status = FStatusAtLoad;
  if (status.Kind != platform::FileKind::Regular && status.Kind != platform::FileKind::Unreadable)
    throw common::EQmMessageCannotLoad(u"Cannot load message from file " + AFileName);
  TQmReadFileExclusiveStream stream(FServices.Files, AFileName, pathBytes,
                                    status.Kind == platform::FileKind::Regular);
  LoadFromStream(stream, AHeadersOnly);
}

void TQmMessage::LoadFromAppleMailFile(const std::u16string& AFileName) {
  const std::string pathBytes = common::PathToBytes(AFileName);
  FStatusAtLoad = FServices.Files.Status(pathBytes, true);
  const platform::FileStatus& status = FStatusAtLoad;
  if (status.Kind != platform::FileKind::Regular && status.Kind != platform::FileKind::Unreadable)
    throw common::EQmMessageCannotLoad(u"Cannot load message from file " + AFileName);
  TQmReadFileExclusiveStream file(FServices.Files, AFileName, pathBytes,
                                  status.Kind == platform::FileKind::Regular);
  ResumedStream message(skipByteCountLine(file), file);
  LoadFromStream(message, true);
}

void TQmMessage::LoadFromStream(TQmStream& AStream, bool AHeadersOnly) {
  rejectBodyReading(AHeadersOnly);
  Clear();
  TQmMessageClient client;
  client.ProcessMessage(*this, AStream, AHeadersOnly);
}

}  // namespace quillmark::message
