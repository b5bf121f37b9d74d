// The command line's two switch look-ups on their own, and the arguments taken from argv.
// (What FirstIdle makes of a whole command line is in form_main_test.cc.)
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_convert.h"

namespace quillmark::app {
namespace {

TEST(FindSwitchTest, FindsTheSwitchByItsRules) {
  struct Case {
    ProgramArguments Arguments;
    std::u16string_view Name;
    std::u16string_view SwitchChars;
    bool IgnoreCase;
    bool Found;
  };
  const Case cases[] = {
      {{u"x", u"/i"}, u"i", u"/", true, true},
      {{u"/I"}, u"i", u"/", true, true},    // ignoring case
      {{u"/I"}, u"i", u"/", false, false},  // minding case
      {{u"-i"}, u"i", u"/", true, false},   // only the slash introduces it
      {{u"/ix"}, u"i", u"/", true, false},
      {{u"i"}, u"i", u"/", true, false},                  // bare
      {{u"xi"}, u"i", u"", true, true},                   // no switch chars: any first character
      {{u"i"}, u"i", u"", true, false},                   // ... which is still skipped
      {{u"/\u00C9moi"}, u"\u00E9moi", u"/", true, true},  // the locale's case beyond ASCII
      {{u"/emoi"}, u"\u00E9moi", u"/", true, false},      // accents still differ
      {{}, u"i", u"/", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(common::TextToUtf8(c.Arguments.empty() ? u"(none)" : c.Arguments.back()));
    EXPECT_EQ(FindSwitch(c.Arguments, c.Name, c.SwitchChars, c.IgnoreCase), c.Found);
  }
}

TEST(AsksForVersionTest, OnlyALoneVersionSwitchThatNamesNothing) {
  struct Case {
    const char* Label;
    ProgramArguments Arguments;
    bool EntryExists;
    bool Asks;
  };
  const Case cases[] = {
      {"alone", {u"--version"}, false, true},
      {"a file or folder of that name is a target", {u"--version"}, true, false},
      {"with a target", {u"--version", u"mail"}, false, false},
      {"after a switch", {u"/i", u"--version"}, false, false},
      {"case matters", {u"--Version"}, false, false},
      {"the window's switch style is a target", {u"/version"}, false, false},
      {"nothing", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    std::vector<std::u16string> asked;
    const auto namesEntry = [&](std::u16string_view path) {
      asked.emplace_back(path);
      return c.EntryExists;
    };
    EXPECT_EQ(AsksForVersion(c.Arguments, namesEntry), c.Asks);
    // Only the one argument that could be the switch is ever looked up on disk.
    for (const std::u16string& path : asked) EXPECT_EQ(path, u"--version");
  }
}

TEST(FindSwitchValueTest, FindsTheFirstSwitchAndItsValue) {
  struct Case {
    const char* Label;
    ProgramArguments Arguments;
    bool IgnoreCase;
    SwitchValueForms Forms;
    bool Found;
    std::u16string Value;
  };
  const SwitchValueForms both = NextArgument | Appended;
  const Case cases[] = {
      {"next argument", {u"/errorlog", u"a"}, true, both, true, u"a"},
      {"colon", {u"/errorlog:C:\\logs\\e.txt"}, true, both, true, u"C:\\logs\\e.txt"},
      {"glued", {u"/errorlogC:\\x.txt"}, true, both, true, u"C:\\x.txt"},
      {"equals sign stays", {u"/errorlog=x"}, true, both, true, u"=x"},
      {"one colon skipped", {u"/errorlog::a"}, true, both, true, u":a"},
      {"colon alone", {u"/errorlog:", u"a"}, true, both, true, u""},
      {"dash", {u"-errorlog", u"a"}, true, both, true, u"a"},
      {"upper case", {u"/ERRORLOG", u"a"}, true, both, true, u"a"},
      {"upper case minding case", {u"/ERRORLOG", u"a"}, false, both, false, u""},
      {"mixed case", {u"/ErrorLog", u"a"}, true, both, true, u"a"},
      {"last argument", {u"x", u"/errorlog"}, true, both, true, u""},
      {"next is a slash switch", {u"/errorlog", u"/i"}, true, both, true, u""},
      {"next is an absolute path", {u"/errorlog", u"/var/log/q.log"}, true, both, true, u""},
      {"next is a dash switch", {u"/errorlog", u"-x"}, true, both, true, u""},
      {"first match ends the search",
       {u"/errorlog", u"/i", u"/errorlog:C:\\x.txt", u"C:\\mail"},
       true,
       both,
       true,
       u""},
      {"shorter name does not match", {u"/errorlo", u"a"}, true, both, false, u""},
      {"no switch char", {u"errorlog", u"a"}, true, both, false, u""},
      {"blank kept", {u"/errorlog:C:\\My Logs\\e.txt"}, true, both, true, u"C:\\My Logs\\e.txt"},
      {"appended only: next argument not taken", {u"/errorlog", u"a"}, true, Appended, true, u""},
      {"next only: appended form skipped, later switch found",
       {u"/errorlog:a", u"/errorlog", u"b"},
       true,
       NextArgument,
       true,
       u"b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    std::u16string value = u"stale";
    EXPECT_EQ(FindSwitchValue(c.Arguments, u"errorlog", value, c.IgnoreCase, c.Forms), c.Found);
    EXPECT_EQ(value, c.Value);
  }
}

TEST(ArgumentsFromArgvTest, KeepsEveryArgumentsBytesAndSkipsEmptyOnes) {
  const char* argv[] = {"quillmark", "caf\xe9.eml", "", "/i", "-style", "-reverse"};
  EXPECT_EQ(ArgumentsFromArgv(6, argv),
            (ProgramArguments{u"caf\xDCE9.eml", u"/i", u"-style", u"-reverse"}));
  EXPECT_TRUE(ArgumentsFromArgv(1, argv).empty());
}

TEST(SplitCommandLineTest, SplitsByTheWindowsRule) {
  struct Case {
    std::u16string_view CommandLine;
    ProgramArguments Arguments;
  };
  const Case cases[] = {
      {u"quillmark.exe", {}},
      {u"\"C:\\Program Files\\q.exe\" /i C:\\mail", {u"/i", u"C:\\mail"}},
      // Quoted stretches keep their blanks and lose their quotes, also inside an argument.
      {u"q \"/errorlog:C:\\My Logs\\e.txt\" a", {u"/errorlog:C:\\My Logs\\e.txt", u"a"}},
      {u"q /errorlog:\"C:\\My Logs\"\\e.txt", {u"/errorlog:C:\\My Logs\\e.txt"}},
      // Every character up to U+0020 separates; runs of them make no empty argument.
      {u"q\ta\x01" u"b\r\n  c \t", {u"a", u"b", u"c"}},
      // Pairs of quotes where an argument would begin are skipped; an argument of quotes alone
      // is no argument.
      {u"q \"\" a \"\"\"\"b \"\"\"", {u"a", u"b"}},
      {u"q \"\"", {}},
      // An unclosed quote runs to the end.
      {u"q \"a b", {u"a b"}},
      // Japanese names and a text that ends at U+0000.
      {std::u16string_view(u"q \u30E1\u30FC\u30EB.eml\0 ignored", 18), {u"\u30E1\u30FC\u30EB.eml"}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(common::TextToUtf8(c.CommandLine));
    EXPECT_EQ(SplitCommandLine(c.CommandLine), c.Arguments);
  }
}

}  // namespace
}  // namespace quillmark::app
