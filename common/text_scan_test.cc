#include "common/text_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark::common {
namespace {

// Runs the check on the functions a build uses and on the portable ones, which every processor
// without the vector forms runs; on x86-64 this holds the two to the same answers.
struct Forms {
  size_t (*FindChar)(std::u16string_view, char16_t);
  size_t (*FindNonAscii)(std::u16string_view);
  size_t (*FindCharOrNonAscii)(std::u16string_view, char16_t);
  void (*WidenBytes)(const uint8_t*, size_t, char16_t*);
  size_t (*NarrowAscii)(std::u16string_view, char*);
};

template <typename Check>
void onBothForms(Check check) {
  {
    SCOPED_TRACE(kVectorScans ? "vector forms" : "portable forms (this build has no others)");
    check(Forms{&FindChar, &FindNonAscii, &FindCharOrNonAscii, &WidenBytes, &NarrowAscii});
  }
  {
    SCOPED_TRACE("portable forms");
    check(Forms{&portable::FindChar, &portable::FindNonAscii, &portable::FindCharOrNonAscii,
                &portable::WidenBytes, &portable::NarrowAscii});
  }
}

// Every length up to a few vector widths, every place of the character (and none), every start
// within a vector: the head, the whole groups and the tail each get their turn. In an ASCII text
// FindCharOrNonAscii stops where FindChar does.
TEST(TextScanTest, FindCharFindsTheFirstOccurrenceAtEveryPlace) {
  onBothForms([](const Forms& forms) {
    const auto find = forms.FindChar;
    std::u16string buffer(64, u'x');
    for (size_t start = 0; start < 8; ++start) {
      for (size_t length = 0; start + length <= 40; ++length) {
        const std::u16string_view text(buffer.data() + start, length);
        EXPECT_EQ(find(text, u':'), std::u16string_view::npos) << start << "/" << length;
        for (size_t at = 0; at < length; ++at) {
          buffer[start + at] = u':';
          buffer[start + length - 1] = u':';  // a later one must not win
          ASSERT_EQ(find(text, u':'), at) << start << "/" << length << "/" << at;
          ASSERT_EQ(forms.FindCharOrNonAscii(text, u':'), at) << start << "/" << length;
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
  onBothForms([](const Forms& forms) {
    const auto find = forms.FindChar;
    const std::u16string text = u"\u3a00\u013a\u3a3a" + std::u16string(13, u'\u3a00') + u":";
    EXPECT_EQ(find(std::u16string_view(text).substr(0, 16), u':'), std::u16string_view::npos);
    EXPECT_EQ(find(text, u':'), 16u);
    EXPECT_EQ(find(text, u'\u013a'), 1u);
    EXPECT_EQ(find(u"", u'\0'), std::u16string_view::npos);
    EXPECT_EQ(find(std::u16string_view(u"ab\0", 3), u'\0'), 2u);
  });
}

TEST(TextScanTest, WidenBytesKeepsEveryByteValueAndWritesNoMore) {
  onBothForms([](const Forms& forms) {
    const auto widen = forms.WidenBytes;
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

// The first unit above 0x7F at every place of a text of every length and start, with units that
// are ASCII in their low byte only (0x0141, 0xFF41) and 0x80 and 0x7F on either side of the
// line; FindCharOrNonAscii stops there too, and narrowing stops at the same unit and writes the
// ASCII units before it unchanged.
TEST(TextScanTest, FindNonAsciiAndNarrowAsciiStopAtTheFirstUnitBeyondAscii) {
  onBothForms([](const Forms& forms) {
    std::u16string buffer(64, u'\x7f');
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<char16_t>(1 + i * 5 % 127);
    const std::u16string ascii = buffer;
    for (const char16_t other :
         {char16_t{0x80}, char16_t{0x141}, char16_t{0xFF41}, char16_t{0xDC80}}) {
      for (size_t start = 0; start < 8; ++start) {
        for (size_t length = 0; start + length <= 40; ++length) {
          const std::u16string_view text(buffer.data() + start, length);
          std::string out(length, '#');
          EXPECT_EQ(forms.FindNonAscii(text), std::u16string_view::npos) << start << "/" << length;
          EXPECT_EQ(forms.FindCharOrNonAscii(text, u':'), std::u16string_view::npos) << length;
          ASSERT_EQ(forms.NarrowAscii(text, out.data()), length) << start << "/" << length;
          for (size_t k = 0; k < length; ++k) ASSERT_EQ(char16_t(out[k]), text[k]) << k;
          for (size_t at = 0; at < length; ++at) {
            buffer[start + at] = other;
            buffer[start + length - 1] = other;  // a later one must not win
            ASSERT_EQ(forms.FindNonAscii(text), at) << start << "/" << length << "/" << at;
            ASSERT_EQ(forms.FindCharOrNonAscii(text, u':'), at) << start << "/" << length;
            out.assign(length, '#');
            ASSERT_EQ(forms.NarrowAscii(text, out.data()), at)
                << start << "/" << length << "/" << at;
            for (size_t k = 0; k < at; ++k) ASSERT_EQ(char16_t(out[k]), text[k]) << at << "/" << k;
            buffer = ascii;
          }
        }
      }
    }
  });
}

}  // namespace
}  // namespace quillmark::common
