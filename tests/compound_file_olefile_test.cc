// The compound files the tests' writer makes, read back by an independent reader (Debian's
// python3-olefile): every stream and storage of the tree is there with the same bytes. The
// Outlook item tests build on that writer, so its files must be what other readers read.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/temp_tree.h"

namespace quillmark {
namespace {

using testing::CfbNode;
using testing::ChildProcess;
using testing::TempTree;

std::string scriptPath() {
  const std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/support/olefile_compare.py";
}

std::string narrow(const std::u16string& name) { return std::string(name.begin(), name.end()); }

void mirror(const TempTree& tree, const std::string& folder, const CfbNode& node) {
  for (const CfbNode& child : node.Children) {
    const std::string path = folder + "/" + narrow(child.Name);
    if (child.Storage) {
      tree.MakeFolder(path);
      mirror(tree, path, child);
    } else {
      tree.Write(path, child.Data);
    }
  }
}

std::string bytes(size_t size, char seed) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + i * 7 + (i >> 9));
  return data;
}

TEST(CompoundFileOlefileTest, IndependentReaderFindsEveryStreamTheWriterWrote) {
#ifndef QUILLMARK_PYTHON3
  GTEST_SKIP() << "no python3";
#else
  struct Case {
    const char* Name;
    int Shift;
    CfbNode Root;
  };
  testing::OutlookItemShape unicode;
  unicode.SubmitTime = testing::FileTimeOf(1300152031);
  unicode.UnicodeHeaders = "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\n" + std::string(5000, 'h');
  unicode.Attachments = {bytes(100, 1), bytes(70000, 2)};
  unicode.Recipients = 3;
  testing::OutlookItemShape eightBit;
  eightBit.EightBitHeaders = "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\n";
  eightBit.DeliveryTime = testing::FileTimeOf(1300155600);
  eightBit.Attachments = {bytes(5000, 3)};
  const Case cases[] = {
      {"item with Unicode headers, 512-byte sectors", 9, testing::OutlookItemTree(unicode)},
      {"item with 8-bit headers, 4096-byte sectors", 12, testing::OutlookItemTree(eightBit)},
      // More FAT sectors than the header holds: an 8 MB stream in 512-byte sectors.
      {"DIFAT sectors", 9,
       CfbNode{u"Root Entry",
               true,
               {},
               {{u"big", false, bytes(8u << 20, 4), {}},
                {u"small", false, bytes(63, 5), {}},
                {u"sub", true, {}, {{u"in", false, bytes(4096, 6), {}}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TempTree tree;
    const testing::CfbImage image = testing::WriteCompoundFile(c.Root, c.Shift);
    const std::string file = tree.Write("item.msg", image.Bytes);
    tree.MakeFolder("mirror");
    mirror(tree, "mirror", c.Root);
    ChildProcess child({QUILLMARK_PYTHON3, scriptPath(), file, tree.Path("mirror")});
    EXPECT_EQ(child.Wait(), 0) << child.Out << child.Err;
    EXPECT_NE(child.Out.find("streams compared"), std::string::npos) << child.Out << child.Err;
  }
#endif
}

}  // namespace
}  // namespace quillmark
