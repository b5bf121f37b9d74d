// Writes the seeds of the compound_file and property_stream targets from the tests' writer of
// Outlook items: items of every shape the tests use (both sector sizes, Unicode and 8-bit
// transport headers, attachments in the mini stream and in regular sectors, drafts), a few
// damaged ones, and their top-level property streams. Each file is named after its content.
//   fuzz_write_compound_seeds fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/compound_file_writer.h"

namespace {

using quillmark::testing::FileTimeOf;
using quillmark::testing::OutlookItemShape;

void write(const std::filesystem::path& folder, const std::string& bytes) {
  std::filesystem::create_directories(folder);
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  std::ofstream(folder / name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path corpus = argv[1];
  const std::string headers =
      "Received: by x; Tue, 15 Mar 2011 11:00:00 +0900\r\n"
      "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\nSubject: s\r\n\r\n";
  std::vector<OutlookItemShape> shapes(6);
  shapes[0].SubmitTime = FileTimeOf(1300152031, 1234567);
  shapes[1].UnicodeHeaders = headers;
  shapes[2].EightBitHeaders = headers + std::string(4200, 'x');  // in regular sectors
  shapes[2].SectorShift = 12;
  shapes[3].SubmitTime = FileTimeOf(1688255999);
  shapes[3].UnicodeHeaders = headers;
  shapes[3].PropertiesFirst = true;
  shapes[3].Attachments = {std::string(300, 'a'), std::string(5000, 'b')};
  shapes[4].DeliveryTime = FileTimeOf(1300155600);
  shapes[4].Recipients = 3;
  shapes[5].Recipients = 0;
  for (const OutlookItemShape& shape : shapes) {
    const quillmark::testing::CfbImage image = quillmark::testing::WriteOutlookItem(shape);
    write(corpus / "compound_file", image.Bytes);
    write(corpus / "property_stream", quillmark::testing::OutlookItemTree(shape).Children[0].Data);
  }
  // Damaged: a directory chain that loops, a stream chain that leads beyond the end, a tree
  // that points at itself.
  quillmark::testing::CfbImage looped = quillmark::testing::WriteOutlookItem(shapes[3]);
  const auto put32 = [](std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
  };
  put32(looped.Bytes, looped.FatEntryOffset(looped.FirstDirectorySector + 1),
        looped.FirstDirectorySector);
  write(corpus / "compound_file", looped.Bytes);
  quillmark::testing::CfbImage beyond = quillmark::testing::WriteOutlookItem(shapes[2]);
  put32(beyond.Bytes, beyond.FatEntryOffset(beyond.FirstDirectorySector + 1), 0x00FFFFFF);
  write(corpus / "compound_file", beyond.Bytes);
  quillmark::testing::CfbImage tree = quillmark::testing::WriteOutlookItem(shapes[1]);
  put32(tree.Bytes, tree.EntryOffset(1) + 68, 1);
  write(corpus / "compound_file", tree.Bytes);
  write(corpus / "property_stream", std::string(31, '\0'));
  write(corpus / "property_stream", std::string(32, '\0'));
  return 0;
}
