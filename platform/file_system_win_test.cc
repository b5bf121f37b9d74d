// The Win32 file services, run under Wine in CI. Wine keeps Windows' share modes, also across
// processes, and reports a conflict as ERROR_SHARING_VIOLATION as Windows does.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/error_text.h"
#include "platform/file_system.h"
#include "platform/win_text.h"

namespace quillmark::platform {
namespace {

namespace fs = std::filesystem;

// A scratch folder under the temporary folder, removed with what is in it.
class ScratchFolder {
 public:
  // The process id keeps test processes that run at the same time out of each other's folder, and
  // create_directories accepts a folder that is already there.
  ScratchFolder() {
    // Exactly enough: "quillmark-" is 10 characters, two 32-bit numbers take up to 10 digits each
    // and the dash between them 1, which makes 31 plus the terminator.
    wchar_t name[32];
    ::swprintf(name, 32, L"quillmark-%lu-%lu", ::GetCurrentProcessId(), ::GetTickCount());
    FRoot = fs::temp_directory_path() / name;
    fs::create_directories(FRoot);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor. Tests
  // declare the folder before their readers and writers, so those handles are closed first; an
  // open one shares no deletion and would keep its file in place.
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(FRoot, ignored);
  }
  // The path bytes of a file below the root, written with the given bytes.
  std::string Write(const std::wstring& name, const std::string& bytes) const {
    const fs::path path = FRoot / name;
    fs::create_directories(path.parent_path());
    // Binary mode keeps "\r\n" from becoming "\r\r\n". The stream is a temporary, closed at the
    // end of the statement, so no handle is left to conflict with the opens under test.
    std::ofstream(path, std::ios::binary) << bytes;
    return PathBytesFromWide(path.wstring());
  }
  std::string Path(const std::wstring& name) const {
    return PathBytesFromWide((FRoot / name).wstring());
  }

 private:
  fs::path FRoot;
};

// The raw FILETIME ticks since 1601, asked of Win32 directly so that the check does not lean on
// the conversion in the code under test; -1 when the attributes cannot be read.
int64_t lastWriteTicks(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(WideFromPathBytes(path).c_str(), GetFileExInfoStandard, &data))
    return -1;
  return (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

TEST(WindowsFileSystemTest, ReaderDeniesWritersButNotReaders) {
  const ScratchFolder folder;
  const std::string path = folder.Write(L"a.eml", "Date: x\r\n");
  const FileSystem& files = SystemFileSystem();
  int error = 0;
  const auto reader = files.OpenForReading(path, error);
  ASSERT_TRUE(reader) << error;
  // The second reader closes again within this statement, so only the first one stands in the
  // writer's way below.
  EXPECT_TRUE(files.OpenForReading(path, error));
  EXPECT_FALSE(files.OpenExistingForWriting(path, false, error));
  EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
}

TEST(WindowsFileSystemTest, WriterSharesWithNobody) {
  const ScratchFolder folder;
  const std::string path = folder.Write(L"a.eml", "Date: x\r\n");
  const FileSystem& files = SystemFileSystem();
  int error = 0;
  const auto writer = files.OpenExistingForWriting(path, false, error);
  ASSERT_TRUE(writer) << error;
  EXPECT_FALSE(files.OpenForReading(path, error));
  EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(files.OpenExistingForWriting(path, false, error));
  EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
}

TEST(WindowsFileSystemTest, SetsOnlyTheLastWriteTime) {
  const ScratchFolder folder;
  const std::string path = folder.Write(L"a.eml", "Date: x\r\n");
  const FileSystem& files = SystemFileSystem();
  int error = 0;
  auto writer = files.OpenExistingForWriting(path, false, error);
  ASSERT_TRUE(writer) << error;
  // 2011-03-15 01:20:30 UTC.
  EXPECT_EQ(writer->SetLastWriteTime(1300152030, 0), 0);
  EXPECT_EQ(writer->Close(), 0);
  // 11,644,473,600 seconds lie between 1601 and 1970; the sum, 12,944,625,630 seconds, gives
  // 129,446,256,300,000,000 ticks of 100 nanoseconds.
  EXPECT_EQ(lastWriteTicks(path), (1300152030LL + 11644473600LL) * 10'000'000);
}

TEST(WindowsFileSystemTest, ListsEveryEntryWithJapaneseAndHiddenNames) {
  const ScratchFolder folder;
  folder.Write(L"\u65e5\u672c\u8a9e.eml", "x");
  const std::string hidden = folder.Write(L"hidden.EML", "x");
  ::SetFileAttributesW(WideFromPathBytes(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN);
  folder.Write(L"sub\\b.eml", "x");
  // Joining an empty name leaves a separator at the end of the root, so ListDirectory appends just
  // the "*".
  const DirectoryListing listing = SystemFileSystem().ListDirectory(folder.Path(L""));
  ASSERT_EQ(listing.Error, 0);
  std::vector<std::pair<std::string, bool>> entries;
  for (const DirectoryEntry& entry : listing.Entries)
    entries.emplace_back(entry.Name, entry.IsDirectory);
  // Entries come in the file system's order. Strings compare as unsigned bytes, so the name
  // starting with 0xE6 sorts after "sub".
  std::sort(entries.begin(), entries.end());
  // The listing goes one level deep: "sub" appears, the b.eml inside it does not.
  const std::vector<std::pair<std::string, bool>> expected = {
      {"hidden.EML", false}, {"sub", true}, {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.eml", false}};
  EXPECT_EQ(entries, expected);
  EXPECT_NE(listing.Inode, 0u);
}

TEST(WindowsFileSystemTest, StatusTellsFilesFoldersAndMissingNames) {
  const ScratchFolder folder;
  const std::string file = folder.Write(L"d\\a.eml", "x");
  const FileSystem& files = SystemFileSystem();
  EXPECT_EQ(files.Status(file, true).Kind, FileKind::Regular);
  EXPECT_EQ(files.Status(folder.Path(L"d"), true).Kind, FileKind::Directory);
  EXPECT_EQ(files.Status(folder.Path(L"missing.eml"), true).Kind, FileKind::Missing);
  EXPECT_EQ(files.Status(folder.Path(L"missing\\a.eml"), true).Kind, FileKind::Missing);
  // "|" is not allowed in a Windows name; the resulting error counts as not found, so the kind is
  // Missing and not Unreadable.
  EXPECT_EQ(files.Status(folder.Path(L"bad|name"), true).Kind, FileKind::Missing);
}

TEST(WindowsFileSystemTest, CreatesOnlyNewFilesAndAppends) {
  const ScratchFolder folder;
  const std::string path = folder.Path(L"log.txt");
  const FileSystem& files = SystemFileSystem();
  int error = 0;
  EXPECT_FALSE(files.OpenExistingForWriting(path, true, error));
  EXPECT_TRUE(IsNotFoundError(error));
  EXPECT_FALSE(files.OpenExistingForWriting(folder.Path(L"no\\log.txt"), true, error));
  EXPECT_TRUE(IsNotFoundError(error));
  // This succeeds only because the refused opens above created nothing under the name.
  auto created = files.CreateNew(path, error);
  ASSERT_TRUE(created) << error;
  EXPECT_EQ(created->Write("one\r\n", 5), 0);
  EXPECT_EQ(created->Close(), 0);
  EXPECT_FALSE(files.CreateNew(path, error));
  EXPECT_TRUE(IsAlreadyExistsError(error));
  // A writer shares with nobody, so the first one had to be closed before this open. The new
  // handle starts at offset 0; without the seek to the end in Write, "two" would overwrite "one".
  auto appended = files.OpenExistingForWriting(path, true, error);
  ASSERT_TRUE(appended) << error;
  EXPECT_EQ(appended->Write("two\r\n", 5), 0);
  EXPECT_EQ(appended->Close(), 0);
  std::ifstream in(fs::path(WideFromPathBytes(path)), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\r\ntwo\r\n");
}

TEST(WindowsPathBytesTest, EveryNameSurvivesTheRoundTrip) {
  // Beyond plain names: a character that takes a surrogate pair in UTF-16, and lone high and low
  // surrogates, which Windows allows in names although they are not valid UTF-16.
  const std::wstring names[] = {L"a.eml", L"\u65e5\u672c.eml", L"\U0001F600.eml",
                                std::wstring(L"x") + wchar_t(0xD800) + L".eml",
                                std::wstring(L"x") + wchar_t(0xDC80) + L".eml"};
  for (const std::wstring& name : names) {
    // The pointer difference is the index of the name, which a failure then reports without
    // printing odd characters.
    SCOPED_TRACE(&name - names);
    EXPECT_EQ(WideFromPathBytes(PathBytesFromWide(name)), name);
  }
  // The core writes a stray byte it read as U+DC00 + byte; such a byte stands for that surrogate.
  EXPECT_EQ(WideFromPathBytes("a\xff"), std::wstring(L"a") + wchar_t(0xDCFF));
}

}  // namespace
}  // namespace quillmark::platform
