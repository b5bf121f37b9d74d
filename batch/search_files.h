// Listing the message files inside a folder and, when asked, all its subfolders, in the order the
// file system gives the entries; a subfolder's files come at the place where its entry is met.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "batch/classify_path.h"
#include "batch/message_kinds.h"
#include "platform/file_system.h"

namespace quillmark::batch {

// The pattern every run searches with.
inline constexpr char16_t kMessagePattern[] = u"*.EML";

// Whole-name match: "*" matches any run of bytes (none too), every other byte itself, with the
// letters a-z and A-Z compared without regard to case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// Told of each folder on the walk (the top one included) whose entries cannot be read, with its
// path as the walk built it and the system's error code. The walk goes on without it.
using FolderNotListed = std::function<void(const std::u16string& folder, int error)>;

// The paths of all matching files below folder, each the folder path as given joined with the
// names on the way (the system's separator is inserted unless the folder path already ends with
// one, or on Windows with a drive's ":"). Throws common::Exception for a top folder or pattern that
// cannot be searched; folders that cannot be listed contribute nothing and are passed to notListed,
// and a folder reached again through a link while it is being walked is not entered a second time.
FileList SearchFiles(const std::u16string& folder, const std::u16string& pattern,
                     bool allSubfolders, const platform::FileSystem& files,
                     const FolderNotListed& notListed);

// Handed each path the walk finds, in the order of the list above, as soon as it is found.
using FoundPath = std::function<void(std::u16string&& path)>;
// The same walk, handing over each path as it comes instead of a list at the end.
void SearchFiles(const std::u16string& folder, const std::u16string& pattern, bool allSubfolders,
                 const platform::FileSystem& files, const FolderNotListed& notListed,
                 const FoundPath& found);

// Handed each message file a walk for kinds finds; maildirMessage: it lies directly in the cur or
// new folder of a Maildir and its name does not begin with ".".
using FoundMessage = std::function<void(std::u16string&& path, bool maildirMessage)>;

// The walk for the kinds asked for, with the same order, checks and failures as SearchFiles: a
// file is found when its name is of a kind asked for, or when Maildir messages are asked for and
// it is one. A Maildir's tmp is not entered then (deliveries in progress), and no other file of
// a Maildir is a message. Files of the other known kinds are counted in leftAlone, each once.
void SearchMessageFiles(const std::u16string& folder, const MessageKinds& kinds,
                        const platform::FileSystem& files, const FolderNotListed& notListed,
                        const FoundMessage& found, LeftAlone& leftAlone);

}  // namespace quillmark::batch
