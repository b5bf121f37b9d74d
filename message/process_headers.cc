// Header interpretation on load: TQmMessage::ProcessHeaders fills the header fields from
// Headers in nineteen fixed steps. Every step accepts any text; the one failure is the Date
// step meeting an unreadable local time zone, which leaves steps 1 to 14 done, the date 0 and
// steps 16 to 19 undone.
#include "maildate/zone_offset.h"
#include "message/encoded_word.h"
#include "message/header_parameter.h"
#include "message/header_value.h"
#include "message/message.h"

namespace quillmark::message {

void TQmMessage::ProcessHeaders() {
  const TQmHeaderList& headers = *FHeaders;

  // 1. Content type and character set.
  std::u16string contentType = headers.ValueOf(u"Content-Type");
  if (!contentType.empty()) {
    FCharSet = TakeParameter(contentType, u"charset");
    FContentType = std::move(contentType);
    if (FCharSet.empty() && IsMediaType(FContentType, u"text")) FCharSet = u"us-ascii";
  } else {
    FContentType = u"text/plain";
    FCharSet = u"us-ascii";
  }
  // 2-4.
  FContentTransferEncoding = headers.ValueOf(u"Content-Transfer-Encoding");
  FContentDisposition = headers.ValueOf(u"Content-Disposition");
  FSubject = DecodeEncodedWords(headers.ValueOf(u"Subject"));
  // 5-10.
  FFromList->SetEMailAddresses(DecodeEncodedWords(headers.ValueOf(u"From")));
  SetMsgId(headers.ValueOf(u"Message-Id"));
  SplitCommaList(*FNewsGroups, headers.ValueOf(u"Newsgroups"));
  FRecipients->SetEMailAddresses(DecodeEncodedWords(headers.ValueOf(u"To")));
  FCcList->SetEMailAddresses(DecodeEncodedWords(headers.ValueOf(u"Cc")));
  FBccList->SetEMailAddresses(DecodeEncodedWords(headers.ValueOf(u"Bcc")));
  // 11-14; the receipt and reply addresses are not decoded.
  FOrganization = headers.ValueOf(u"Organization");
  FReceiptRecipient->SetText(headers.ValueOf(u"Disposition-Notification-To"));
  if (FReceiptRecipient->Text().empty())
    FReceiptRecipient->SetText(headers.ValueOf(u"Return-Receipt-To"));
  FReferences = headers.ValueOf(u"References");
  FReplyTo->SetEMailAddresses(headers.ValueOf(u"Reply-To"));
  if (FReplyTo->EMailAddresses().empty())
    FReplyTo->SetEMailAddresses(headers.ValueOf(u"Return-Path"));
  // 15. The one step that can fail.
  FDate = maildate::InternetDateToLocal(headers.ValueOf(u"Date"), FServices.Zone);
  // 16-17.
  FSender->SetText(headers.ValueOf(u"Sender"));
  const std::u16string priority = headers.ValueOf(u"Priority");
  FPriority = PriorityFromText(priority.empty() ? headers.ValueOf(u"X-Priority") : priority);
  // 18. The boundary leaves the content type for the boundary stack.
  const std::u16string boundary = TakeParameter(FContentType, u"boundary");
  if (!boundary.empty()) FMIMEBoundary->Push(boundary, -1);
  // 19.
  SetEncoding(headers.ValueOf(u"MIME-Version").empty() ? mePlainText : meMIME);
}

}  // namespace quillmark::message
