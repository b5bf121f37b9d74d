// Sorting one path into the run's file list (an existing message file, or a symbolic link named
// like one), its folder list (an existing folder) or neither. Used for the paths the run is given
// and again for every file a folder search finds, so that each is checked just before it joins
// the file list.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/message_kinds.h"
#include "batch/skipped_path.h"
#include "platform/file_system.h"

namespace quillmark::batch {

using FileList = std::vector<std::u16string>;
using FolderList = std::deque<std::u16string>;

// The text from the last "." of the path to its end, or empty when a separator ("/"; on Windows
// also "\" or ":") comes after that ".".
std::u16string_view PathExtension(std::u16string_view path);

// Never fails. Appends the path to one of the lists, or leaves both alone and says why.
std::optional<SkippedPath> ClassifyPath(const std::u16string& path, FileList& fileList,
                                        FolderList& folderList, const platform::FileSystem& files);

// What makes a regular file a message file: without kinds, a name ending in .eml; with them, a
// name of a kind asked for, or lying in a Maildir's cur or new when Maildir messages are asked
// for.
struct TakeRule {
  const MessageKinds* Kinds = nullptr;
  bool MaildirMessage = false;  // the walk found it in a Maildir, or the named path lies in one
};

// What ClassifyPath asks the file system about a path: its status with links followed and,
// when nothing is found there, whether the path itself is a symbolic link (a dangling one).
struct PathLook {
  platform::FileStatus Status;
  bool DanglingLink = false;
};
PathLook LookAtPath(const std::u16string& path, const platform::FileSystem& files);

// The same with the look taken earlier, so that the check can be made ahead of the path's turn.
std::optional<SkippedPath> ClassifyPath(const std::u16string& path, const PathLook& look,
                                        FileList& fileList, FolderList& folderList,
                                        const TakeRule& rule = {});
// The same, moving the path into the list it joins; a skipped path is left as it was.
std::optional<SkippedPath> ClassifyPath(std::u16string&& path, const PathLook& look,
                                        FileList& fileList, FolderList& folderList,
                                        const TakeRule& rule = {});

}  // namespace quillmark::batch
