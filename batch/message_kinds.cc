/*
 * Turns a list of mail kinds into flags and works out which kind a file or folder is. Extensions
 * are matched in two ways against one table, by the system's upper-casing for a path and by ASCII
 * comparison for a bare name. Maildir messages have no extension to go by, so the folders around
 * them decide, seen in a listing or asked of the file system. ReadAsFor joins a path's kind with
 * the flags asked for to choose a reader.
 */
#include "batch/message_kinds.h"

#include "common/ascii.h"
#include "common/text_convert.h"
#include "platform/case_fold.h"
#include "platform/path_syntax.h"

namespace quillmark::batch {
namespace {

struct KindName {
  std::string_view Name;
  MessageKind Kind;
};

constexpr KindName kKindNames[] = {
    {"eml", MessageKind::Eml},
    {"emlx", MessageKind::Emlx},
    {"msg", MessageKind::Msg},
    {"maildir", MessageKind::Maildir},
};

struct Extension {
  std::string_view Ending;
  std::u16string_view Upper;
  MessageKind Kind;
};

// Each ending has a single dot, at its start, so a suffix match and a match from the last dot
// agree. No ending is a suffix of another, so the order of the rows does not matter.
constexpr Extension kExtensions[] = {
    {".eml", u".EML", MessageKind::Eml},
    {".emlx", u".EMLX", MessageKind::Emlx},  // .partial.emlx ends so too
    {".msg", u".MSG", MessageKind::Msg},
};

bool endsWithIgnoringCase(std::string_view name, std::string_view ending) {
  // The size test comes first because the subtraction would wrap around for a name shorter than
  // the ending.
  return name.size() >= ending.size() &&
         common::SameAsciiTextIgnoringCase(name.substr(name.size() - ending.size()), ending);
}

bool isFolder(const std::string& path, const platform::FileSystem& files) {
  return files.Status(path, true).Kind == platform::FileKind::Directory;
}

// The text before the last separator and the name after it; no separator: none.
bool splitLast(std::u16string_view path, std::u16string_view& folder, std::u16string_view& name) {
  for (size_t i = path.size(); i-- > 0;) {
    if (!platform::IsPathDelimiter(path[i])) continue;
    folder = path.substr(0, i);
    name = path.substr(i + 1);
    return true;
  }
  return false;
}

}  // namespace

bool MessageKinds::Has(MessageKind kind) const {
  switch (kind) {
    case MessageKind::Eml:
      return Eml;
    case MessageKind::Emlx:
      return Emlx;
    case MessageKind::Msg:
      return Msg;
    case MessageKind::Maildir:
      return Maildir;
  }
  return false;
}

int64_t& LeftAlone::Of(MessageKind kind) {
  switch (kind) {
    case MessageKind::Emlx:
      return Emlx;
    case MessageKind::Msg:
      return Msg;
    case MessageKind::Maildir:
      return Maildir;
    case MessageKind::Eml:
      // Leaves the switch for the final return, which also gives a valid reference for a value
      // outside the enumerators.
      break;
  }
  return Eml;
}

std::optional<MessageKinds> ParseMessageKinds(std::string_view list) {
  // Starts with everything off, since the struct's defaults have Eml on and "msg" would otherwise
  // select both.
  MessageKinds kinds{false, false, false, false};
  bool any = false;
  while (true) {
    const size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    if (item == "all") {
      // The loop goes on after this, so "all,mbox" is still rejected.
      kinds = {true, true, true, true};
    } else {
      bool known = false;
      for (const KindName& name : kKindNames) {
        if (name.Name != item) continue;
        known = true;
        switch (name.Kind) {
          case MessageKind::Eml:
            kinds.Eml = true;
            break;
          case MessageKind::Emlx:
            kinds.Emlx = true;
            break;
          case MessageKind::Msg:
            kinds.Msg = true;
            break;
          case MessageKind::Maildir:
            kinds.Maildir = true;
            break;
        }
      }
      if (!known) return std::nullopt;
    }
    any = true;
    if (comma == std::string_view::npos) break;
    // For "emlx,maildir" the comma is at 4, so 5 characters go and "maildir" remains. After "eml,"
    // an empty item remains, which matches no name and rejects the list.
    list.remove_prefix(comma + 1);
  }
  if (!any) return std::nullopt;
  return kinds;
}

std::optional<MessageKind> KindOfPath(std::u16string_view path) {
  // The extension as ClassifyPath takes it: from the last "." on, with no separator after it.
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return std::nullopt;
  // In "box.eml/note" the last dot belongs to a folder's name, so the file has no extension.
  for (size_t i = dot + 1; i < path.size(); ++i)
    if (platform::IsPathDelimiter(path[i])) return std::nullopt;
  const std::u16string upper = platform::UpperCase(path.substr(dot));
  for (const Extension& extension : kExtensions)
    if (upper == extension.Upper) return extension.Kind;
  return std::nullopt;
}

std::optional<MessageKind> KindOfName(std::string_view name) {
  for (const Extension& extension : kExtensions)
    if (endsWithIgnoringCase(name, extension.Ending)) return extension.Kind;
  return std::nullopt;
}

bool IsMaildir(const platform::DirectoryListing& listing) {
  bool cur = false, fresh = false, tmp = false;
  for (const platform::DirectoryEntry& entry : listing.Entries) {
    if (!entry.IsDirectory) continue;
    cur |= entry.Name == "cur";
    fresh |= entry.Name == "new";
    tmp |= entry.Name == "tmp";
  }
  return cur && fresh && tmp;
}

bool IsMaildirMessagePath(const std::u16string& path, const platform::FileSystem& files) {
  std::u16string_view box, name, maildir, boxName;
  if (!splitLast(path, box, name) || name.empty() || name.front() == u'.') return false;
  // A path such as "cur/1" has nothing before the box, so the current directory is taken as the
  // Maildir.
  if (!splitLast(box, maildir, boxName)) {
    boxName = box;
    maildir = u".";
  }
  if (boxName != u"cur" && boxName != u"new") return false;
  // For "/cur/1" the text before the box's separator is empty, which means the root.
  std::u16string top(maildir.empty() ? std::u16string_view(u"/") : maildir);
  top += platform::kPathSeparator;
  const std::string bytes = common::PathToBytes(top);
  return isFolder(bytes + "cur", files) && isFolder(bytes + "new", files) &&
         isFolder(bytes + "tmp", files);
}

ReadAs ReadAsFor(std::u16string_view path, const MessageKinds& kinds) {
  const std::optional<MessageKind> kind = KindOfPath(path);
  if (kind == MessageKind::Msg && kinds.Msg) return ReadAs::Outlook;
  if (kind == MessageKind::Emlx && kinds.Emlx) return ReadAs::AppleMail;
  return ReadAs::Eml;
}

}  // namespace quillmark::batch
