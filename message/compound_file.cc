/*
 * Turns a sector-based container file into a list of directory entries and gives out the bytes of
 * single streams. The constructor reads the header, which fixes the sector size and count, and
 * then the directory, which needs both. Stream reads follow links in the FAT, or in the mini FAT
 * for streams below 4096 bytes, loading table sectors when a link first needs them. Tables and
 * chain positions stay in mutable caches shared by the const methods, so even a read changes state
 * and calls on one object must not overlap.
 */
#include "message/compound_file.h"

#include <algorithm>
#include <cstring>

#include "common/ascii.h"

namespace quillmark::message {
namespace {

// FSectorCount is capped at this value, so the end and free markers above it fail checkSector like
// a number past the end of the file, and sector + 1 cannot overflow 32 bits.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr size_t kHeaderBytes = 512;
constexpr int64_t kHeadBytes = 4096;
constexpr size_t kHeaderDifatEntries = 109;
constexpr size_t kEntryBytes = 128;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

[[noreturn]] void unreadable() { throw ECompoundFileUnreadable(); }

uint16_t le16(const char* p) {
  return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1])
                                                                      << 8);
}

uint32_t le32(const char* p) {
  return static_cast<uint32_t>(le16(p)) | static_cast<uint32_t>(le16(p + 2)) << 16;
}

uint64_t le64(const char* p) {
  return static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32;
}

std::vector<uint32_t> sectorNumbers(const std::string& bytes) {
  std::vector<uint32_t> numbers(bytes.size() / 4);
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = le32(bytes.data() + 4 * i);
  return numbers;
}

}  // namespace

ECompoundFileUnreadable::ECompoundFileUnreadable()
    : common::Exception(
          common::UserText(common::N_(u"Outlook のアイテムとして読み取れないファイルです。"))) {}

CompoundFile::CompoundFile(platform::ReadableFile& file) : FFile(file) {
  FFileSize = file.Size();
  readHeader();
  readDirectory();
}

// Serves a range from FHead only when it lies there whole; otherwise the file is read. With a full
// 4096-byte head and 512-byte sectors, sectors 0 to 6 need no further read, since sector 6 ends at
// 7 * 512 + 512 = 4096.
void CompoundFile::readBytes(int64_t offset, char* buffer, size_t count) const {
  if (offset >= 0 && static_cast<uint64_t>(offset) + count <= FHead.size()) {
    std::memcpy(buffer, FHead.data() + offset, count);
    return;
  }
  size_t done = 0;
  // ReadAt may return fewer bytes than asked, so the loop goes on until the count is met; 0 is
  // taken as the end of the file and a negative value as a failure.
  while (done < count) {
    const int64_t n =
        FFile.ReadAt(offset + static_cast<int64_t>(done), buffer + done, count - done);
    if (n < 0) unreadable();
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  // A last sector the file cut short reads as zeros, as other readers take it.
  std::memset(buffer + done, 0, count - done);
}

void CompoundFile::readHeader() {
  if (FFileSize < static_cast<int64_t>(kHeaderBytes)) unreadable();
  // The header comes with the rest of its 4 KiB page (a version 4 file's header sector is that
  // page), in one read: where a writer puts the first FAT sector, the directory and the mini FAT
  // right after the header, as most do, they cost no read of their own.
  std::string head(static_cast<size_t>(std::min<int64_t>(FFileSize, kHeadBytes)), '\0');
  // FHead is still empty here, so this goes to the file.
  readBytes(0, head.data(), head.size());
  FHead = std::move(head);
  const char* header = FHead.data();
  if (std::memcmp(header, kSignature, sizeof kSignature) != 0) unreadable();
  const uint16_t major = le16(&header[26]);
  const uint16_t byteOrder = le16(&header[28]);
  const uint16_t shift = le16(&header[30]);
  const uint16_t miniShift = le16(&header[32]);
  if (byteOrder != 0xFFFE || miniShift != 6) unreadable();
  // A shift of 9 gives 512-byte sectors and 12 gives 4096; readMiniStream relies on both being
  // multiples of the 64-byte mini sector.
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) unreadable();
  FVersion3 = major == 3;
  FShift = shift;
  FSectorSize = uint32_t{1} << shift;
  if (le32(&header[56]) != kMiniStreamCutoff) unreadable();
  FFatSectors = le32(&header[44]);
  FFirstDirectory = le32(&header[48]);
  FFirstMiniFat = le32(&header[60]);
  FMiniFatSectors = le32(&header[64]);
  FFirstDifat = le32(&header[68]);
  FDifatSectors = le32(&header[72]);
  // The header takes the first sector; the sectors counted from 0 follow it. A last sector the
  // file cut short still counts.
  const int64_t after = FFileSize - static_cast<int64_t>(FSectorSize);
  if (after <= 0) unreadable();
  // Rounds up: a 1300-byte file with 512-byte sectors has 788 bytes after the header, so (788 +
  // 511) >> 9 = 2 sectors, the second one partial.
  const int64_t count = (after + FSectorSize - 1) >> FShift;
  FSectorCount = static_cast<uint32_t>(std::min<int64_t>(count, kMaxRegularSector));
  FHeaderDifat.resize(kHeaderDifatEntries);
  for (size_t i = 0; i < kHeaderDifatEntries; ++i) FHeaderDifat[i] = le32(&header[76 + 4 * i]);
}

void CompoundFile::checkSector(uint32_t sector) const {
  if (sector >= FSectorCount) unreadable();
}

const std::vector<uint32_t>& CompoundFile::difatSector(uint32_t index) const {
  if (const auto found = FDifat.find(index); found != FDifat.end()) return found->second;
  if (index >= FDifatSectors || index >= FSectorCount) unreadable();
  // The chain of DIFAT sectors is learnt up to the one asked for; each one's last entry names
  // the next.
  while (FDifatChain.size() <= index) {
    uint32_t sector = FFirstDifat;
    if (!FDifatChain.empty()) {
      const std::vector<uint32_t>& previous =
          difatSector(static_cast<uint32_t>(FDifatChain.size() - 1));
      sector = previous.back();
    }
    checkSector(sector);
    if (std::find(FDifatChain.begin(), FDifatChain.end(), sector) != FDifatChain.end())
      unreadable();
    FDifatChain.push_back(sector);
    std::string bytes(FSectorSize, '\0');
    readBytes(static_cast<int64_t>(sector + 1) << FShift, bytes.data(), bytes.size());
    FDifat.emplace(static_cast<uint32_t>(FDifatChain.size() - 1), sectorNumbers(bytes));
  }
  return FDifat.at(index);
}

uint32_t CompoundFile::fatSectorNumber(uint32_t fatIndex) const {
  if (fatIndex >= FFatSectors) unreadable();
  if (fatIndex < kHeaderDifatEntries) return FHeaderDifat[fatIndex];
  // The last number of a DIFAT sector is the link to the next, which leaves 127 of 128 at 512
  // bytes. For fatIndex 240, k is 131, so the result is entry 4 of the DIFAT sector at index 1.
  const uint32_t perSector = FSectorSize / 4 - 1;
  const uint32_t k = fatIndex - static_cast<uint32_t>(kHeaderDifatEntries);
  return difatSector(k / perSector)[k % perSector];
}

// Looks up the link that follows a sector, loading the FAT sector that holds it on first use. With
// 128 numbers per FAT sector, sector 300 is entry 44 of the one at index 2. The result may be an
// end marker or any other number, so callers check it before reading there.
uint32_t CompoundFile::nextSector(uint32_t sector) const {
  checkSector(sector);
  const uint32_t perSector = FSectorSize / 4;
  const uint32_t fatIndex = sector / perSector;
  auto found = FFat.find(fatIndex);
  if (found == FFat.end()) {
    const uint32_t fatSector = fatSectorNumber(fatIndex);
    checkSector(fatSector);
    std::string bytes(FSectorSize, '\0');
    readBytes(static_cast<int64_t>(fatSector + 1) << FShift, bytes.data(), bytes.size());
    found = FFat.emplace(fatIndex, sectorNumbers(bytes)).first;
  }
  return found->second[sector % perSector];
}

// Positions already learnt come straight from the chain; otherwise it is extended from its last
// sector. A chain that ends before k fails in checkSector, since the end marker is no sector
// number.
uint32_t CompoundFile::chainSector(Chain& chain, uint64_t k) const {
  if (k >= FSectorCount) unreadable();
  while (chain.Sectors.size() <= k) {
    const uint32_t sector = chain.Sectors.empty() ? chain.Start : nextSector(chain.Sectors.back());
    checkSector(sector);
    if (!chain.Seen.insert(sector).second) unreadable();  // the chain loops
    chain.Sectors.push_back(sector);
  }
  return chain.Sectors[k];
}

void CompoundFile::readDirectory() {
  // The directory has no size of its own: its chain is followed to its end, at most as far as
  // the file has sectors, and then read in runs of neighbouring sectors.
  Chain chain{FFirstDirectory, {}, {}};
  chainSector(chain, 0);
  while (nextSector(chain.Sectors.back()) != kEndOfChain) chainSector(chain, chain.Sectors.size());
  std::string bytes(chain.Sectors.size() * size_t{FSectorSize}, '\0');
  for (size_t k = 0; k < chain.Sectors.size();) {
    size_t run = 1;
    while (k + run < chain.Sectors.size() && chain.Sectors[k + run] == chain.Sectors[k] + run)
      ++run;
    readBytes(static_cast<int64_t>(chain.Sectors[k] + 1) << FShift, bytes.data() + (k << FShift),
              run << FShift);
    k += run;
  }
  const size_t count = bytes.size() / kEntryBytes;
  FEntries.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const char* p = bytes.data() + i * kEntryBytes;
    Entry& entry = FEntries[i];
    // The name's length counts its closing NUL, in bytes.
    const size_t nameBytes = std::min<size_t>(le16(p + 64), 64);
    // A length of 10 bytes gives 4 characters; without the test, a length of 0 or 1 would
    // underflow.
    const size_t units = nameBytes >= 2 ? nameBytes / 2 - 1 : 0;
    entry.Name.resize(units);
    for (size_t c = 0; c < units; ++c) entry.Name[c] = static_cast<char16_t>(le16(p + 2 * c));
    const uint8_t type = static_cast<uint8_t>(p[66]);
    // Other type values become Unused, which Children leaves out while still following the entry's
    // links.
    entry.Type =
        type == 1 || type == 2 || type == 5 ? static_cast<EntryType>(type) : EntryType::Unused;
    entry.Left = le32(p + 68);
    entry.Right = le32(p + 72);
    entry.Child = le32(p + 76);
    entry.Start = le32(p + 116);
    // A version 3 file may leave rubbish in the upper half of the size.
    entry.Size = FVersion3 ? le32(p + 120) : le64(p + 120);
  }
  // Entry 0 must be the root, because its size and start describe the mini stream rather than a
  // stream of its own.
  if (FEntries.empty() || FEntries[kRoot].Type != EntryType::Root) unreadable();
  FMiniStreamSize = FEntries[kRoot].Size;
  FMiniStreamChain.Start = FEntries[kRoot].Start;
  FMiniFatChain.Start = FFirstMiniFat;
}

std::vector<uint32_t> CompoundFile::Children(uint32_t storage) const {
  if (storage >= FEntries.size()) unreadable();
  const Entry& parent = FEntries[storage];
  if (parent.Type != EntryType::Storage && parent.Type != EntryType::Root) unreadable();
  std::vector<uint32_t> children;
  std::vector<bool> seen(FEntries.size());
  // In order, left to right, with a stack of our own: a hostile tree may be as deep as the
  // directory is long.
  std::vector<uint32_t> stack;
  uint32_t at = parent.Child;
  while (at != kNoEntry || !stack.empty()) {
    while (at != kNoEntry) {
      if (at >= FEntries.size() || seen[at]) unreadable();
      seen[at] = true;
      // Pushed on the way left and popped once the left side is done: a child B with left A and
      // right C gives A, B, C.
      stack.push_back(at);
      at = FEntries[at].Left;
    }
    const uint32_t entry = stack.back();
    stack.pop_back();
    if (FEntries[entry].Type != EntryType::Unused) children.push_back(entry);
    at = FEntries[entry].Right;
  }
  return children;
}

// Walks the whole tree on each call instead of steering by name order, so a badly sorted tree
// still gives a match, and a broken one throws even if the name is present. The first match in
// tree order wins.
std::optional<uint32_t> CompoundFile::FindChild(uint32_t storage, std::u16string_view name) const {
  for (const uint32_t child : Children(storage))
    if (common::SameAsciiTextIgnoringCase(FEntries[child].Name, name)) return child;
  return std::nullopt;
}

std::string CompoundFile::ReadStream(uint32_t entry, uint64_t maxBytes) const {
  if (entry >= FEntries.size() || FEntries[entry].Type != EntryType::Stream) unreadable();
  const Entry& stream = FEntries[entry];
  if (stream.Size > maxBytes || stream.Size > static_cast<uint64_t>(FFileSize)) unreadable();
  if (stream.Size == 0) return {};
  return stream.Size < kMiniStreamCutoff ? readMiniStream(stream.Start, stream.Size)
                                         : readChain(stream.Start, stream.Size);
}

// Collects neighbouring sectors into runs and reads each run with one readBytes call. For 1300
// bytes in sectors 7, 8, 20 of 512 bytes, it reads 1024 bytes from sector 7 on and then the last
// 276 from sector 20.
std::string CompoundFile::readChain(uint32_t start, uint64_t size) const {
  // size was checked against the file's size: the bytes may be allocated.
  std::string bytes(size, '\0');
  const uint64_t sectors = (size + FSectorSize - 1) >> FShift;
  if (sectors > FSectorCount) unreadable();
  std::unordered_set<uint32_t> seen;
  uint32_t sector = start;
  uint64_t k = 0;
  while (k < sectors) {
    // A run of neighbouring sectors is read at once.
    const uint32_t first = sector;
    uint64_t run = 0;
    for (;;) {
      checkSector(sector);
      if (!seen.insert(sector).second) unreadable();  // the chain loops
      ++run;
      // The link of the last needed sector is not looked up, so a chain longer than the size
      // requires is accepted.
      if (k + run == sectors) break;
      const uint32_t next = nextSector(sector);
      sector = next;
      if (next != first + run) break;
    }
    const uint64_t offset = k << FShift;
    const uint64_t length = std::min<uint64_t>(run << FShift, size - offset);
    readBytes(static_cast<int64_t>(first + 1) << FShift, bytes.data() + offset,
              static_cast<size_t>(length));
    k += run;
  }
  return bytes;
}

// Takes the next mini sector's number from the mini FAT, whose own sectors are found by position
// through FMiniFatChain. The result is unchecked; readMiniStream tests it against the mini
// stream's size.
uint32_t CompoundFile::nextMiniSector(uint32_t miniSector) const {
  const uint32_t perSector = FSectorSize / 4;
  const uint32_t index = miniSector / perSector;
  if (index >= FMiniFatSectors) unreadable();
  auto found = FMiniFat.find(index);
  if (found == FMiniFat.end()) {
    const uint32_t sector = chainSector(FMiniFatChain, index);
    std::string bytes(FSectorSize, '\0');
    readBytes(static_cast<int64_t>(sector + 1) << FShift, bytes.data(), bytes.size());
    found = FMiniFat.emplace(index, sectorNumbers(bytes)).first;
  }
  return found->second[miniSector % perSector];
}

// Keeps whole sectors, as one holds 8 mini sectors at 512 bytes and 64 at 4096. The caller must
// pass a checked number, which chainSector provides.
const std::string& CompoundFile::sectorBytes(uint32_t sector) const {
  auto found = FSectors.find(sector);
  if (found == FSectors.end()) {
    std::string bytes(FSectorSize, '\0');
    readBytes(static_cast<int64_t>(sector + 1) << FShift, bytes.data(), bytes.size());
    found = FSectors.emplace(sector, std::move(bytes)).first;
  }
  return found->second;
}

std::string CompoundFile::readMiniStream(uint32_t start, uint64_t size) const {
  if (FMiniStreamSize > static_cast<uint64_t>(FFileSize)) unreadable();
  const uint64_t miniSectors = (FMiniStreamSize + kMiniSectorSize - 1) / kMiniSectorSize;
  std::string bytes(size, '\0');  // below the cutoff: 4 KiB at most
  std::vector<uint32_t> seen;
  uint32_t mini = start;
  for (uint64_t offset = 0; offset < size; offset += kMiniSectorSize) {
    if (offset > 0) mini = nextMiniSector(mini);
    if (mini >= miniSectors) unreadable();
    if (std::find(seen.begin(), seen.end(), mini) != seen.end()) unreadable();
    seen.push_back(mini);
    // Widened first, as a large mini sector number times 64 passes 32 bits. With 512-byte sectors,
    // mini sector 21 starts at 1344, which is byte 320 of the sector at position 2 in the mini
    // stream's chain.
    const uint64_t at = uint64_t{mini} * kMiniSectorSize;
    const uint32_t sector = chainSector(FMiniStreamChain, at >> FShift);
    const std::string& data = sectorBytes(sector);
    const size_t within = static_cast<size_t>(at & (FSectorSize - 1));
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kMiniSectorSize, size - offset));
    // The copy stays inside the sector because 64 divides the sector size; the last piece may be
    // shorter, as with 150 bytes: 64, 64, 22.
    std::memcpy(bytes.data() + offset, data.data() + within, length);
  }
  return bytes;
}

}  // namespace quillmark::message
