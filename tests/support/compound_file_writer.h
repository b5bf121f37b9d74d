// A small writer of Microsoft compound files and of the Outlook items kept in them, after the
// published formats, for the tests, the fuzz seeds and the benchmarks: storages and streams in
// a tree, streams below 4096 bytes in the mini stream and larger ones in regular sectors, 512- or
// 4096-byte sectors, and as many FAT sectors as the file needs (past the header's 109 through
// DIFAT sectors). Its layout is told back, so that a test can damage a chosen structure.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::testing {

struct CfbNode {
  std::u16string Name;
  bool Storage = false;
  std::string Data;               // a stream's bytes
  std::vector<CfbNode> Children;  // a storage's entries
};

struct CfbImage {
  std::string Bytes;
  uint32_t SectorSize = 512;
  uint32_t FirstDirectorySector = 0;
  uint32_t FatSectorCount = 0;
  uint32_t DifatSectorCount = 0;
  std::vector<uint32_t> FatSectors;  // the sectors the FAT is kept in, in order
  uint32_t FirstMiniFatSector = 0;
  // The byte offset of a sector's first byte.
  size_t SectorOffset(uint32_t sector) const { return size_t{sector + 1} * SectorSize; }
  // The byte offset of directory entry i (the directory is written in one run of sectors).
  size_t EntryOffset(uint32_t i) const {
    return SectorOffset(FirstDirectorySector) + size_t{i} * 128;
  }
  // The FAT's entry for a sector, read and written in place.
  size_t FatEntryOffset(uint32_t sector) const {
    const uint32_t perSector = SectorSize / 4;
    return SectorOffset(FatSectors[sector / perSector]) + size_t{sector % perSector} * 4;
  }
};

namespace cfb_detail {

inline void put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
inline void put32(std::string& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
inline void put64(std::string& b, size_t at, uint64_t v) {
  put32(b, at, static_cast<uint32_t>(v));
  put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNone = 0xFFFFFFFF;

struct Flat {
  const CfbNode* Node;
  uint32_t Left = kNone, Right = kNone, Child = kNone;
  uint32_t Start = kEnd;
  uint64_t Size = 0;
};

inline std::u16string upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

// The format's order of names within a storage: shorter first, then by upper-cased code units.
inline bool before(const CfbNode* a, const CfbNode* b) {
  if (a->Name.size() != b->Name.size()) return a->Name.size() < b->Name.size();
  return upper(a->Name) < upper(b->Name);
}

// Numbers the entries depth first and links each storage's children as a balanced tree.
inline uint32_t balanced(std::vector<Flat>& flat, const std::vector<uint32_t>& ids, size_t lo,
                         size_t hi) {
  if (lo >= hi) return kNone;
  const size_t mid = (lo + hi) / 2;
  flat[ids[mid]].Left = balanced(flat, ids, lo, mid);
  flat[ids[mid]].Right = balanced(flat, ids, mid + 1, hi);
  return ids[mid];
}

inline void flatten(std::vector<Flat>& flat, uint32_t at) {
  std::vector<const CfbNode*> sorted;
  for (const CfbNode& child : flat[at].Node->Children) sorted.push_back(&child);
  std::sort(sorted.begin(), sorted.end(), before);
  std::vector<uint32_t> ids;
  for (const CfbNode* child : sorted) {
    ids.push_back(static_cast<uint32_t>(flat.size()));
    flat.push_back({child});
  }
  flat[at].Child = balanced(flat, ids, 0, ids.size());
  for (const uint32_t id : ids)
    if (flat[id].Node->Storage) flatten(flat, id);
}

}  // namespace cfb_detail

// sectorShift 9 (version 3, 512-byte sectors) or 12 (version 4, 4096-byte sectors).
inline CfbImage WriteCompoundFile(const CfbNode& root, int sectorShift = 9) {
  using namespace cfb_detail;
  const uint32_t ss = 1u << sectorShift;
  const uint32_t perFat = ss / 4;
  std::vector<Flat> flat{{&root}};
  flatten(flat, 0);

  // The mini stream and the mini FAT.
  std::string mini;
  std::vector<uint32_t> miniFat;
  std::vector<uint32_t> large;  // entries kept in regular sectors
  for (uint32_t i = 1; i < flat.size(); ++i) {
    if (flat[i].Node->Storage) continue;
    const std::string& data = flat[i].Node->Data;
    flat[i].Size = data.size();
    if (data.empty()) continue;
    if (data.size() >= 4096) {
      large.push_back(i);
      continue;
    }
    const uint32_t first = static_cast<uint32_t>(mini.size() / 64);
    const uint32_t count = static_cast<uint32_t>((data.size() + 63) / 64);
    flat[i].Start = first;
    for (uint32_t k = 0; k < count; ++k) miniFat.push_back(k + 1 < count ? first + k + 1 : kEnd);
    mini += data;
    mini.resize((first + count) * 64, '\0');
  }
  const auto sectorsFor = [&](uint64_t bytes) {
    return static_cast<uint32_t>((bytes + ss - 1) / ss);
  };
  const uint32_t dirSectors = sectorsFor(flat.size() * 128);
  const uint32_t miniFatSectors = sectorsFor(miniFat.size() * 4);
  const uint32_t miniSectors = sectorsFor(mini.size());
  uint32_t dataSectors = dirSectors + miniFatSectors + miniSectors;
  for (const uint32_t i : large) dataSectors += sectorsFor(flat[i].Node->Data.size());
  uint32_t fat = 0, difat = 0;
  for (;;) {
    const uint32_t total = dataSectors + fat + difat;
    const uint32_t needFat = (total + perFat - 1) / perFat;
    const uint32_t needDifat = needFat > 109 ? (needFat - 109 + perFat - 2) / (perFat - 1) : 0;
    if (needFat == fat && needDifat == difat) break;
    fat = needFat;
    difat = needDifat;
  }
  const uint32_t total = dataSectors + fat + difat;
  std::vector<uint32_t> fatTable(size_t{fat} * perFat, kFree);
  uint32_t next = 0;
  CfbImage image;
  image.SectorSize = ss;
  for (uint32_t k = 0; k < fat; ++k) {
    image.FatSectors.push_back(next);
    fatTable[next++] = kFatSect;
  }
  std::vector<uint32_t> difatSectors;
  for (uint32_t k = 0; k < difat; ++k) {
    difatSectors.push_back(next);
    fatTable[next++] = kDifSect;
  }
  const auto chain = [&](uint32_t count) {
    if (count == 0) return kEnd;
    const uint32_t first = next;
    for (uint32_t k = 0; k < count; ++k, ++next) fatTable[next] = k + 1 < count ? next + 1 : kEnd;
    return first;
  };
  const uint32_t firstDir = chain(dirSectors);
  const uint32_t firstMiniFat = chain(miniFatSectors);
  flat[0].Start = chain(miniSectors);
  flat[0].Size = mini.size();
  for (const uint32_t i : large) flat[i].Start = chain(sectorsFor(flat[i].Node->Data.size()));

  std::string& b = image.Bytes;
  b.assign(size_t{total + 1} * ss, '\0');
  // The header.
  const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(signature[i]);
  put16(b, 24, 0x3E);
  put16(b, 26, sectorShift == 9 ? 3 : 4);
  put16(b, 28, 0xFFFE);
  put16(b, 30, static_cast<uint32_t>(sectorShift));
  put16(b, 32, 6);
  put32(b, 40, sectorShift == 9 ? 0 : dirSectors);
  put32(b, 44, fat);
  put32(b, 48, firstDir);
  put32(b, 56, 4096);
  put32(b, 60, miniFatSectors ? firstMiniFat : kEnd);
  put32(b, 64, miniFatSectors);
  put32(b, 68, difat ? difatSectors[0] : kEnd);
  put32(b, 72, difat);
  for (uint32_t k = 0; k < 109; ++k) put32(b, 76 + 4 * k, k < fat ? image.FatSectors[k] : kFree);
  const auto offset = [&](uint32_t sector) { return size_t{sector + 1} * ss; };
  // The DIFAT sectors: the FAT sectors after the header's 109, and the next DIFAT sector last.
  for (uint32_t d = 0; d < difat; ++d) {
    for (uint32_t k = 0; k + 1 < perFat; ++k) {
      const uint32_t index = 109 + d * (perFat - 1) + k;
      put32(b, offset(difatSectors[d]) + 4 * k, index < fat ? image.FatSectors[index] : kFree);
    }
    put32(b, offset(difatSectors[d]) + 4 * (perFat - 1),
          d + 1 < difat ? difatSectors[d + 1] : kEnd);
  }
  for (size_t k = 0; k < fatTable.size(); ++k)
    put32(b, offset(image.FatSectors[k / perFat]) + 4 * (k % perFat), fatTable[k]);
  // The directory, unused entries included.
  for (uint32_t i = 0; i < dirSectors * (ss / 128); ++i) {
    const size_t at = offset(firstDir) + size_t{i} * 128;
    if (i >= flat.size()) {
      put32(b, at + 68, kNone);
      put32(b, at + 72, kNone);
      put32(b, at + 76, kNone);
      continue;
    }
    const Flat& e = flat[i];
    const std::u16string& name = e.Node->Name;
    for (size_t c = 0; c < name.size() && c < 31; ++c) put16(b, at + 2 * c, name[c]);
    put16(b, at + 64, static_cast<uint32_t>(2 * (std::min<size_t>(name.size(), 31) + 1)));
    b[at + 66] = static_cast<char>(i == 0 ? 5 : e.Node->Storage ? 1 : 2);
    b[at + 67] = 1;  // black
    put32(b, at + 68, e.Left);
    put32(b, at + 72, e.Right);
    put32(b, at + 76, e.Child);
    put32(b, at + 116, e.Node->Storage && i != 0 ? 0 : e.Start);
    put64(b, at + 120, e.Node->Storage && i != 0 ? 0 : e.Size);
  }
  for (size_t k = 0; k < miniFat.size(); ++k) put32(b, offset(firstMiniFat) + 4 * k, miniFat[k]);
  // Free mini FAT entries after the last.
  for (size_t k = miniFat.size(); k < size_t{miniFatSectors} * perFat; ++k)
    put32(b, offset(firstMiniFat) + 4 * k, kFree);
  b.replace(offset(flat[0].Start == kEnd ? 0 : flat[0].Start), mini.size(), mini);
  for (const uint32_t i : large) b.replace(offset(flat[i].Start), flat[i].Size, flat[i].Node->Data);
  image.FirstDirectorySector = firstDir;
  image.FatSectorCount = fat;
  image.DifatSectorCount = difat;
  image.FirstMiniFatSector = firstMiniFat;
  return image;
}

// Outlook items, after the published .msg layout.
struct OutlookItemShape {
  std::optional<uint64_t> SubmitTime;    // PidTagClientSubmitTime, a FILETIME
  std::optional<uint64_t> DeliveryTime;  // PidTagMessageDeliveryTime
  std::optional<std::string>
      UnicodeHeaders;  // PidTagTransportMessageHeaders as UTF-16 (ASCII given)
  std::optional<std::string> EightBitHeaders;  // the same as an 8-bit string
  std::string Subject = "Hello";
  std::string Body;                      // PidTagBody as an 8-bit string; none when empty
  std::vector<std::string> Attachments;  // each one's bytes
  int Recipients = 1;
  int SectorShift = 9;
  bool PropertiesFirst = false;  // put the time properties before the others
};

namespace cfb_detail {

inline std::string utf16(std::string_view ascii, bool nul) {
  std::string out;
  for (const char c : ascii) {
    out += c;
    out += '\0';
  }
  if (nul) out.append(2, '\0');
  return out;
}

inline std::string propertyEntry(uint32_t tag, uint32_t flags, uint64_t value) {
  std::string e(16, '\0');
  put32(e, 0, tag);
  put32(e, 4, flags);
  put64(e, 8, value);
  return e;
}

}  // namespace cfb_detail

// A FILETIME for a moment given in seconds since 1970 (UTC).
constexpr uint64_t FileTimeOf(int64_t unixSeconds, uint32_t ticks = 0) {
  return static_cast<uint64_t>(unixSeconds + 11644473600) * 10'000'000 + ticks;
}

inline CfbNode OutlookItemTree(const OutlookItemShape& shape) {
  using namespace cfb_detail;
  CfbNode root{u"Root Entry", true, {}, {}};
  std::string props(32, '\0');  // the top-level header: reserved, ids and counts
  put32(props, 8, static_cast<uint32_t>(shape.Recipients));
  put32(props, 12, static_cast<uint32_t>(shape.Attachments.size()));
  put32(props, 16, static_cast<uint32_t>(shape.Recipients));
  put32(props, 20, static_cast<uint32_t>(shape.Attachments.size()));
  std::string times;
  if (shape.SubmitTime) times += propertyEntry(0x00390040, 6, *shape.SubmitTime);
  if (shape.DeliveryTime) times += propertyEntry(0x0E060040, 6, *shape.DeliveryTime);
  std::string others;
  others += propertyEntry(0x0E070003, 6, 0x11);                         // message flags
  others += propertyEntry(0x3FFD0003, 6, 65001);                        // code page
  others += propertyEntry(0x0037001F, 6, shape.Subject.size() * 2 + 2);  // subject's length
  others += propertyEntry(0x30070040, 6, FileTimeOf(1'600'000'000));    // creation time
  props += shape.PropertiesFirst ? times + others : others + times;
  root.Children.push_back({u"__properties_version1.0", false, props, {}});
  root.Children.push_back({u"__substg1.0_0037001F", false, utf16(shape.Subject, true), {}});
  root.Children.push_back({u"__substg1.0_001A001F", false, utf16("IPM.Note", true), {}});
  if (shape.UnicodeHeaders)
    root.Children.push_back(
        {u"__substg1.0_007D001F", false, utf16(*shape.UnicodeHeaders, false), {}});
  if (shape.EightBitHeaders)
    root.Children.push_back({u"__substg1.0_007D001E", false, *shape.EightBitHeaders, {}});
  if (!shape.Body.empty()) root.Children.push_back({u"__substg1.0_1000001E", false, shape.Body, {}});
  root.Children.push_back({u"__nameid_version1.0",
                           true,
                           {},
                           {{u"__substg1.0_00020102", false, std::string(16, '\0'), {}},
                            {u"__substg1.0_00030102", false, std::string(8, '\0'), {}},
                            {u"__substg1.0_00040102", false, {}, {}}}});
  for (int r = 0; r < shape.Recipients; ++r) {
    char name[64];
    std::snprintf(name, sizeof name, "__recip_version1.0_#%08X", r);
    std::string recipientProps(8, '\0');
    recipientProps += propertyEntry(0x0C150003, 2, 1);
    root.Children.push_back({std::u16string(name, name + std::strlen(name)),
                             true,
                             {},
                             {{u"__properties_version1.0", false, recipientProps, {}},
                              {u"__substg1.0_3001001F", false, utf16("Someone", true), {}}}});
  }
  for (size_t a = 0; a < shape.Attachments.size(); ++a) {
    char name[64];
    std::snprintf(name, sizeof name, "__attach_version1.0_#%08X", static_cast<unsigned>(a));
    std::string attachProps(8, '\0');
    attachProps += propertyEntry(0x37050003, 2, 1);  // by value
    attachProps += propertyEntry(0x0E200003, 2, shape.Attachments[a].size());
    root.Children.push_back({std::u16string(name, name + std::strlen(name)),
                             true,
                             {},
                             {{u"__properties_version1.0", false, attachProps, {}},
                              {u"__substg1.0_3707001F", false, utf16("file.bin", true), {}},
                              {u"__substg1.0_37010102", false, shape.Attachments[a], {}}}});
  }
  return root;
}

inline CfbImage WriteOutlookItem(const OutlookItemShape& shape) {
  return WriteCompoundFile(OutlookItemTree(shape), shape.SectorShift);
}

}  // namespace quillmark::testing
