#include "common/text_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark::common {
namespace {

// Runs the check on the functions a build uses and on the portable ones, which every processor
// without the vector forms runs; on x86-64 this holds the two to the same answers.
template <typename Check>
void onBothForms(Check check) {
  {
    SCOPED_TRACE(kVectorScans ? "vector forms" : "portable forms (this build has no others)");
    check(&FindChar, &WidenBytes);
  }
  {
    SCOPED_TRACE("portable forms");
    check(&portable::FindChar, &portable::WidenBytes);
  }
}

using FindFn = size_t (*)(std::u16string_view, char16_t);
using WidenFn = void (*)(const uint8_t*, size_t, char16_t*);

// Every length up to a few vector widths, every place of the character (and none), every start
// within a vector: the head, the whole groups and the tail each get their turn.
TEST(TextScanTest, FindCharFindsTheFirstOccurrenceAtEveryPlace) {
  onBothForms([](FindFn find, WidenFn) {
    std::u16string buffer(64, u'x');
    for (size_t start = 0; start < 8; ++start) {
      for (size_t length = 0; start + length <= 40; ++length) {
        const std::u16string_view text(buffer.data() + start, length);
        EXPECT_EQ(find(text, u':'), std::u16string_view::npos) << start << "/" << length;
        for (size_t at = 0; at < length; ++at) {
          buffer[start + at] = u':';
          buffer[start + length - 1] = u':';  // a later one must not win
          ASSERT_EQ(find(text, u':'), at) << start << "/" << length << "/" << at;
          buffer[start + at] = u'x';
          buffer[start + length - 1] = u'x';
        }
      }
    }
  });
}

// A vector compare works on 16-bit lanes: a character that shares only one of its bytes with the
// wanted one (":" is 0x003A) is no match, nor is the wanted character just past the text's end.
TEST(TextScanTest, FindCharComparesWholeUnitsWithinTheText) {
  onBothForms([](FindFn find, WidenFn) {
    const std::u16string text = u"\u3a00\u013a\u3a3a" + std::u16string(13, u'\u3a00') + u":";
    EXPECT_EQ(find(std::u16string_view(text).substr(0, 16), u':'), std::u16string_view::npos);
    EXPECT_EQ(find(text, u':'), 16u);
    EXPECT_EQ(find(text, u'\u013a'), 1u);
    EXPECT_EQ(find(u"", u'\0'), std::u16string_view::npos);
    EXPECT_EQ(find(std::u16string_view(u"ab\0", 3), u'\0'), 2u);
  });
}

TEST(TextScanTest, WidenBytesKeepsEveryByteValueAndWritesNoMore) {
  onBothForms([](FindFn, WidenFn widen) {
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    for (size_t start = 0; start < 4; ++start) {
      for (size_t count = 0; count <= 48; ++count) {
        std::u16string out(count + 8, u'#');
        widen(bytes.data() + start, count, out.data());
        for (size_t i = 0; i < count; ++i)
          ASSERT_EQ(out[i], char16_t{bytes[start + i]}) << start << "/" << count << "/" << i;
        EXPECT_EQ(out.substr(count), std::u16string(8, u'#')) << start << "/" << count;
      }
    }
    std::u16string all(bytes.size(), u'#');
    widen(bytes.data(), bytes.size(), all.data());
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(all[i], char16_t{bytes[i]}) << i;
  });
}

}  // namespace
}  // namespace quillmark::common
