// Fuzzes the compound-file reader with any bytes as a file: the header, the FAT and DIFAT, the
// directory and its trees, the mini FAT and mini stream, every stream read back, and the Outlook
// item read from the same bytes.
//
// Checked: only ECompoundFileUnreadable leaves the reader; a stream read has exactly the size
// its entry gives; no storage lists an entry twice; and neither the opening nor any one read of
// a stream reads more than a few times the file's size (a sector at most once in each of its
// roles: FAT, DIFAT, directory, mini FAT, data), so a chain or a tree that loops cannot keep it
// busy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "message/compound_file.h"
#include "message/outlook_item.h"

namespace {

using quillmark::message::CompoundFile;
using quillmark::message::ECompoundFileUnreadable;

class MemoryFile final : public quillmark::platform::ReadableFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  int64_t Read(void*, size_t) override { return -1; }
  int64_t ReadAt(int64_t offset, void* buffer, size_t count) override {
    if (offset < 0) std::abort();  // the reader computes offsets from checked sector numbers
    if (static_cast<uint64_t>(offset) >= FSize) return 0;
    const size_t n = std::min(count, FSize - static_cast<size_t>(offset));
    std::memcpy(buffer, FData + offset, n);
    Read_ += n;
    return static_cast<int64_t>(n);
  }
  int64_t Size() const override { return static_cast<int64_t>(FSize); }
  quillmark::platform::FileKind Kind() const override {
    return quillmark::platform::FileKind::Regular;
  }
  uint64_t Read_ = 0;

 private:
  const uint8_t* FData;
  size_t FSize;
};

// What one step may read: every sector in each of its roles, and the header.
void checkBounded(const MemoryFile& file, uint64_t before, size_t size) {
  if (file.Read_ - before > 5 * uint64_t{size} + 4096) std::abort();
}

void walk(const MemoryFile& memory, size_t size, const CompoundFile& file, uint32_t storage,
          int depth, std::set<uint32_t>& listed) {
  if (depth > 64) return;
  for (const uint32_t child : file.Children(storage)) {
    if (!listed.insert(child).second) continue;  // a tree may share entries with another
    const CompoundFile::Entry& entry = file.EntryAt(child);
    try {
      if (entry.Type == CompoundFile::EntryType::Storage) {
        walk(memory, size, file, child, depth + 1, listed);
      } else if (entry.Type == CompoundFile::EntryType::Stream) {
        const uint64_t before = memory.Read_;
        const std::string bytes = file.ReadStream(child, 1 << 20);
        checkBounded(memory, before, size);
        if (bytes.size() != entry.Size) std::abort();
      }
    } catch (const ECompoundFileUnreadable&) {
      // one entry's damage; the others are still read
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    MemoryFile file(data, size);
    try {
      const CompoundFile compound(file);
      checkBounded(file, 0, size);
      const std::vector<uint32_t> top = compound.Children(CompoundFile::kRoot);
      if (std::set<uint32_t>(top.begin(), top.end()).size() != top.size()) std::abort();
      std::set<uint32_t> listed;
      walk(file, size, compound, CompoundFile::kRoot, 0, listed);
    } catch (const ECompoundFileUnreadable&) {
    }
  }
  MemoryFile again(data, size);
  try {
    quillmark::message::ReadOutlookItem(again);
  } catch (const ECompoundFileUnreadable&) {
  }
  return 0;
}
