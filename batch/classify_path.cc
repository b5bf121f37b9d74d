#include "batch/classify_path.h"

#include "common/text_convert.h"
#include "platform/case_fold.h"

#include <utility>

namespace quillmark::batch {

std::u16string_view PathExtension(std::u16string_view path) {
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  if (path.find(u'/', dot) != std::u16string_view::npos) return {};
  return path.substr(dot);
}

void ClassifyPath(std::u16string path, FileList& fileList, FolderList& folderList,
                  const platform::FileSystem& files) {
  // One stat that follows links answers both questions: a link to a folder is a folder, and a
  // link to a regular file is a file. Anything else that exists (a FIFO, socket or device, or a
  // dangling link) is not a message file: opening one could block the run.
  const platform::FileStatus status = files.Status(common::PathToBytes(path), true);
  switch (status.Kind) {
    case platform::FileKind::Directory:
    case platform::FileKind::Unreadable:  // attributes unreadable for another reason than
                                          // "not found": taken as a folder, its search finds
                                          // nothing
      folderList.push_back(std::move(path));
      return;
    case platform::FileKind::Regular:
      // Upper-casing is letter by letter and keeps the length, so only the extension needs it.
      if (platform::UpperCase(PathExtension(path)) == u".EML") fileList.push_back(std::move(path));
      return;
    case platform::FileKind::Missing:
    case platform::FileKind::Other:
      return;
  }
}

}  // namespace quillmark::batch
