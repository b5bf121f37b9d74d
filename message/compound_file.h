// A Microsoft compound file (the structured storage Outlook saves an item in) read through a file
// opened for reading: the header, the FAT through the header's and further DIFAT sectors, the
// directory, the mini FAT and the mini stream. Only the sectors a look-up leads to are read, each
// once (and the header with the rest of its 4 KiB page); a 20 MB item whose attachment is never
// asked for costs about what a small one costs.
//
// The file comes from other people. Every sector number is checked against the sectors the file
// has before it is read, every chain is followed at most as far as the file has sectors and fails
// when it meets a sector it has met before, and nothing is allocated from a size the file claims
// before that size is checked against the file's size. Whatever the reader cannot follow throws
// ECompoundFileUnreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/exceptions.h"
#include "platform/file_system.h"

namespace quillmark::message {

// A file that is no compound file, or one too damaged to follow. The text names no detail: to
// the person, the file is not a readable Outlook item.
class ECompoundFileUnreadable : public common::Exception {
 public:
  ECompoundFileUnreadable();
};

class CompoundFile {
 public:
  static constexpr uint32_t kNoEntry = 0xFFFFFFFF;

  enum class EntryType : uint8_t { Unused = 0, Storage = 1, Stream = 2, Root = 5 };

  struct Entry {
    std::u16string Name;
    EntryType Type = EntryType::Unused;
    uint32_t Left = kNoEntry;
    uint32_t Right = kNoEntry;
    uint32_t Child = kNoEntry;
    uint32_t Start = 0;
    uint64_t Size = 0;
  };

  // Reads and checks the header and reads the directory. The file must outlive the reader.
  explicit CompoundFile(platform::ReadableFile& file);
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  // The root storage's entry number.
  static constexpr uint32_t kRoot = 0;

  // The entries directly inside a storage (the root or another), in the order of its tree from
  // left to right. Throws when the tree loops or points outside the directory.
  std::vector<uint32_t> Children(uint32_t storage) const;
  // The child of the storage with the given name, compared without regard to ASCII case as the
  // format compares names; none when there is none.
  std::optional<uint32_t> FindChild(uint32_t storage, std::u16string_view name) const;
  const Entry& EntryAt(uint32_t entry) const { return FEntries.at(entry); }
  size_t EntryCount() const { return FEntries.size(); }

  // A stream's bytes. Throws when the stream claims more than maxBytes (checked before anything
  // is allocated) or its chain cannot be followed.
  std::string ReadStream(uint32_t entry, uint64_t maxBytes) const;

  // The sector size, 512 or 4096.
  uint32_t SectorSize() const { return FSectorSize; }

 private:
  // A chain of sectors learnt as far as it has been followed.
  struct Chain {
    uint32_t Start = 0;
    std::vector<uint32_t> Sectors;
    std::unordered_set<uint32_t> Seen;
  };

  void readHeader();
  void readDirectory();
  void readBytes(int64_t offset, char* buffer, size_t count) const;
  void checkSector(uint32_t sector) const;
  uint32_t nextSector(uint32_t sector) const;
  uint32_t fatSectorNumber(uint32_t fatIndex) const;
  const std::vector<uint32_t>& difatSector(uint32_t index) const;
  // The sector at position k of the chain, following it further as needed.
  uint32_t chainSector(Chain& chain, uint64_t k) const;
  // The bytes of a stream kept in regular sectors, read in runs of neighbouring sectors.
  std::string readChain(uint32_t start, uint64_t size) const;
  std::string readMiniStream(uint32_t start, uint64_t size) const;
  uint32_t nextMiniSector(uint32_t miniSector) const;
  const std::string& sectorBytes(uint32_t sector) const;

  platform::ReadableFile& FFile;
  int64_t FFileSize = 0;
  uint32_t FSectorSize = 512;
  uint32_t FShift = 9;
  uint32_t FSectorCount = 0;  // sectors the file holds after its header
  bool FVersion3 = true;
  uint32_t FFatSectors = 0;
  uint32_t FFirstDirectory = 0;
  uint32_t FFirstMiniFat = 0;
  uint32_t FMiniFatSectors = 0;
  uint32_t FFirstDifat = 0;
  uint32_t FDifatSectors = 0;
  std::vector<uint32_t> FHeaderDifat;
  std::vector<Entry> FEntries;
  uint64_t FMiniStreamSize = 0;
  std::string FHead;  // the file's first 4 KiB (less in a smaller file), read with the header

  // What has been read so far; a reader is used on one thread.
  mutable std::unordered_map<uint32_t, std::vector<uint32_t>> FFat;    // by FAT sector index
  mutable std::vector<uint32_t> FDifatChain;                           // DIFAT sector numbers
  mutable std::unordered_map<uint32_t, std::vector<uint32_t>> FDifat;  // by DIFAT chain index
  mutable Chain FMiniFatChain;
  mutable std::unordered_map<uint32_t, std::vector<uint32_t>> FMiniFat;  // by chain index
  mutable Chain FMiniStreamChain;
  mutable std::unordered_map<uint32_t, std::string> FSectors;  // mini stream sectors by number
};

}  // namespace quillmark::message
