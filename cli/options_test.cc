/*
 * Checks ParseOptions from the outside, through the Options it returns or the exact text of the
 * UsageError it throws. Two tests run tables of command lines, one of accepted and one of refused
 * input; the other two check the undo and safety options and the early end at --help and
 * --version. The help and version texts are not compared here.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

namespace quillmark::cli {
namespace {

TEST(ParseOptionsTest, ReadsOptionsAndPathsInAnyOrder) {
  struct Case {
    std::vector<std::string> arguments;
    bool ignore, dryRun, verbose, quiet;
    std::u16string log;
    std::vector<std::u16string> paths;
  };
  // The log row with "-v" shows that a required value is taken even when it looks like an option.
  // In the last row the byte E9 is not valid UTF-8 by itself and is kept as the lone surrogate
  // 0xDC00 + 0xE9 = 0xDCE9, so the name can be turned back into the same byte.
  const Case cases[] = {
      {{"a"}, false, false, false, false, u"", {u"a"}},
      {{"-i", "-n", "-v", "-q", "a", "b"}, true, true, true, true, u"", {u"a", u"b"}},
      {{"-inv", "a"}, true, true, true, false, u"", {u"a"}},
      {{"a", "--verbose", "b", "--quiet"}, false, false, true, true, u"", {u"a", u"b"}},
      {{"--ignore-errors", "--dry-run", "a"}, true, true, false, false, u"", {u"a"}},
      {{"--error-log", "e.log", "a"}, false, false, false, false, u"e.log", {u"a"}},
      {{"--error-log=e.log", "a"}, false, false, false, false, u"e.log", {u"a"}},
      {{"--error-log", "-v", "a"}, false, false, false, false, u"-v", {u"a"}},
      {{"--verb", "--ign", "a"}, true, false, true, false, u"", {u"a"}},  // unique prefixes
      {{"--", "-v", "--help"}, false, false, false, false, u"", {u"-v", u"--help"}},
      {{"-", "a"}, false, false, false, false, u"", {u"-", u"a"}},
      {{"caf\xe9"}, false, false, false, false, u"", {u"caf\xDCE9"}},  // bytes survive
  };
  for (const Case& c : cases) {
    // Prints the row's arguments with a failure, since all rows share the same checks.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Options o = ParseOptions(c.arguments);
    EXPECT_EQ(o.IgnoreErrors, c.ignore);
    EXPECT_EQ(o.DryRun, c.dryRun);
    EXPECT_EQ(o.Verbose, c.verbose);
    EXPECT_EQ(o.Quiet, c.quiet);
    EXPECT_EQ(o.ErrorLogPath, c.log);
    EXPECT_EQ(o.Paths, c.paths);
    // Matters most for the row with "--": the --help after it must stay a path.
    EXPECT_FALSE(o.Help || o.Version);
  }
}

TEST(ParseOptionsTest, ReadsTheSafetyOptions) {
  const Options strict = ParseOptions({"--strict", "--fallback=received", "--no-journal", "a"});
  EXPECT_TRUE(strict.Strict && strict.FallbackReceived && strict.NoJournal);
  EXPECT_EQ(strict.Paths, std::vector<std::u16string>{u"a"});
  EXPECT_TRUE(ParseOptions({"--fallback", "received", "a"}).FallbackReceived);

  // No path is given, which only --undo, --redo and --list-runs permit. The -i after --undo must
  // be read as an option and not as the journal.
  const Options last = ParseOptions({"--undo", "-i", "--no-journal"});
  EXPECT_TRUE(last.Undo && last.IgnoreErrors && last.NoJournal);
  EXPECT_EQ(last.UndoJournal, u"");
  const Options given = ParseOptions({"--undo=/s/run-1.journal", "-v"});
  EXPECT_TRUE(given.Undo);
  EXPECT_EQ(given.UndoJournal, u"/s/run-1.journal");
  // --redo has its own flag and must not set Undo as well.
  const Options redo = ParseOptions({"--redo", "-q"});
  EXPECT_TRUE(redo.Redo && redo.Quiet && !redo.Undo);
  EXPECT_TRUE(ParseOptions({"--list-runs"}).ListRuns);
  EXPECT_TRUE(ParseOptions({"--li"}).ListRuns);  // a unique prefix
}

TEST(ParseOptionsTest, HelpAndVersionEndTheParsing) {
  EXPECT_TRUE(ParseOptions({"--help"}).Help);
  // --bogus is never looked up, as parsing has ended; the opposite order is refused in the next
  // test.
  EXPECT_TRUE(ParseOptions({"--version", "--bogus"}).Version);
  EXPECT_TRUE(ParseOptions({"a", "--he"}).Help);
}

TEST(ParseOptionsTest, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> arguments;
    const char* complaint;
  };
  // Complaints are compared whole, so rewording one in the parser means changing its row. "--ver"
  // fits both --verbose and --version, while the "--verb" accepted above fits one. "-n" is
  // reported by its long name.
  const Case cases[] = {
      {{}, "missing path operand"},
      {{"-v"}, "missing path operand"},
      {{"-x", "a"}, "invalid option -- 'x'"},
      {{"-ix", "a"}, "invalid option -- 'x'"},
      {{"--bogus", "a"}, "unrecognized option '--bogus'"},
      {{"--ver", "a"}, "option '--ver' is ambiguous"},
      {{"--verbose=yes", "a"}, "option '--verbose' doesn't allow an argument"},
      {{"a", "--error-log"}, "option '--error-log' requires an argument"},
      {{"--error-log=", "a"}, "option '--error-log' needs a file name"},
      {{"--bogus", "--help"}, "unrecognized option '--bogus'"},
      {{"--fallback=date", "a"}, "invalid argument 'date' for '--fallback' (valid: received)"},
      {{"a", "--fallback"}, "option '--fallback' requires an argument"},
      {{"--strict=yes", "a"}, "option '--strict' doesn't allow an argument"},
      {{"--undo="}, "option '--undo' needs a file name"},
      // "--undo FILE" takes FILE as a path, as optional values are only given with "=".
      {{"--undo", "run.journal"}, "'--undo' takes no path (give a journal as --undo=FILE)"},
      {{"--list-runs", "a"}, "'--list-runs' takes no path"},
      {{"--undo", "--list-runs"}, "'--undo' and '--list-runs' cannot be given together"},
      {{"--undo", "-n"}, "'--undo' cannot be given with '--dry-run'"},
      {{"--undo", "--strict"}, "'--undo' cannot be given with '--strict'"},
      {{"--undo", "--error-log=e.log"}, "'--undo' cannot be given with '--error-log'"},
      {{"--redo", "a"}, "'--redo' takes no path"},
      {{"--undo", "--redo"}, "'--undo' and '--redo' cannot be given together"},
      {{"--redo", "--list-runs"}, "'--redo' and '--list-runs' cannot be given together"},
      {{"--redo", "--strict"}, "'--redo' cannot be given with '--strict'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    try {
      ParseOptions(c.arguments);
      // Reached only when the parser returns normally. An exception of another type is not caught
      // here and fails the test through the framework.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
      EXPECT_STREQ(e.what(), c.complaint);
    }
  }
}

}  // namespace
}  // namespace quillmark::cli
