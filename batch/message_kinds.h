// The kinds of saved mail a console run may be asked to stamp: .eml files (the default), Apple
// Mail's .emlx files, Outlook's .msg items and the message files of Maildir folders. A file's
// kind comes from its name, except a Maildir message's, which comes from where it lies: directly
// in the cur or new folder of a Maildir (a folder that holds cur, new and tmp), its name not
// beginning with ".".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quillmark::batch {

enum class MessageKind : uint8_t { Eml, Emlx, Msg, Maildir };

struct MessageKinds {
  bool Eml = true;
  bool Emlx = false;
  bool Msg = false;
  bool Maildir = false;
  bool Has(MessageKind kind) const;
};

// "eml", "emlx,msg", "all"; none for a list that names something else (or nothing).
std::optional<MessageKinds> ParseMessageKinds(std::string_view list);

// The kind a file's name gives (.eml; .emlx, also .partial.emlx; .msg; any case), by the
// system's upper-casing of the extension as ClassifyPath compares it; none for any other name.
std::optional<MessageKind> KindOfPath(std::u16string_view path);
// The same for a name the walk met, compared without regard to ASCII case.
std::optional<MessageKind> KindOfName(std::string_view name);

// Whether a folder's entries make it a Maildir: folders named cur, new and tmp among them.
bool IsMaildir(const platform::DirectoryListing& listing);

// Whether the file lies directly in the cur or new folder of a Maildir and its name does not
// begin with ".": a named file's test (a found file's is made by the walk).
bool IsMaildirMessagePath(const std::u16string& path, const platform::FileSystem& files);

// How a file of a kind is read: an Outlook item, an Apple Mail file, or as an .eml (a Maildir
// message is one).
enum class ReadAs : uint8_t { Eml, AppleMail, Outlook };
// By the name's kind among those asked; everything else is read as an .eml.
ReadAs ReadAsFor(std::u16string_view path, const MessageKinds& kinds);

// The files a walk met of the kinds that were not asked for, by kind.
struct LeftAlone {
  int64_t Eml = 0;
  int64_t Emlx = 0;
  int64_t Msg = 0;
  int64_t Maildir = 0;
  int64_t& Of(MessageKind kind);
  bool Any() const { return Eml + Emlx + Msg + Maildir > 0; }
};

}  // namespace quillmark::batch
