#include "batch/classify_path.h"

#include <utility>

#include "common/text_convert.h"
#include "platform/case_fold.h"
#include "platform/path_syntax.h"

namespace quillmark::batch {
namespace {

// Upper-casing is letter by letter and keeps the length, so only the extension needs it.
bool hasMessageExtension(const std::u16string& path) {
  return platform::UpperCase(PathExtension(path)) == u".EML";
}

// Whether the file joins the list by its name (and where it lies); otherwise why not.
std::optional<SkippedPath> notTaken(const std::u16string& path, const TakeRule& rule) {
  if (!rule.Kinds) {
    if (hasMessageExtension(path)) return std::nullopt;
    return SkippedPath{SkipReason::NotAMessageFile};
  }
  const std::optional<MessageKind> kind =
      rule.MaildirMessage ? std::optional(MessageKind::Maildir) : KindOfPath(path);
  if (kind && rule.Kinds->Has(*kind)) return std::nullopt;
  // A Maildir message named like another kind that was asked for is taken as that kind.
  if (rule.MaildirMessage) {
    const std::optional<MessageKind> named = KindOfPath(path);
    if (named && rule.Kinds->Has(*named)) return std::nullopt;
  }
  return SkippedPath{SkipReason::NotAMessageFile, 0, kind};
}

}  // namespace

std::u16string_view PathExtension(std::u16string_view path) {
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  for (size_t i = dot + 1; i < path.size(); ++i)
    if (platform::IsPathDelimiter(path[i])) return {};
  return path.substr(dot);
}

PathLook LookAtPath(const std::u16string& path, const platform::FileSystem& files) {
  // One stat that follows links answers both questions for nearly every path: a link to a
  // folder is a folder, and a link to a regular file is a file.
  const std::string bytes = common::PathToBytes(path);
  PathLook look;
  look.Status = files.Status(bytes, true);
  if (look.Status.Kind == platform::FileKind::Missing)
    look.DanglingLink = files.Status(bytes, false).Kind == platform::FileKind::Other;
  return look;
}

std::optional<SkippedPath> ClassifyPath(const std::u16string& path, FileList& fileList,
                                        FolderList& folderList, const platform::FileSystem& files) {
  return ClassifyPath(path, LookAtPath(path, files), fileList, folderList);
}

std::optional<SkippedPath> ClassifyPath(const std::u16string& path, const PathLook& look,
                                        FileList& fileList, FolderList& folderList,
                                        const TakeRule& rule) {
  std::u16string copy = path;
  return ClassifyPath(std::move(copy), look, fileList, folderList, rule);
}

std::optional<SkippedPath> ClassifyPath(std::u16string&& path, const PathLook& look,
                                        FileList& fileList, FolderList& folderList,
                                        const TakeRule& rule) {
  const platform::FileStatus& status = look.Status;
  switch (status.Kind) {
    case platform::FileKind::Directory:
    case platform::FileKind::Unreadable:  // attributes unreadable for another reason than
                                          // "not found": taken as a folder, whose search then
                                          // says why it cannot be listed
      folderList.push_back(std::move(path));
      return std::nullopt;
    case platform::FileKind::Regular:
      if (std::optional<SkippedPath> skipped = notTaken(path, rule)) return skipped;
      fileList.push_back(std::move(path));
      return std::nullopt;
    case platform::FileKind::Other:
      // A FIFO, socket or device, or a link to one: opening it could block the run.
      return SkippedPath{SkipReason::NotARegularFile};
    case platform::FileKind::Missing:
      break;
  }
  // Nothing at the end of the links. A symbolic link whose target is missing is still a file of
  // its own: it joins the list, and loading it fails with a word instead of a silent drop.
  if (look.DanglingLink) {
    if (std::optional<SkippedPath> skipped = notTaken(path, rule)) return skipped;
    fileList.push_back(std::move(path));
    return std::nullopt;
  }
  return SkippedPath{SkipReason::NotFound, status.Error};
}

}  // namespace quillmark::batch
