#include "batch/search_files.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text.h"
#include "common/text_convert.h"
#include "platform/path_syntax.h"

namespace quillmark::batch {
namespace {


// The checks on the pattern and the top folder; each failure ends the run with its message.
void checkTopFolder(const std::u16string& folder, const std::u16string& pattern,
                    const platform::FileSystem& files, const std::string& folderBytes) {
  const std::u16string_view trimmedPattern = common::TrimView(pattern);
  if (trimmedPattern.empty() || !platform::IsValidNamePattern(trimmedPattern))
    throw common::Exception(common::UserText(common::N_(u"検索パターンに無効な文字が含まれています")));
  if (common::TrimView(folder).empty() || folder.find(u'\0') != std::u16string::npos)
    throw common::Exception(common::UserText(common::N_(u"パスに無効な文字が含まれています")));
  std::u16string absolute;
  if (const int error = common::MakeAbsolutePath(folder, files, absolute))
    throw common::Exception(common::SystemErrorText(error));
  switch (platform::CheckFolderPath(absolute)) {
    case platform::PathProblem::None:
      break;
    case platform::PathProblem::TooLong:
      throw common::Exception(common::UserText(common::N_(u"指定されたパスが長すぎます")));
    case platform::PathProblem::UnsupportedFormat:
      throw common::Exception(common::UserText(common::N_(u"パスの形式がサポートされていません")));
    case platform::PathProblem::InvalidCharacters:
      throw common::Exception(common::UserText(common::N_(u"パスに無効な文字が含まれています")));
  }
  // A folder whose attributes cannot be read passes: listing it finds nothing.
  const platform::FileKind kind = files.Status(folderBytes, true).Kind;
  if (kind != platform::FileKind::Directory && kind != platform::FileKind::Unreadable)
    throw common::Exception(common::UserText(common::N_(u"指定されたパスが見つかりません")));
}

// One folder on the walk: its entries, the next one to look at, and the prefix that joins the
// folder path with an entry name.
struct Frame {
  std::string PrefixBytes;
  std::u16string PrefixText;
  std::vector<platform::DirectoryEntry> Entries;
  size_t Next = 0;
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool Maildir = false;     // the folder holds cur, new and tmp
  bool MaildirBox = false;  // the folder is a Maildir's cur or new
};

Frame makeFrame(std::string bytes, std::u16string text, platform::DirectoryListing&& listing) {
  Frame frame;
  frame.PrefixBytes = std::move(bytes);
  frame.PrefixText = std::move(text);
  if (frame.PrefixText.empty() || !platform::IsPathDelimiter(frame.PrefixText.back())) {
    frame.PrefixText += platform::kPathSeparator;
    frame.PrefixBytes += static_cast<char>(platform::kPathSeparator);
  }
  frame.Maildir = IsMaildir(listing);
  frame.Entries = std::move(listing.Entries);
  frame.Device = listing.Device;
  frame.Inode = listing.Inode;
  return frame;
}

// Whether a folder being walked (with its listing) is already open on the walk.
bool onTheWalk(const std::vector<Frame>& stack, const platform::DirectoryListing& listing) {
  bool cycle = false;
  for (const Frame& open : stack)
    cycle |= listing.Inode != 0 && open.Device == listing.Device && open.Inode == listing.Inode;
  return cycle;
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // The usual pattern, "*" and an ending ("*.eml"): the name's end compared at once.
  if (!pattern.empty() && pattern[0] == '*' && pattern.find('*', 1) == std::string_view::npos) {
    const std::string_view ending = pattern.substr(1);
    return name.size() >= ending.size() &&
           common::SameAsciiTextIgnoringCase(name.substr(name.size() - ending.size()), ending);
  }
  // Greedy match that backtracks to the last "*" only: linear for the patterns used here.
  size_t n = 0, p = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               common::AsciiLower(pattern[p]) == common::AsciiLower(name[n])) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

FileList SearchFiles(const std::u16string& folder, const std::u16string& pattern,
                     bool allSubfolders, const platform::FileSystem& files,
                     const FolderNotListed& notListed) {
  FileList result;
  SearchFiles(folder, pattern, allSubfolders, files, notListed,
              [&result](std::u16string&& path) { result.push_back(std::move(path)); });
  return result;
}

void SearchFiles(const std::u16string& folder, const std::u16string& pattern, bool allSubfolders,
                 const platform::FileSystem& files, const FolderNotListed& notListed,
                 const FoundPath& found) {
  const std::string folderBytes = common::PathToBytes(folder);
  checkTopFolder(folder, pattern, files, folderBytes);
  const std::string patternBytes = common::PathToBytes(pattern);

  platform::DirectoryListing top = files.ListDirectory(folderBytes);
  if (top.Error != 0) {
    notListed(folder, top.Error);
    return;
  }

  // An explicit stack instead of recursion: folders nested thousands deep must neither
  // overflow the stack nor keep a descriptor open per level (a listing is read whole).
  std::vector<Frame> stack;
  stack.push_back(makeFrame(folderBytes, folder, std::move(top)));
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.Next == frame.Entries.size()) {
      stack.pop_back();
      continue;
    }
    const platform::DirectoryEntry& entry = frame.Entries[frame.Next++];
    if (!entry.IsDirectory) {
      if (MatchesPattern(entry.Name, patternBytes)) {
        std::u16string path;  // one allocation for each name found
        path.reserve(frame.PrefixText.size() + entry.Name.size());
        path = frame.PrefixText;
        common::AppendTextFromUtf8(path, entry.Name);
        found(std::move(path));
      }
      continue;
    }
    if (!allSubfolders) continue;
    std::string childBytes = frame.PrefixBytes + entry.Name;
    platform::DirectoryListing listing = files.ListDirectory(childBytes);
    if (listing.Error != 0) {
      notListed(frame.PrefixText + common::TextFromUtf8(entry.Name), listing.Error);
      continue;
    }
    // A link back to a folder that is still being walked would make the walk endless.
    if (onTheWalk(stack, listing)) continue;
    std::u16string childText = frame.PrefixText + common::TextFromUtf8(entry.Name);
    stack.push_back(makeFrame(std::move(childBytes), std::move(childText), std::move(listing)));
  }
}

}  // namespace quillmark::batch

namespace quillmark::batch {

void SearchMessageFiles(const std::u16string& folder, const MessageKinds& kinds,
                        const platform::FileSystem& files, const FolderNotListed& notListed,
                        const FoundMessage& found, LeftAlone& leftAlone) {
  const std::string folderBytes = common::PathToBytes(folder);
  checkTopFolder(folder, kMessagePattern, files, folderBytes);

  platform::DirectoryListing top = files.ListDirectory(folderBytes);
  if (top.Error != 0) {
    notListed(folder, top.Error);
    return;
  }
  std::vector<Frame> stack;
  stack.push_back(makeFrame(folderBytes, folder, std::move(top)));
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.Next == frame.Entries.size()) {
      stack.pop_back();
      continue;
    }
    const platform::DirectoryEntry& entry = frame.Entries[frame.Next++];
    if (!entry.IsDirectory) {
      const bool maildirMessage = frame.MaildirBox && !entry.Name.empty() && entry.Name[0] != '.';
      const std::optional<MessageKind> named = KindOfName(entry.Name);
      // A Maildir message is taken as one, or else by its name when that is of a kind asked for.
      const bool take = (maildirMessage && kinds.Maildir) || (named && kinds.Has(*named));
      if (take) {
        std::u16string path;
        path.reserve(frame.PrefixText.size() + entry.Name.size());
        path = frame.PrefixText;
        common::AppendTextFromUtf8(path, entry.Name);
        found(std::move(path), maildirMessage && kinds.Maildir);
      } else if (maildirMessage) {
        ++leftAlone.Maildir;
      } else if (named) {
        ++leftAlone.Of(*named);
      }
      continue;
    }
    const bool box = frame.Maildir && (entry.Name == "cur" || entry.Name == "new");
    if (frame.Maildir && kinds.Maildir && entry.Name == "tmp") continue;
    std::string childBytes = frame.PrefixBytes + entry.Name;
    platform::DirectoryListing listing = files.ListDirectory(childBytes);
    if (listing.Error != 0) {
      notListed(frame.PrefixText + common::TextFromUtf8(entry.Name), listing.Error);
      continue;
    }
    if (onTheWalk(stack, listing)) continue;
    std::u16string childText = frame.PrefixText + common::TextFromUtf8(entry.Name);
    Frame child = makeFrame(std::move(childBytes), std::move(childText), std::move(listing));
    child.MaildirBox = box;
    stack.push_back(std::move(child));
  }
}

}  // namespace quillmark::batch
