// The exception classes of the whole system. Every failure is one of these, carrying the exact
// message text that the error log will see, and the same text in its pieces, to be shown in the
// user's language; callers catch by class.
#pragma once

#include <exception>
#include <string>

#include "common/user_text.h"

namespace quillmark::common {

// Base of every exception that carries a message text.
class Exception : public std::exception {
 public:
  // A finished text, shown the same in every language.
  explicit Exception(std::u16string message);
  explicit Exception(UserText text);
  // The text in the source language (the error log's).
  const std::u16string& Message() const noexcept { return FMessage; }
  const UserText& Text() const noexcept { return FText; }
  // The message as UTF-8, for std::exception users and test output.
  const char* what() const noexcept override { return FUtf8Message.c_str(); }

 private:
  UserText FText;
  std::u16string FMessage;
  std::string FUtf8Message;
};

// The text a caught exception is shown with: an Exception's own message, any other standard
// exception's what() read as UTF-8 (its stray bytes kept, as TextFromUtf8 keeps them).
std::u16string ExceptionText(const std::exception& error);
// The same in its pieces: an Exception's own, anything else as one plain text.
UserText ExceptionUserText(const std::exception& error);
// The same for whatever error holds (std::current_exception() inside catch (...)); a thrown
// value that is no standard exception, and no error at all, give an empty text.
std::u16string ExceptionText(const std::exception_ptr& error);
UserText ExceptionUserText(const std::exception_ptr& error);

// A text is not a date or time (also: invalid arguments to the date and time encoders).
class EConvertError : public Exception {
  using Exception::Exception;
};

// A file cannot be opened.
class EFOpenError : public Exception {
  using Exception::Exception;
};

// The message-reading family.
class EQmException : public Exception {
  using Exception::Exception;
};
class EQmSilentException : public EQmException {
  using EQmException::EQmException;
};
class EQmConnClosedGracefully : public EQmSilentException {
  using EQmSilentException::EQmSilentException;
};
class EQmMessageException : public EQmException {
  using EQmException::EQmException;
};
class EQmMessageCannotLoad : public EQmMessageException {
  using EQmMessageException::EQmMessageException;
};
class EQmFailedToRetreiveTimeZoneInfo : public EQmException {
  using EQmException::EQmException;
};
class EQmReadLnMaxLineLengthExceeded : public EQmException {
  using EQmException::EQmException;
};
class EQmReadTimeout : public EQmException {
  using EQmException::EQmException;
};
class EQmReadLnWaitMaxAttemptsExceeded : public EQmException {
  using EQmException::EQmException;
};
class EQmNotConnected : public EQmException {
  using EQmException::EQmException;
};
class EQmClosedSocket : public EQmException {
  using EQmException::EQmException;
};
class EQmNotEnoughDataInBuffer : public EQmException {
  using EQmException::EQmException;
};
class EQmTooMuchDataInBuffer : public EQmException {
  using EQmException::EQmException;
};

}  // namespace quillmark::common
