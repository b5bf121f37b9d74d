/*
 * Builds compound files in memory, reads them back and compares the result with what went in. The
 * writer turns a node tree or an item shape into an image; MemoryFile serves its bytes by position
 * and counts them, and CompoundFile or ReadOutlookItem reads from there. The damage test changes a
 * few bytes of a finished image between writing and reading. The byte count lets tests bound how
 * much was read, which results alone would not show.
 */
#include "message/outlook_item.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "message/compound_file.h"
#include "tests/support/compound_file_writer.h"

namespace quillmark::message {
namespace {

using testing::CfbImage;
using testing::CfbNode;
using testing::FileTimeOf;
using testing::OutlookItemShape;
using testing::WriteCompoundFile;
using testing::WriteOutlookItem;

// A file in memory that counts the bytes read from it.
class MemoryFile final : public platform::ReadableFile {
 public:
  explicit MemoryFile(std::string bytes) : FBytes(std::move(bytes)) {}
  int64_t Read(void*, size_t) override { return -1; }  // only read by position here
  // Follows the usual contract of a positional read: a negative offset fails, an offset at or past
  // the end gives 0, and a read across the end is cut short. With 700 bytes, asking for 512 at
  // offset 512 gives 188.
  int64_t ReadAt(int64_t offset, void* buffer, size_t count) override {
    if (offset < 0) return -1;
    if (static_cast<uint64_t>(offset) >= FBytes.size()) return 0;
    const size_t n = std::min(count, FBytes.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, FBytes.data() + offset, n);
    // Counts the bytes handed over, not those asked for, and counts a byte again when it is read
    // again. A reader going round in a loop therefore shows up in the total.
    BytesRead += n;
    return static_cast<int64_t>(n);
  }
  int64_t Size() const override { return static_cast<int64_t>(FBytes.size()); }
  platform::FileKind Kind() const override { return platform::FileKind::Regular; }
  int64_t BytesRead = 0;

 private:
  std::string FBytes;
};

// Bytes that differ from sector to sector: a random block, each repeat of it marked with its
// number.
std::string pattern(size_t size, unsigned seed) {
  // With its 4-byte number each repeat takes 4097 bytes, one more than the larger sector size, so
  // repeats drift against the sectors. A reader that mixes up two sectors then gives visibly
  // different data.
  std::string block(4093, '\0');
  std::minstd_rand random(seed);
  // The generator's sequence is fixed by the standard, so a seed gives the same bytes on each run.
  for (char& c : block) c = static_cast<char>(random());
  std::string bytes;
  bytes.reserve(size);
  for (uint32_t n = 0; bytes.size() < size; ++n) {
    bytes += block;
    bytes.append(reinterpret_cast<const char*>(&n), sizeof n);
  }
  // The loop adds whole repeats and may overshoot: a size of 100 yields 4097 bytes first, cut back
  // here. Size 0 never enters the loop and gives an empty string.
  bytes.resize(size);
  return bytes;
}

// Every stream under the node, compared with what the reader gives for the same entry.
void expectSameTree(const CompoundFile& file, uint32_t storage, const CfbNode& node,
                    const std::string& path) {
  const std::vector<uint32_t> children = file.Children(storage);
  // Equal counts together with finding each expected name below rule out surplus entries, as long
  // as sibling names differ. A failed ASSERT leaves only this call; the caller goes on with the
  // next sibling.
  ASSERT_EQ(children.size(), node.Children.size()) << path;
  for (const CfbNode& expected : node.Children) {
    const std::optional<uint32_t> entry = file.FindChild(storage, expected.Name);
    const std::string name = path + "/" + std::string(expected.Name.begin(), expected.Name.end());
    ASSERT_TRUE(entry) << name;
    if (expected.Storage) {
      EXPECT_EQ(file.EntryAt(*entry).Type, CompoundFile::EntryType::Storage) << name;
      expectSameTree(file, *entry, expected, name);
    } else {
      // The largest possible limit switches off the size check, so the stream comes back whole
      // whatever its length.
      EXPECT_EQ(file.ReadStream(*entry, UINT64_MAX), expected.Data) << name;
    }
  }
}

// Both sector sizes; streams in the mini stream and in regular sectors (the boundary on both
// sides); nested storages; with 512-byte sectors, an 8 MB stream that needs more FAT sectors
// than the header names.
TEST(CompoundFileTest, ReadsBackEveryStreamTheWriterWrote) {
  // Shift is the power of two of the sector size: 9 gives 512 bytes, 12 gives 4096.
  struct Case {
    int Shift;
    size_t Large;
  };
  // With 512-byte sectors one FAT sector maps 128 sectors, or 64 KB. An 8 MB stream thus needs 128
  // FAT sectors, while the header has room to name 109.
  for (const Case c : {Case{9, 5000}, Case{12, 5000}, Case{9, 8u << 20}, Case{12, 3u << 20}}) {
    SCOPED_TRACE(c.Shift);
    CfbNode root{u"Root Entry", true, {}, {}};
    root.Children.push_back({u"small", false, pattern(100, 1), {}});
    root.Children.push_back({u"below", false, pattern(4095, 2), {}});
    root.Children.push_back({u"at", false, pattern(4096, 3), {}});
    root.Children.push_back({u"empty", false, {}, {}});
    root.Children.push_back({u"large", false, pattern(c.Large, 4), {}});
    root.Children.push_back(
        {u"inner",
         true,
         {},
         {{u"deep", false, pattern(700, 5), {}}, {u"Deeper", true, {}, {{u"x", false, "y", {}}}}}});
    const CfbImage image = WriteCompoundFile(root, c.Shift);
    // Makes sure the large case really needs DIFAT sectors. Should the writer lay files out
    // differently, the case would otherwise pass without touching that path.
    if (c.Large > (7u << 20) && c.Shift == 9) {
      ASSERT_GT(image.DifatSectorCount, 0u);
    }
    MemoryFile file(image.Bytes);
    const CompoundFile compound(file);
    EXPECT_EQ(compound.SectorSize(), 1u << c.Shift);
    expectSameTree(compound, CompoundFile::kRoot, root, "");
    // Lookup by name ignores case. Two failed lookups would also compare equal, but the tree
    // comparison above has already looked up "large".
    EXPECT_EQ(compound.FindChild(CompoundFile::kRoot, u"LARGE"),
              compound.FindChild(CompoundFile::kRoot, u"large"));
  }
}

TEST(CompoundFileTest, StreamLargerThanTheCallerTakesIsNotRead) {
  // The limit below is one byte under the stream's 10000, so the smallest excess must already be
  // refused with an exception, not answered with a shortened stream.
  CfbNode root{u"Root Entry", true, {}, {{u"s", false, pattern(10000, 1), {}}}};
  MemoryFile file(WriteCompoundFile(root).Bytes);
  const CompoundFile compound(file);
  EXPECT_THROW(compound.ReadStream(*compound.FindChild(CompoundFile::kRoot, u"s"), 9999),
               ECompoundFileUnreadable);
}

constexpr int64_t kSent = 1300152031;       // 2011-03-15 01:20:31 UTC
constexpr int64_t kDelivered = 1300155600;  // 2011-03-15 02:20:00 UTC
// The Date line is the same moment as kSent: 10:20:31 at +0900 is 01:20:31 UTC. The Received line
// is 02:00:00 UTC, twenty minutes before kDelivered, so the two cannot be confused.
constexpr char kHeaders[] =
    "Received: from a by b; Tue, 15 Mar 2011 11:00:00 +0900\r\n"
    "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\nSubject: x\r\n\r\n";

// What an item gives of its times and headers, for the shapes items come in.
TEST(OutlookItemTest, ReadsTheTimesAndTheTransportHeaders) {
  // An empty optional means that the item must give no value at all; an empty header text would
  // not equal it.
  struct Case {
    const char* Name;
    OutlookItemShape Shape;
    std::optional<uint64_t> Submit;
    std::optional<uint64_t> Delivery;
    std::optional<std::string> Headers;
  };
  OutlookItemShape sentOnly;
  sentOnly.SubmitTime = FileTimeOf(kSent, 1234567);
  OutlookItemShape unicodeHeaders;
  unicodeHeaders.UnicodeHeaders = kHeaders;
  OutlookItemShape eightBitHeaders;
  eightBitHeaders.EightBitHeaders = kHeaders;
  eightBitHeaders.SectorShift = 12;
  // Copied after the sent time was set, so this shape has both a sent time and headers. Setting up
  // sentOnly later would lose the time here.
  OutlookItemShape both = sentOnly;
  both.UnicodeHeaders = kHeaders;
  both.PropertiesFirst = true;
  OutlookItemShape draft;
  draft.DeliveryTime = FileTimeOf(kDelivered);
  // One attachment above and one below the 4096-byte boundary, so regular sectors and the mini
  // stream both hold data the reader has to pass over.
  draft.Attachments = {pattern(30000, 1), pattern(500, 2)};
  OutlookItemShape neither;
  neither.Recipients = 0;
  const Case cases[] = {
      {"sent time only", sentOnly, FileTimeOf(kSent, 1234567), {}, {}},
      {"Unicode headers only", unicodeHeaders, {}, {}, kHeaders},
      {"8-bit headers only", eightBitHeaders, {}, {}, kHeaders},
      // The headers are not read when the sent time is there.
      {"both", both, FileTimeOf(kSent, 1234567), {}, {}},
      {"draft with a delivery time", draft, {}, FileTimeOf(kDelivered), {}},
      {"neither", neither, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryFile file(WriteOutlookItem(c.Shape).Bytes);
    const OutlookItem item = ReadOutlookItem(file);
    EXPECT_EQ(item.Times.SubmitTime, c.Submit);
    EXPECT_EQ(item.Times.DeliveryTime, c.Delivery);
    EXPECT_EQ(item.TransportHeaders, c.Headers);
  }
}

// Attachments are never read: a 20 MB item costs a few sectors more than a small one.
TEST(OutlookItemTest, ReadsOnlyTheSectorsItNeeds) {
  OutlookItemShape shape;
  // The padding takes the headers over 4096 bytes and so into regular sectors, as in a message
  // with long headers.
  shape.UnicodeHeaders = std::string(kHeaders) + std::string(6000, 'x');
  shape.Attachments = {pattern(20u << 20, 1), pattern(40000, 2)};
  MemoryFile large(WriteOutlookItem(shape).Bytes);
  ReadOutlookItem(large);
  // Only the attachments change; the headers stay the same, so the difference in bytes read comes
  // from the attachments alone.
  shape.Attachments = {};
  MemoryFile small(WriteOutlookItem(shape).Bytes);
  ReadOutlookItem(small);
  // 64 KB against more than 20 MB of attachments. At 512 bytes a sector, the FAT entries of the
  // large one alone take 160 KB, so even reading the whole FAT would break this limit.
  EXPECT_LT(large.BytesRead, 64 << 10);
  EXPECT_LT(large.BytesRead, small.BytesRead + 16 * 512);
}

// Damaged and hostile files: each fails as no readable item, in bounded time and memory.
TEST(OutlookItemTest, DamagedFilesAreNoReadableItem) {
  using Damage = std::function<void(CfbImage&)>;
  // Writes the value low byte first, as the format stores numbers: 0x0006000A becomes 0A 00 06 00.
  // The four bytes must lie inside the image.
  const auto put32 = [](std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
  };
  // The headers' stream: entry number in the writer's order.
  const auto entryNamed = [](const CfbImage& image, std::u16string_view name) {
    // Gives the byte offset of the entry, not its number. The name must exist in the image, as
    // finding it is the only way out of the loop.
    for (uint32_t i = 0;; ++i) {
      const size_t at = image.EntryOffset(i);
      std::u16string entryName;
      // Names are stored as two bytes a character; only the low byte is looked at, which is enough
      // for the ASCII names used here.
      for (size_t c = 0; c < 32 && image.Bytes[at + 2 * c]; ++c)
        entryName += static_cast<char16_t>(static_cast<unsigned char>(image.Bytes[at + 2 * c]));
      if (entryName == name) return at;
    }
  };
  // Reads the entry's start sector, going from the highest byte down to undo the low-first order.
  // For a stream in the mini stream the number counts mini sectors instead.
  const auto startOf = [](const CfbImage& image, size_t entry) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = v << 8 | static_cast<unsigned char>(image.Bytes[entry + 116 + i]);
    return v;
  };
  struct Case {
    const char* Name;
    Damage Apply;
  };
  const Case cases[] = {
      {"headers' chain loops",
       [&](CfbImage& im) {
         const uint32_t s = startOf(im, entryNamed(im, u"__substg1.0_007D001F"));
         // Makes the chain run s, s + 1, s and so on. This relies on the writer placing the
         // stream's sectors one after another.
         put32(im.Bytes, im.FatEntryOffset(s + 1), s);
       }},
      {"headers' chain leads beyond the end",
       [&](CfbImage& im) {
         const uint32_t s = startOf(im, entryNamed(im, u"__substg1.0_007D001F"));
         put32(im.Bytes, im.FatEntryOffset(s), 0x00FFFFFF);
       }},
      {"headers' chain ends early",
       [&](CfbImage& im) {
         const uint32_t s = startOf(im, entryNamed(im, u"__substg1.0_007D001F"));
         // Writes the end-of-chain mark after the first sector, while the directory entry still
         // claims the full length.
         put32(im.Bytes, im.FatEntryOffset(s), 0xFFFFFFFE);
       }},
      {"headers claim an absurd size",
       [&](CfbImage& im) {
         put32(im.Bytes, entryNamed(im, u"__substg1.0_007D001F") + 120, 0xFFFFFFF0);
       }},
      {"directory loops",
       [&](CfbImage& im) {
         const uint32_t d = im.FirstDirectorySector;
         // The third directory sector leads back to the first, so the directory must span at least
         // three consecutive sectors for the loop to close.
         put32(im.Bytes, im.FatEntryOffset(d + 2), d);
       }},
      {"directory starts beyond the end", [&](CfbImage& im) { put32(im.Bytes, 48, 0x7FFFFFFF); }},
      {"directory tree loops",
       [&](CfbImage& im) {
         const size_t root = im.EntryOffset(0);
         uint32_t child = 0;
         for (int i = 3; i >= 0; --i)
           child = child << 8 | static_cast<unsigned char>(im.Bytes[root + 76 + i]);
         // The root's child becomes its own left sibling, so a walk that keeps no record of
         // visited entries would not end.
         put32(im.Bytes, im.EntryOffset(child) + 68, child);
       }},
      {"directory entry points outside the directory",
       [&](CfbImage& im) { put32(im.Bytes, im.EntryOffset(0) + 76, 100000); }},
      {"FAT sector beyond the end", [&](CfbImage& im) { put32(im.Bytes, 76, 0x0FFFFFFF); }},
      {"absurd FAT and DIFAT counts",
       [&](CfbImage& im) {
         put32(im.Bytes, 44, 0xFFFFFFFF);
         put32(im.Bytes, 72, 0xFFFFFFFF);
         put32(im.Bytes, 76, 0xFFFFFFFF);
       }},
      {"mini stream beyond the file",
       [&](CfbImage& im) { put32(im.Bytes, im.EntryOffset(0) + 120, 0x7FFFFFFF); }},
      {"mini FAT loops",
       [&](CfbImage& im) {
         const size_t props = entryNamed(im, u"__properties_version1.0");
         const uint32_t mini = startOf(im, props);
         // The property stream's first mini sector names itself as its successor. Its FAT entry is
         // taken to lie in the first mini FAT sector.
         put32(im.Bytes, im.SectorOffset(im.FirstMiniFatSector) + 4 * mini, mini);
       }},
      {"random bytes after the header",
       [&](CfbImage& im) {
         // The noise is exactly as long as what it replaces, so the file keeps its size and an
         // intact header points into random sectors.
         const std::string noise = pattern(im.Bytes.size() - 512, 7);
         im.Bytes.replace(512, noise.size(), noise);
       }},
      {"truncated after the header", [&](CfbImage& im) { im.Bytes.resize(512 + 100); }},
      {"truncated header", [&](CfbImage& im) { im.Bytes.resize(300); }},
      {"not a compound file", [&](CfbImage& im) { im.Bytes[0] = 'F'; }},
      {"unknown sector size", [&](CfbImage& im) { put32(im.Bytes, 30, 0x0006000A); }},
  };
  OutlookItemShape shape;
  // No sent time is set, so the reader has to go to the headers; with one, damage to their chain
  // would go unnoticed. The padding keeps them in regular sectors, where the FAT changes above
  // apply.
  shape.UnicodeHeaders = std::string(kHeaders) + std::string(5000, 'x');
  shape.Attachments = {pattern(3000, 1)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Written anew for each case, so that one damage does not add to the next.
    CfbImage image = WriteOutlookItem(shape);
    c.Apply(image);
    MemoryFile file(image.Bytes);
    EXPECT_THROW(ReadOutlookItem(file), ECompoundFileUnreadable);
    // The image is far smaller than 1 MB, so a reader can reach this limit only by reading the
    // same sectors over and over.
    EXPECT_LT(file.BytesRead, 1 << 20);
  }
}

TEST(OutlookItemTest, PropertyStreamShorterThanItsHeaderIsUnreadable) {
  EXPECT_THROW(ReadTopLevelTimes(std::string(31, '\0')), ECompoundFileUnreadable);
  // A time property of another type is no time.
  std::string stream(32, '\0');
  // The length is given because the literal holds zero bytes; without it the string would stop at
  // the first one.
  stream += std::string("\x03\x00\x39\x00\x06\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 16);
  EXPECT_FALSE(ReadTopLevelTimes(stream).SubmitTime);
}

}  // namespace
}  // namespace quillmark::message
