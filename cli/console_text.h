// Texts on their way to the console. File names and header values come from other people's
// files, and a name or a Date may hold escape sequences that would set the terminal's title,
// rewrite the screen or worse. On a terminal every control character (C0, DEL and C1), every
// mark that reorders text on screen and every byte that is no text is shown escaped, as ls and
// git do; files and pipes get the exact bytes. Also the widths the progress line is fitted by.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::cli {

enum class LineBreaks {
  Keep,    // our own multi-line texts: CR LF becomes LF, and LF stays a line break
  Escape,  // one line made of a single outside text (a path): a line break in it is escaped too
};

// For a terminal: UTF-8 with "\t", "\n", "\r" for those controls, "\x1b" for the other C0
// controls and DEL, "\u009b" for C1 controls, unpaired surrogates and bidirectional marks, and
// "\xe9" for a byte of a name that is not UTF-8. Otherwise the exact bytes (a name that is not
// UTF-8 keeps its bytes), with CR LF as LF where line breaks are kept.
std::string ConsoleText(std::u16string_view text, bool terminal, LineBreaks lineBreaks);

// Columns the text takes on a terminal: 2 for each wide or full-width East Asian character, 0
// for a combining mark, 1 for anything else.
int TerminalColumns(std::u16string_view text);

// The longest start of the text that takes at most columns, never splitting a surrogate pair.
std::u16string_view FitColumns(std::u16string_view text, int columns);

}  // namespace quillmark::cli
