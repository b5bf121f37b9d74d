#include "message/message.h"

#include "common/exceptions.h"
#include "common/text_convert.h"
#include "message/message_client.h"
#include "message/read_file_exclusive_stream.h"

namespace quillmark::message {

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

void TQmMessage::LoadFromStream(TQmStream& AStream, bool AHeadersOnly) {
  rejectBodyReading(AHeadersOnly);
  Clear();
  TQmMessageClient client;
  client.ProcessMessage(*this, AStream, AHeadersOnly);
}

}  // namespace quillmark::message
