// Header interpretation on load: TQmMessage::ProcessHeaders fills the header fields from
// Headers in nineteen fixed steps. Every step accepts any text; the one failure is the Date
// step meeting an unreadable local time zone, which leaves steps 1 to 14 done, the date 0 and
// steps 16 to 19 undone.
//
// Only the Date step is done at once: whether it fails decides whether the load fails. The
// others are put off until a field is read or set or Headers is about to change (the list tells
// its watcher), and then done on the same lines. No step reads what the Date step writes, nor
// the other way round, so doing the Date first changes nothing; a failed Date step puts off only
// steps 1 to 14, as the failure leaves the others undone.
#include "maildate/zone_offset.h"
#include "message/encoded_word.h"
#include "message/header_parameter.h"
#include "message/header_value.h"
#include "message/message.h"

namespace quillmark::message {

void TQmMessage::ProcessHeaders() {
  // Steps put off by an earlier call are done first: a second call builds on the fields as the
  // first left them (step 18 takes the boundary out of the content type and pushes it again).
  interpretPutOff();
  std::u16string scratch;
  // 15. The one step that can fail.
  try {
    FDate = maildate::InternetDateToLocal(FHeaders->ValueView(u"Date", scratch), FServices.Zone);
  } catch (...) {
    putOff(PutOff::StepsBeforeDate);
    throw;
  }
  putOff(PutOff::AllButDate);
}

void TQmMessage::putOff(PutOff steps) {
  FPutOff = steps;
  FHeaders->Watch(this);
}

void TQmMessage::dropPutOff() {
  FPutOff = PutOff::None;
  FHeaders->Watch(nullptr);
}

void TQmMessage::interpretPutOff() {
  if (FPutOff == PutOff::None) return;
  const PutOff steps = FPutOff;
  dropPutOff();  // before the steps, which set fields through setters that ask again
  stepsBeforeDate();
  if (steps == PutOff::AllButDate) stepsAfterDate();
}

void TQmMessage::stepsBeforeDate() {
  const TQmHeaderList& headers = *FHeaders;
  // value(name) is the ValueOf the table speaks of, as a view: into Headers, or into scratch
  // for a folded header. Each is used before the next is asked for.
  std::u16string scratch;
  auto value = [&headers, &scratch](std::u16string_view name) {
    return headers.ValueView(name, scratch);
  };

  // 1. Content type and character set.
  std::u16string contentType(value(u"Content-Type"));
  if (!contentType.empty()) {
    FCharSet = TakeParameter(contentType, u"charset");
    FContentType = std::move(contentType);
    if (FCharSet.empty() && IsMediaType(FContentType, u"text")) FCharSet = u"us-ascii";
  } else {
    FContentType = u"text/plain";
    FCharSet = u"us-ascii";
  }
  // 2-4.
  FContentTransferEncoding = value(u"Content-Transfer-Encoding");
  FContentDisposition = value(u"Content-Disposition");
  FSubject = DecodeEncodedWords(value(u"Subject"));
  // 5-10. A list without "=?" holds no encoded word: it is read without a decoded copy.
  auto setDecoded = [&value](TQmEMailAddressList& list, std::u16string_view name) {
    const std::u16string_view raw = value(name);
    if (raw.find(u"=?") == std::u16string_view::npos)
      list.SetEMailAddresses(raw);
    else
      list.SetEMailAddresses(DecodeEncodedWords(raw));
  };
  setDecoded(*FFromList, u"From");
  SetMsgId(value(u"Message-Id"));
  SplitCommaList(*FNewsGroups, value(u"Newsgroups"));
  setDecoded(*FRecipients, u"To");
  setDecoded(*FCcList, u"Cc");
  setDecoded(*FBccList, u"Bcc");
  // 11-14; the receipt and reply addresses are not decoded.
  FOrganization = value(u"Organization");
  FReceiptRecipient->SetText(value(u"Disposition-Notification-To"));
  if (FReceiptRecipient->Text().empty()) FReceiptRecipient->SetText(value(u"Return-Receipt-To"));
  FReferences = value(u"References");
  FReplyTo->SetEMailAddresses(value(u"Reply-To"));
  if (FReplyTo->EMailAddresses().empty()) FReplyTo->SetEMailAddresses(value(u"Return-Path"));
}

void TQmMessage::stepsAfterDate() {
  std::u16string scratch;
  auto value = [this, &scratch](std::u16string_view name) {
    return FHeaders->ValueView(name, scratch);
  };
  // 16-17.
  FSender->SetText(value(u"Sender"));
  const std::u16string_view priority = value(u"Priority");
  FPriority = PriorityFromText(priority.empty() ? value(u"X-Priority") : priority);
  // 18. The boundary leaves the content type for the boundary stack.
  const std::u16string boundary = TakeParameter(FContentType, u"boundary");
  if (!boundary.empty()) FMIMEBoundary->Push(boundary, -1);
  // 19.
  SetEncoding(value(u"MIME-Version").empty() ? mePlainText : meMIME);
}

}  // namespace quillmark::message
