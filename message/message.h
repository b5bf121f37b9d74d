// TQmMessage: one e-mail message as far as this system reads it — the header block of a message
// file in Headers, and the standard header fields interpreted from it.
//
// LoadFromFile tests that the name is an existing regular file (following links), opens it as a
// TQmReadFileExclusiveStream and loads it with LoadFromStream, which clears the message and
// reads the lines up to the first empty line, a line ".", or the end of the file into Headers,
// then interprets them (ProcessHeaders). Only the chunk of the file that holds the end of the
// header block is read. The file is closed before LoadFromFile returns, on failure too.
//
// The body is never read: loading with AHeadersOnly false is refused with EQmException
// "Reading a message body is not supported." before anything else happens.
//
// Interpretation is put off: the load does the one step that can fail (the Date), and the other
// header fields are filled from Headers when one of them is first read or set, or before Headers
// changes, with exactly the values the load would have given them (see ProcessHeaders). So a
// caller that only looks up header values never pays for the addresses and encoded words; the
// price is that even the const readers of a message may write to it, so one message is never
// read on two threads at once.
//
// Failures: EQmMessageCannotLoad "Cannot load message from file %s" (name as passed) when the
// name is not an existing regular file — missing, a folder, or a FIFO, socket or device, which
// could hang the reader or is no message anyway; EFOpenError when the file cannot be opened;
// EQmReadLnMaxLineLengthExceeded for a line over 16384 bytes; EQmException "Header block too
// large." for a header block whose lines would hold over 32 MiB of memory (see
// TQmMessageClient::ReadHeaderBlock);
// EQmFailedToRetreiveTimeZoneInfo when a parsable Date meets an unreadable local time zone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "message/email_address.h"
#include "message/header_list.h"
#include "message/header_value.h"
#include "message/line_list.h"
#include "message/mime_boundary.h"
#include "message/stream.h"
#include "platform/services.h"

namespace quillmark::message {

enum TQmMessageEncoding { meDefault = 0, meMIME = 1, mePlainText = 2 };

// The body parts of a message. This system never fills them; they carry the attachment
// encoding name that the message's encoding selects ("MIME" or "UUE").
class TQmMessageParts {
 public:
  int Count() const { return 0; }
  void Clear() {}
  const std::u16string& AttachmentEncoding() const { return FAttachmentEncoding; }
  void SetAttachmentEncoding(std::u16string_view value) { FAttachmentEncoding = value; }

 private:
  std::u16string FAttachmentEncoding;
};

class TQmMessage : private TQmHeaderListWatcher {
 public:
  // The file system, zone and locale the services refer to must outlive the message.
  explicit TQmMessage(const platform::Services& services);
  TQmMessage(const TQmMessage&) = delete;
  TQmMessage& operator=(const TQmMessage&) = delete;
  virtual ~TQmMessage() = default;

  // ClearHeader, then ClearBody.
  virtual void Clear();
  void ClearHeader();
  void ClearBody();

  void LoadFromFile(const std::u16string& AFileName, bool AHeadersOnly);
  // An Apple Mail message file (.emlx, .partial.emlx): its first line is the decimal byte count
  // of the message that follows, whose header block is then loaded as LoadFromFile loads a
  // message file's (the same test, open, failures and bounds). A first line that is no such
  // count (no digits, other characters, a count beyond the file's size, or no line end within
  // its first 32 bytes) throws EQmMessageException; the property list after the message is
  // never read.
  void LoadFromAppleMailFile(const std::u16string& AFileName);
  // What the existence test of the last LoadFromFile read of the file (links followed), its
  // last-write time among it; Kind Missing before any.
  const platform::FileStatus& StatusAtLoad() const { return FStatusAtLoad; }
  // Reads from the stream's current position.
  void LoadFromStream(TQmStream& AStream, bool AHeadersOnly);
  // Fills the header fields from Headers, which it never changes: the Date at once, the others
  // when first needed (see the file comment).
  void ProcessHeaders();

  TQmHeaderList& Headers() { return *FHeaders; }
  const TQmHeaderList& Headers() const { return *FHeaders; }
  TQmMessageParts& MessageParts() {
    interpretPutOff();
    return *FMessageParts;
  }

  const std::u16string& ContentType() const { return interpreted().FContentType; }
  const std::u16string& CharSet() const { return interpreted().FCharSet; }
  const std::u16string& ContentTransferEncoding() const {
    return interpreted().FContentTransferEncoding;
  }
  const std::u16string& ContentDisposition() const { return interpreted().FContentDisposition; }
  const std::u16string& Subject() const { return interpreted().FSubject; }
  const TQmEMailAddressList& FromList() const { return *interpreted().FFromList; }
  const std::u16string& MsgId() const { return interpreted().FMsgId; }
  // Stores the id with EnsureMessageIdBrackets.
  void SetMsgId(std::u16string_view value);
  const TQmStringList& NewsGroups() const { return *interpreted().FNewsGroups; }
  const TQmEMailAddressList& Recipients() const { return *interpreted().FRecipients; }
  const TQmEMailAddressList& CcList() const { return *interpreted().FCcList; }
  const TQmEMailAddressList& BccList() const { return *interpreted().FBccList; }
  const std::u16string& Organization() const { return interpreted().FOrganization; }
  const TQmEMailAddressItem& ReceiptRecipient() const { return *interpreted().FReceiptRecipient; }
  const std::u16string& References() const { return interpreted().FReferences; }
  const TQmEMailAddressList& ReplyTo() const { return *interpreted().FReplyTo; }
  common::TDateTime Date() const { return FDate; }
  const TQmEMailAddressItem& Sender() const { return *interpreted().FSender; }
  TQmMessagePriority Priority() const { return interpreted().FPriority; }
  const TQmMIMEBoundary& MIMEBoundary() const { return *interpreted().FMIMEBoundary; }
  TQmMessageEncoding Encoding() const { return interpreted().FEncoding; }
  // Also selects the attachment encoding of the parts: "MIME" or "UUE".
  void SetEncoding(TQmMessageEncoding value);

  const platform::Services& Services() const { return FServices; }

 private:
  // The steps of ProcessHeaders put off and not done yet: none, those before the Date (when the
  // Date step failed), or all but the Date. While any are, Headers is watched.
  enum class PutOff { None, StepsBeforeDate, AllButDate };

  // Does the steps put off, on Headers as they are, which is as they were when they were put off.
  void interpretPutOff();
  void dropPutOff();
  void putOff(PutOff steps);
  void HeadersChanging() override { interpretPutOff(); }
  // The message with no step put off. Steps are only ever put off by the non-const
  // ProcessHeaders, so an object with steps put off was never made const, and the const_cast
  // writes to an object that may be written.
  const TQmMessage& interpreted() const {
    if (FPutOff != PutOff::None) const_cast<TQmMessage*>(this)->interpretPutOff();
    return *this;
  }
  void stepsBeforeDate();
  void stepsAfterDate();

  const platform::Services FServices;
  platform::FileStatus FStatusAtLoad;
  PutOff FPutOff = PutOff::None;

  // The fields the header block fills, in their declaration order; what a writer of messages
  // would keep besides (extra headers, flags, attachment events, ...) this reader leaves out.
  // The owned sub-objects are created in the constructor in their own order (see there), hence
  // std::optional.
  std::optional<TQmEMailAddressList> FBccList;
  std::u16string FCharSet;
  std::optional<TQmEMailAddressList> FCcList;
  std::u16string FContentType;
  std::u16string FContentTransferEncoding;
  std::u16string FContentDisposition;
  common::TDateTime FDate = 0;
  TQmMessageEncoding FEncoding = meDefault;
  std::optional<TQmEMailAddressList> FFromList;
  std::optional<TQmHeaderList> FHeaders;
  std::optional<TQmMessageParts> FMessageParts;
  std::optional<TQmMIMEBoundary> FMIMEBoundary;
  std::u16string FMsgId;
  std::optional<TQmStringList> FNewsGroups;
  std::u16string FOrganization;
  TQmMessagePriority FPriority = mpNormal;
  std::u16string FSubject;
  std::optional<TQmEMailAddressItem> FReceiptRecipient;
  std::optional<TQmEMailAddressList> FRecipients;
  std::u16string FReferences;
  std::optional<TQmEMailAddressList> FReplyTo;
  std::optional<TQmEMailAddressItem> FSender;
};

}  // namespace quillmark::message
