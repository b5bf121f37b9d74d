// The program's arguments and the two switch look-ups the window's start-up uses.
//
// The arguments are those after the program path, every one of them as the shell split it (the
// window toolkit is given none of them). The look-ups keep their historical rules exactly,
// quirks included: FindSwitch compares by the locale's case-insensitive comparison, while
// FindSwitchValue folds only the letters A-Z, and a next argument that begins with "-" or "/"
// never counts as a value (so "/errorlog /var/log/x" names no log on Linux; "/errorlog:/var/log/x"
// does).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::app {

// The arguments after the program path, in order; none of them is the program path.
using ProgramArguments = std::vector<std::u16string>;

// Decodes argv[1..argc-1] from the operating system's bytes. Bytes that are not UTF-8 survive
// as escapes, so a file name given on the command line reaches the run unchanged.
ProgramArguments ArgumentsFromArgv(int argc, const char* const* argv);

// Splits a whole process command line (as Windows hands it over) into the arguments after the
// program path: characters U+0001 to U+0020 separate arguments, a double quote opens or closes a
// quoted stretch in which separators belong to the argument, the double quotes themselves are
// removed, and pairs of double quotes standing where an argument would begin are skipped. The
// first argument, the program path, is left out; an argument is never empty. The text ends at
// its end or at a U+0000.
ProgramArguments SplitCommandLine(std::u16string_view commandLine);

// Is there an argument that, after its first character, equals name? With switchChars not
// empty that first character must be one of them. ignoreCase compares by the user locale's
// case-insensitive comparison.
bool FindSwitch(const ProgramArguments& arguments, std::u16string_view name,
                std::u16string_view switchChars, bool ignoreCase);

// Where FindSwitchValue may find a switch's value.
enum SwitchValueForm : unsigned {
  NextArgument = 1u << 0,  // "/name value"
  Appended = 1u << 1,      // "/namevalue" or "/name:value"
};
using SwitchValueForms = unsigned;

// Finds the first argument that is the switch name after "-" or "/" (ignoreCase folds only
// A-Z/a-z) and takes its value in one of the allowed forms. True when the switch was found,
// also when it brought no value; value is empty then, and when nothing was found.
bool FindSwitchValue(const ProgramArguments& arguments, std::u16string_view name,
                     std::u16string& value, bool ignoreCase, SwitchValueForms forms);

// Does the command line ask only for the program's version? That is one argument, exactly
// "--version", that names nothing on disk: every other argument is a target path, and a file
// or folder called "--version" stays one, so a command line that could stamp something always
// does. (Without an entry of that name the argument would have made an empty run.)
bool AsksForVersion(const ProgramArguments& arguments,
                    const std::function<bool(std::u16string_view path)>& namesEntry);

// What --version prints: the program's name and version, one line.
std::string VersionText();

}  // namespace quillmark::app
