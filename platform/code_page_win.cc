// Character sets through Windows code pages: the charset's name, letter case ignored, picks a
// code page from the table below (the names mail programs write for the code pages Windows
// converts), and MultiByteToWideChar / WideCharToMultiByte do the rest. A name that is not in
// the table, or whose code page this Windows lacks, has no conversion. UTF-7 (code page 65000)
// is decoded as leniently as Windows does it: where ICU rejects a malformed word, Windows
// decodes what it can.
#include <windows.h>

#include "platform/code_page.h"
#include "platform/win_text.h"

namespace quillmark::platform {
namespace {

struct CharSetCodePage {
  const char16_t* Name;
  UINT CodePage;
};

constexpr CharSetCodePage kCharSets[] = {
    {u"shift_jis", 932},
    {u"shift-jis", 932},
    {u"sjis", 932},
    {u"x-sjis", 932},
    {u"ms_kanji", 932},
    {u"csshiftjis", 932},
    {u"windows-31j", 932},
    {u"cp932", 932},
    {u"euc-jp", 20932},
    {u"x-euc-jp", 20932},
    {u"gbk", 936},
    {u"cp936", 936},
    {u"x-gbk", 936},
    {u"euc-cn", 936},
    {u"gb18030", 54936},
    {u"hz-gb-2312", 52936},
    {u"big5", 950},
    {u"big5-hkscs", 950},
    {u"cn-big5", 950},
    {u"x-x-big5", 950},
    {u"cp950", 950},
    {u"euc-kr", 949},
    {u"ks_c_5601-1987", 949},
    {u"ks_c_5601", 949},
    {u"cp949", 949},
    {u"uhc", 949},
    {u"johab", 1361},
    {u"tis-620", 874},
    {u"cp874", 874},
    {u"ibm437", 437},
    {u"cp437", 437},
    {u"ibm850", 850},
    {u"cp850", 850},
    {u"ibm852", 852},
    {u"cp852", 852},
    {u"ibm855", 855},
    {u"cp855", 855},
    {u"ibm857", 857},
    {u"cp857", 857},
    {u"ibm862", 862},
    {u"cp862", 862},
    {u"ibm866", 866},
    {u"cp866", 866},
    {u"cp1250", 1250},
    {u"cp1251", 1251},
    {u"cp1252", 1252},
    {u"cp1253", 1253},
    {u"cp1254", 1254},
    {u"cp1255", 1255},
    {u"cp1256", 1256},
    {u"cp1257", 1257},
    {u"cp1258", 1258},
    {u"macintosh", 10000},
    {u"x-mac-roman", 10000},
    {u"x-mac-japanese", 10001},
    {u"ascii", 20127},
    {u"us", 20127},
    {u"iso-8859-1", 28591},
    {u"latin1", 28591},
    {u"iso-8859-2", 28592},
    {u"iso-8859-3", 28593},
    {u"iso-8859-4", 28594},
    {u"iso-8859-5", 28595},
    {u"iso-8859-6", 28596},
    {u"iso-8859-7", 28597},
    {u"iso-8859-8", 28598},
    {u"iso-8859-9", 28599},
    {u"iso-8859-13", 28603},
    {u"iso-8859-15", 28605},
    {u"utf-7", CP_UTF7},
    {u"utf-8", CP_UTF8},
    {u"utf8", CP_UTF8},
};

char16_t lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + 32 : c; }

bool sameName(std::u16string_view a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (lower(a[i]) != b[i]) return false;
  return i == a.size() && !b[i];
}

UINT codePageOf(std::u16string_view charSet) {
  for (const CharSetCodePage& entry : kCharSets)
    if (sameName(charSet, entry.Name))
      return ::IsValidCodePage(entry.CodePage) ? entry.CodePage : 0;
  return 0;
}

// UTF-7, UTF-8 and the stateful code pages take no flags; MB_ERR_INVALID_CHARS is for the others.
bool takesFlags(UINT codePage) {
  return codePage != CP_UTF7 && !(codePage >= 50220 && codePage <= 50229) && codePage != 52936 &&
         codePage != 54936;
}

}  // namespace

bool HasCharSet(std::u16string_view charSet) { return codePageOf(charSet) != 0; }

std::u16string DecodeCharSet(std::u16string_view charSet, const std::vector<uint8_t>& bytes,
                             Unmappable unmappable) {
  const UINT codePage = codePageOf(charSet);
  if (codePage == 0 || bytes.empty() || bytes.size() > 0x3FFFFFFF) return {};
  const DWORD flags =
      unmappable == Unmappable::Fail && (takesFlags(codePage) || codePage == CP_UTF8)
          ? MB_ERR_INVALID_CHARS
          : 0;
  const char* source = reinterpret_cast<const char*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  const int needed = ::MultiByteToWideChar(codePage, flags, source, length, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring text(static_cast<size_t>(needed), L'\0');
  if (::MultiByteToWideChar(codePage, flags, source, length, text.data(), needed) != needed)
    return {};
  return TextFromWide(text);
}

std::vector<uint8_t> EncodeCharSet(std::u16string_view charSet, std::u16string_view text,
                                   Unmappable unmappable) {
  const UINT codePage = codePageOf(charSet);
  if (codePage == 0 || text.empty() || text.size() > 0x0FFFFFFF) return {};
  const std::wstring wide = WideFromText(text);
  const int length = static_cast<int>(wide.size());
  // Only the ordinary code pages can say that a character had no mapping.
  const bool askDefault =
      unmappable == Unmappable::Fail && takesFlags(codePage) && codePage != CP_UTF8;
  BOOL usedDefault = FALSE;
  // Without WC_NO_BEST_FIT_CHARS Windows would write é as e and call that a mapping.
  const DWORD flags = askDefault ? WC_NO_BEST_FIT_CHARS : 0;
  const int needed = ::WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0,
                                           nullptr, askDefault ? &usedDefault : nullptr);
  if (needed <= 0 || usedDefault) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(needed));
  if (::WideCharToMultiByte(codePage, flags, wide.data(), length,
                            reinterpret_cast<char*>(bytes.data()), needed, nullptr,
                            askDefault ? &usedDefault : nullptr) != needed ||
      usedDefault)
    return {};
  return bytes;
}

}  // namespace quillmark::platform
