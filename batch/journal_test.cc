/*
 * Tests the undo journal from the pieces of its text format up to whole journals on disk. The
 * format tests turn times and paths into text and back without touching a file. The writer tests
 * share a fixture with a temporary folder tree and clocks that stand still; they let a
 * JournalWriter make, number and prune journals there, and check the result through the raw file
 * text, ReadJournal or JournalFiles. Damaged journals are written by hand, and a full or read-only
 * disk is played by a file system wrapped around the real one.
 */
#include "batch/journal.h"

#include <gtest/gtest.h>

#include <random>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "common/system_error.h"
#include "common/text_convert.h"
#include "platform/path_syntax.h"
#include "tests/support/failure_of.h"
#include "tests/support/full_file_system.h"
#include "tests/support/system_errors.h"
#include "tests/support/temp_tree.h"

namespace quillmark::batch {
namespace {

using platform::FileTime;

TEST(JournalFormatTest, TimesAreOneSignedDecimalNumberAndReadBack) {
  struct Case {
    FileTime time;
    const char* text;
  };
  // A time is whole seconds rounded down plus nanoseconds counted forward from there, so a
  // negative time with a fraction does not print its own fields: {-2, 500000000} is -2 + 0.5 and
  // reads -1.500000000. {-1, 999999999} is the case where the whole part comes out as 0 and the
  // minus sign must still be written.
  const Case cases[] = {
      {{0, 0}, "0.000000000"},
      {{1300152030, 0}, "1300152030.000000000"},
      {{1714558830, 123456789}, "1714558830.123456789"},
      {{-1, 0}, "-1.000000000"},
      {{-2, 500000000}, "-1.500000000"},
      {{-1, 999999999}, "-0.000000001"},
      {{253402300799, 999999999}, "253402300799.999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FileTimeText(c.time), c.text);
    // Starts from a time that is none of the cases, so a reader that reports success without
    // setting its result is caught, also for {0, 0}.
    FileTime read{7, 7};
    ASSERT_TRUE(ReadFileTimeText(c.text, read));
    EXPECT_EQ(read, c.time);
  }
  // The reader wants at least one digit before the point, exactly nine after it, no plus sign and
  // nothing behind. The last text has nineteen digits before the point and would still fit a
  // signed 64-bit number, so the reader's limit on the whole part is tighter than that type's
  // range.
  for (const char* bad : {"", "1", "1.", "1.00000000", "1.0000000000", ".000000000", "-",
                          "+1.000000000", "1.00000000x", "1234567890123456789.000000000"}) {
    FileTime read;
    EXPECT_FALSE(ReadFileTimeText(bad, read)) << bad;
  }
}

TEST(JournalFormatTest, PathsKeepReadableTextAndEscapeTheRest) {
  struct Case {
    // A std::string because one case holds a NUL, which needs the explicit length of 8 to get past
    // the end of the literal. The escaped form can be a plain C string, as a NUL is written \x00
    // there.
    std::string bytes;
    const char* escaped;
  };
  // Whether a backslash is doubled depends on what follows it in the written text. In \\server the
  // first is followed by a backslash and doubled, the second by "s" and left alone, which gives
  // three. Before the byte E9 it is doubled too, because that byte is written \xE9 and so begins
  // with a backslash. U+009B is well-formed UTF-8 (C2 9B) but a control character, so both its
  // bytes are escaped; the overlong and surrogate forms are escaped byte by byte as malformed.
  const Case cases[] = {
      {"/home/me/Mail/a b.eml", "/home/me/Mail/a b.eml"},
      {"/m/\xe6\x97\xa5\xe6\x9c\xac.eml", "/m/\xe6\x97\xa5\xe6\x9c\xac.eml"},
      {"/m/\xf0\x9f\x93\xa7.eml", "/m/\xf0\x9f\x93\xa7.eml"},  // outside the BMP
      {"/m/back\\slash", "/m/back\\slash"},
      {"C:\\Users\\me\\Mail\\a.eml", "C:\\Users\\me\\Mail\\a.eml"},
      {"C:\\Mail\\", "C:\\Mail\\"},
      {"C:\\\xe6\x97\xa5", "C:\\\xe6\x97\xa5"},
      // A backslash that would start an escape is doubled.
      {"C:\\Mail\\x41.eml", "C:\\Mail\\\\x41.eml"},
      {"\\\\server\\share\\a.eml", "\\\\\\server\\share\\a.eml"},
      {"C:\\Mail\\\xe9.eml", "C:\\Mail\\\\\\xE9.eml"},
      {"C:\\Mail\\\n", "C:\\Mail\\\\\\x0A"},
      {"/m/line\nfeed\r\t", "/m/line\\x0Afeed\\x0D\\x09"},
      {"/m/\x1b]0;title\x07", "/m/\\x1B]0;title\\x07"},
      {"/m/del\x7f", "/m/del\\x7F"},
      {"/m/c1\xc2\x9b", "/m/c1\\xC2\\x9B"},
      {"/m/latin1-\xe9.eml", "/m/latin1-\\xE9.eml"},
      {"/m/overlong\xc0\xaf", "/m/overlong\\xC0\\xAF"},
      {"/m/surrogate\xed\xb2\x80", "/m/surrogate\\xED\\xB2\\x80"},
      {std::string("/m/nul\0x", 8), "/m/nul\\x00x"},
      {"/m/trailing blank ", "/m/trailing blank "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(EscapeJournalPath(c.bytes), c.escaped);
    // Records are escaped onto the end of their line.
    std::string line = "file 1.000000000 ";
    AppendEscapedJournalPath(line, c.bytes);
    EXPECT_EQ(line, std::string("file 1.000000000 ") + c.escaped);
    std::string back;
    ASSERT_TRUE(UnescapeJournalPath(c.escaped, back));
    EXPECT_EQ(back, c.bytes);
  }
  // After \x two hexadecimal digits must follow. Text that ends too early or has another character
  // there is refused, not taken as literal text, unlike a backslash before other characters.
  for (const char* bad : {"\\x", "a\\x", "\\x4", "\\xG0"}) {
    std::string back;
    EXPECT_FALSE(UnescapeJournalPath(bad, back)) << bad;
  }
}

TEST(JournalFormatTest, ABackslashThatStartsNoEscapeIsItself) {
  struct Case {
    const char* text;
    const char* bytes;
  };
  // Only reading is checked, since a reader must also take text this writer would not produce. The
  // last case is read from left to right: the first two backslashes give one, then \x41 gives "A".
  // Capital \X starts no escape, and neither does a backslash at the end of the text.
  const Case cases[] = {
      {"C:\\\\Users\\\\me\\\\a.eml", "C:\\Users\\me\\a.eml"},  // every backslash doubled
      {"\\", "\\"},
      {"a\\n", "a\\n"},
      {"\\X41", "\\X41"},
      {"\\\\\\x41", "\\A"},
  };
  for (const Case& c : cases) {
    std::string back;
    ASSERT_TRUE(UnescapeJournalPath(c.text, back)) << c.text;
    EXPECT_EQ(back, c.bytes) << c.text;
  }
}

TEST(JournalFormatTest, AnyBytesSurviveTheRoundTripOnOneLine) {
  // The seed is fixed and the generator's sequence is laid down by the C++ standard, so a failing
  // string comes up again on the next run.
  std::mt19937 random(5322);
  for (int i = 0; i < 5000; ++i) {
    std::string bytes(random() % 24, '\0');
    // One byte in four is forced into C0 to FF, and the others land there by chance too, so about
    // 44 in 100 do. Many of them look like the start of a multi-byte character whose rest is
    // missing or wrong, which is where telling well-formed UTF-8 from stray bytes is hardest.
    for (char& b : bytes)
      b = static_cast<char>(random() % 4 == 0 ? 0xC0 + random() % 0x40 : random() % 256);
    const std::string escaped = EscapeJournalPath(bytes);
    // A line feed left in the escaped text would end the record early and turn the rest of the
    // path into a line of its own.
    ASSERT_EQ(escaped.find('\n'), std::string::npos);
    std::string back;
    ASSERT_TRUE(UnescapeJournalPath(escaped, back));
    ASSERT_EQ(back, bytes);
  }
}

class JournalWriterTest : public ::testing::Test {
 protected:
  // Each call gives the same folder, which no one has made yet, so the first writer of a test has
  // to make it with its parent. Calls without an argument also share one start time; a test that
  // wants runs apart in time passes its own.
  JournalSettings settings(FileTime started = {1714558830, 123456789}) {
    FClocks.push_back(std::make_unique<platform::FixedClock>(started));
    JournalSettings s;
    s.Folder = tree.Path("state/quillmark");
    s.Program = "quillmark-cli";
    s.Clock = FClocks.back().get();
    return s;
  }
  testing::TempTree tree;
  const platform::FileSystem& files = platform::SystemFileSystem();

 private:
  // JournalSettings holds only a bare pointer to its clock, so the clocks are kept here until the
  // test is over. They are held by pointer because the vector moves its elements as it grows,
  // which would leave earlier settings pointing at freed memory.
  std::vector<std::unique_ptr<platform::FixedClock>> FClocks;
};

TEST_F(JournalWriterTest, WritesHeadRecordsAndEndThatReadBack) {
  std::string journalPath;
  std::string current;
  ASSERT_EQ(files.CurrentDirectory(current), 0);
  const std::string separator(1, static_cast<char>(platform::kPathSeparator));
  const std::string mail = tree.Path("Mail");
  // Neither this file nor its folder needs to exist: the writer only puts the path after the
  // current folder and does not open the file.
  const std::string relative = "rel" + separator + "a.eml";
  // The current folder may be a root, which ends in its separator already.
  const std::string madeAbsolute =
      current + (current.back() == separator.back() ? "" : separator) + relative;
  {
    JournalWriter writer(settings(), {common::TextFromUtf8(mail), common::TextFromUtf8(relative)},
                         "", files);
    journalPath = writer.Path();
    EXPECT_EQ(journalPath,
              settings().Folder + separator + "run-000001-20240501T102030.123456789Z.journal");
    writer.Record({mail + "/x y.eml", {1714000000, 999999999}, {1300152030, 0}, {0x803, 0x1a2b}});
    writer.Record({relative, {5, 1}, {6, 0}, {}});
    // The counts are written as the caller gives them and are not worked out from the records:
    // files=3 stands in a journal with two records.
    writer.Finish({3, 2, 1, false});
  }
  // The file is compared as a whole, so that a change to the order, the blanks or the line ends of
  // the format shows up here. The paths are escaped for the comparison because the temporary or
  // current folder may hold characters that the journal writes differently.
  EXPECT_EQ(testing::TempTree::ReadAll(journalPath),
            "quillmark-journal 2\n"
            "run 1\n"
            "program quillmark-cli\n"
            "started 1714558830.123456789\n"
            "target " +
                EscapeJournalPath(mail) +
                "\n"
                "target " +
                EscapeJournalPath(madeAbsolute) +
                "\n"
                "file 1714000000.999999999 1300152030.000000000 803:1a2b " +
                EscapeJournalPath(mail) +
                "/x y.eml\n"
                "file 5.000000001 6.000000000 - " +
                EscapeJournalPath(madeAbsolute) +
                "\n"
                "end files=3 changed=2 failed=1\n");
  const Journal journal = ReadJournal(journalPath, files, true);
  EXPECT_EQ(journal.Run, 1u);
  EXPECT_EQ(journal.DamagedLines, 0);
  EXPECT_EQ(journal.Program, "quillmark-cli");
  EXPECT_EQ(journal.Started, (FileTime{1714558830, 123456789}));
  EXPECT_EQ(journal.Targets, (std::vector<std::string>{mail, madeAbsolute}));
  ASSERT_EQ(journal.Records.size(), 2u);
  EXPECT_EQ(journal.Records[0].Path, mail + "/x y.eml");
  EXPECT_EQ(journal.Records[0].Identity, (platform::FileIdentity{0x803, 0x1a2b}));
  EXPECT_EQ(journal.Records[1].Path, madeAbsolute);
  EXPECT_FALSE(journal.Records[1].Identity.Known());
  EXPECT_EQ(journal.Records[1].Before, (FileTime{5, 1}));
  EXPECT_EQ(journal.Records[1].After, (FileTime{6, 0}));
  EXPECT_TRUE(journal.Ended);
  EXPECT_EQ(journal.Counts.Changed, 2);
  // Without keepRecords the records are still parsed and counted, but none is stored.
  EXPECT_EQ(ReadJournal(journalPath, files, false).RecordCount, 2);
  EXPECT_TRUE(ReadJournal(journalPath, files, false).Records.empty());
}

// What a run killed now leaves behind, and what a person sees who opens the journal while the
// run goes on: the record is in the file as soon as Record returns, the journal still open.
TEST_F(JournalWriterTest, EachRecordCanBeReadAsSoonAsRecordReturns) {
  JournalWriter writer(settings(), {}, "", files);
  const std::string stamped = tree.Path("a.eml");
  writer.Record({stamped, {1, 0}, {2, 0}, {}});
  const std::string text = testing::TempTree::ReadAll(writer.Path());
  // The line feeds at both ends of the text looked for prove that the record stands on a line of
  // its own and is complete; without the last one a reader would drop it.
  EXPECT_NE(text.find("\nfile 1.000000000 2.000000000 - " + EscapeJournalPath(stamped) + "\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("\nend "), std::string::npos);
}

TEST_F(JournalWriterTest, AHalfWrittenLastLineIsNotARecord) {
  // A first-version journal: it has no run line, and the path follows the two times directly. The
  // last line would parse as a record, but without its line feed nobody can tell whether /m/b is
  // the full path or the start of a longer one.
  const std::string path = tree.Write("j.journal",
                                      "quillmark-journal 1\nprogram quillmark\n"
                                      "file 1.000000000 2.000000000 /m/a.eml\n"
                                      "file 1.000000000 2.000000000 /m/b");
  const Journal journal = ReadJournal(path, files, true);
  ASSERT_EQ(journal.Records.size(), 1u);
  EXPECT_EQ(journal.Records[0].Path, "/m/a.eml");
}

TEST_F(JournalWriterTest, ARunThatRecordedNothingLeavesNoJournal) {
  std::string path;
  {
    JournalWriter writer(settings(), {u"/m"}, "", files);
    path = writer.Path();
    // What counts is that no record was written, not that the run saw no files: with four files,
    // all failed, there is still nothing to take back.
    writer.Finish({4, 0, 4, false});
  }
  {
    // This writer is destroyed without Finish, so its destructor has to clear away the empty
    // journal. The later start time keeps the two names apart even if both runs get the same
    // number.
    JournalWriter writer(settings({1714558831, 0}), {u"/m"}, "", files);
    EXPECT_NE(writer.Path(), path);
    path = writer.Path();
  }  // ended by a failure before any change
  EXPECT_TRUE(JournalFiles(settings().Folder, files).empty());
}

TEST_F(JournalWriterTest, KeepsTheNewestRunsAndOnlyJournals) {
  JournalSettings s = settings();
  s.Keep = 3;
  tree.Write("state/quillmark/notes.txt", "mine");
  std::vector<std::string> made;
  // With Keep at 3 each new run leaves at most two older journals beside its own, so after the
  // fifth the third, fourth and fifth remain. The record matters: without one, each journal would
  // be gone as soon as its writer is destroyed and there would be nothing to prune.
  for (int i = 0; i < 5; ++i) {
    JournalSettings at = settings({1714558830 + i, 0});
    at.Keep = 3;
    JournalWriter writer(at, {}, "", files);
    writer.Record({"/m/a.eml", {1, 0}, {2, 0}, {}});
    made.push_back(writer.Path());
  }
  EXPECT_EQ(JournalFiles(s.Folder, files), (std::vector<std::string>{made[2], made[3], made[4]}));
  EXPECT_EQ(testing::TempTree::ReadAll(tree.Path("state/quillmark/notes.txt")), "mine");
}

TEST_F(JournalWriterTest, TwoRunsStartedInTheSameNanosecondGetTwoJournals) {
  // Both clocks show the same time, so only the run number can tell the names apart. The first
  // journal is still open and without a record when the second run takes its number, and it has to
  // be counted all the same.
  JournalWriter first(settings(), {}, "", files);
  JournalWriter second(settings(), {}, "", files);
  EXPECT_NE(first.Path(), second.Path());
}

TEST_F(JournalWriterTest, AJournalThatCannotBeMadeOrWrittenThrows) {
  testing::FullFileSystem readOnly(files);
  readOnly.CreateError = testing::kReadOnlyError;
  EXPECT_EQ(testing::FailureOf<EJournalError>([&] { JournalWriter(settings(), {}, "", readOnly); }),
            u"Cannot make the folder for undo journals \"" +
                common::TextFromUtf8(settings().Folder) + u"\": " +
                common::SystemErrorText(testing::kReadOnlyError));

  testing::FullFileSystem full(files);
  // The first line alone takes 20 bytes.
  full.SpaceLeft = 10;  // not even the head fits
  EXPECT_NE(testing::FailureOf<EJournalError>([&] {
              JournalWriter(settings(), {}, "", full);
            }).find(common::SystemErrorText(testing::kDiskFullError)),
            std::u16string::npos);
  EXPECT_TRUE(JournalFiles(settings().Folder, files).empty()) << "the broken journal is removed";

  // The head takes 77 bytes (20 + 6 + 22 + 29) and, where /m/a.eml is absolute as it stands, a
  // record takes 40. So 200 bytes hold the head and three records (197), and the failure comes
  // inside the loop, after the constructor and the first Record have succeeded.
  full.SpaceLeft = 200;
  JournalWriter writer(settings(), {}, "", full);
  writer.Record({"/m/a.eml", {1, 0}, {2, 0}, {}});
  EXPECT_NE(testing::FailureOf<EJournalError>([&] {
              for (int i = 0; i < 10; ++i) writer.Record({"/m/a.eml", {1, 0}, {2, 0}, {}});
            }).find(u"Cannot write the undo journal"),
            std::u16string::npos);

  JournalSettings none = settings();
  none.Folder.clear();
  EXPECT_EQ(testing::FailureOf<EJournalError>([&] { JournalWriter(none, {}, "", files); }),
            u"No folder is known to keep the undo journal in.");

  tree.Write("blocked", "a file where the folder should be");
  JournalSettings blocked = settings();
  blocked.Folder = tree.Path("blocked/quillmark");
  EXPECT_NE(testing::FailureOf<EJournalError>([&] {
              JournalWriter(blocked, {}, "", files);
            }).find(common::SystemErrorText(testing::kNotAFolderError)),
            std::u16string::npos);
}

TEST_F(JournalWriterTest, RefusesFilesThatAreNoJournal) {
  for (const std::string& content :
       {std::string("quillmark-journal 3\n"), std::string("no journal\n"),
        std::string(4096, '\0') + "\nquillmark-journal 2\n",
        std::string(kMaxJournalLine + 1, 'q') + "\nquillmark-journal 2\n"}) {
    SCOPED_TRACE(content.substr(0, 20));
    const std::string path = tree.Write("bad.journal", content);
    EXPECT_NE(testing::FailureOf<EJournalError>([&] {
                ReadJournal(path, files, true);
              }).find(u"is not an undo journal: line 1"),
              std::u16string::npos);
  }
  EXPECT_NE(testing::FailureOf<EJournalError>([&] {
              ReadJournal(tree.Path("missing.journal"), files, true);
            }).find(common::SystemErrorText(testing::kNoSuchFileError)),
            std::u16string::npos);
}

// A line the reader does not understand costs that line only: it is counted and named, and the
// records before and after it are read as they are.
TEST_F(JournalWriterTest, ADamagedLineIsNamedAndTheLinesAroundItAreRead) {
  const std::string good = "file 1.000000000 2.000000000 1:2 /a\n";
  const std::string nuls(4096, '\0');
  struct Case {
    const char* name;
    std::string damage;  // between the two good records; one line unless told
    int lines;
  };
  // NULs in front of a record spoil the whole line, so that record is not counted. The identity
  // 1:10000000000000000 has 17 hexadecimal digits, which is 2^64 and one more than fits. A second
  // run line is damaged and leaves the number at 3. "target /" is 8 bytes, so the last case is
  // exactly kMaxJournalLine long without its line feed and is still read.
  const Case cases[] = {
      {"NULs a crash left", nuls + "\n", 1},
      {"NULs before a record on their line", nuls + good, 1},
      {"record without identity", "file 1.000000000 2.000000000 /a\n", 1},
      {"identity that is none", "file 1.000000000 2.000000000 0:0 /a\n", 1},
      {"identity beyond 64 bits", "file 1.000000000 2.000000000 1:10000000000000000 /a\n", 1},
      {"upper-case identity", "file 1.000000000 2.000000000 1:A /a\n", 1},
      {"record without path", "file 1.000000000 2.000000000\n", 1},
      {"bad escape", "file 1.000000000 2.000000000 1:2 /a\\x4\n", 1},
      {"unknown line and a second number", "what is this\nrun 7\n", 2},
      {"a line longer than any record", std::string(kMaxJournalLine + 10, 'x') + "\n", 1},
      {"a line just within the cap", "target /" + std::string(kMaxJournalLine - 8, 'y') + "\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        tree.Write("damaged.journal", "quillmark-journal 2\nrun 3\n" + good + c.damage + good +
                                          "end files=2 changed=2 failed=0\n");
    // Damage must be found in the same way whether records are kept or only counted, or a listing
    // and an undo would disagree about the same journal.
    for (const bool keep : {true, false}) {
      const Journal journal = ReadJournal(path, files, keep);
      EXPECT_EQ(journal.RecordCount, 2);
      EXPECT_EQ(journal.Records.size(), keep ? 2u : 0u);
      EXPECT_EQ(journal.Run, 3u);
      EXPECT_TRUE(journal.Ended);
      EXPECT_EQ(journal.DamagedLines, c.lines);
      std::vector<size_t> named;
      for (int i = 0; i < c.lines; ++i) named.push_back(4 + static_cast<size_t>(i));
      EXPECT_EQ(journal.DamagedLineNumbers, named);
    }
  }
  // Lines after the end are damaged too; many damaged lines are counted, the first ones named.
  std::string many = "quillmark-journal 1\nend files=0 changed=0 failed=0\n" + good;
  for (int i = 0; i < 30; ++i) many += "?\n";
  const Journal journal = ReadJournal(tree.Write("many.journal", many), files, true);
  EXPECT_EQ(journal.DamagedLines, 31);
  EXPECT_EQ(journal.DamagedLineNumbers.size(), kDamagedLinesNamed);
  EXPECT_EQ(journal.DamagedLineNumbers.front(), 3u);
  EXPECT_TRUE(journal.Records.empty());
}

#ifndef _WIN32  // devices, FIFOs and links
// A journal named by --undo= or found in the folder that is a device or a FIFO would never end,
// or never begin: it is refused at once, and the folder's order does not wait for it either.
TEST_F(JournalWriterTest, OnlyARegularFileIsReadAsAJournal) {
  const std::string folder = settings().Folder;
  // This run makes the folder that the FIFO and the link are put into, and leaves the one journal
  // with a number.
  JournalWriter writer(settings(), {}, "", files);
  writer.Record({"/m/a.eml", {1, 0}, {2, 0}, {}});
  writer.Finish({1, 1, 0, false});
  const std::string fifo = folder + "/run-20990101T000000.000000000Z.journal";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = folder + "/run-20990101T000001.000000000Z.journal";
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  // The names fit the pattern of a journal, so JournalFiles lists both; it is ReadJournal that has
  // to look at the kind of file, and for the link at what it leads to. Opening a FIFO nobody
  // writes to would block, and /dev/zero never yields a line end.
  for (const std::string& path : {fifo, zero}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(testing::FailureOf<EJournalError>([&] { ReadJournal(path, files, false); }),
              u"\"" + common::TextFromUtf8(path) +
                  u"\" is not a regular file; only a regular file is read as an undo journal");
  }
  // Without a number they come first, by name; the numbered journal is the last run.
  EXPECT_EQ(JournalFiles(folder, files), (std::vector<std::string>{fifo, zero, writer.Path()}));
}
#endif

// The last run is the last one started, whatever the clocks said: each journal carries the next
// number of its folder, and pruning keeps the newest by number. Journals written before numbers
// (here one named for 2099 by a clock far ahead) come first.
TEST_F(JournalWriterTest, RunsAreOrderedByTheirNumbersNotByTheirClocks) {
  const std::string folder = settings().Folder;
  const std::string future = tree.Write("state/quillmark/run-20990101T000000.000000000Z.journal",
                                        "quillmark-journal 2\nprogram quillmark-cli\n"
                                        "started 4070908800.000000000\n"
                                        "file 1.000000000 2.000000000 - /m/a.eml\n");
  // The names: a path written here may join the folder with another separator than a listing.
  const auto names = [](const std::vector<std::string>& paths) {
    std::vector<std::string> named;
    for (const std::string& path : paths) named.emplace_back(JournalFileName(path));
    return named;
  };
  std::vector<std::string> made;
  // Each clock earlier than the one before.
  for (int i = 0; i < 4; ++i) {
    JournalSettings at = settings({1714558830 - i * 3600, 0});
    // The older journal and the first three runs make four, so nothing is removed until the fourth
    // run starts. Then one has to go, and it is the one without a number, although its name
    // carries the latest date.
    at.Keep = 4;
    JournalWriter writer(at, {}, "", files);
    EXPECT_EQ(writer.Run(), static_cast<uint64_t>(i + 1));
    writer.Record({"/m/a.eml", {1, 0}, {2, 0}, {}});
    made.push_back(writer.Path());
    if (i == 0) {
      EXPECT_EQ(names(JournalFiles(folder, files)),
                (std::vector<std::string>{std::string(JournalFileName(future)),
                                          std::string(JournalFileName(made[0]))}));
    }
  }
  EXPECT_EQ(JournalFiles(folder, files), made) << "the unnumbered journal went first";
  EXPECT_EQ(ReadJournal(made.back(), files, false).Run, 4u);

  // Numbers go on above the highest kept, also when older journals are gone.
  for (size_t i = 0; i + 1 < made.size(); ++i) files.RemoveFile(made[i]);
  JournalWriter next(settings({1, 0}), {}, "", files);
  EXPECT_EQ(next.Run(), 5u);
}

#ifndef _WIN32  // fork
// Runs started at the same moment in several processes each get a number of their own: the
// folder's lock hands them out one at a time.
TEST_F(JournalWriterTest, RunsStartedAtOnceGetNumbersOfTheirOwn) {
  const JournalSettings s = settings();
  constexpr int kProcesses = 4, kRunsEach = 8;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        for (int i = 0; i < kRunsEach; ++i) {
          JournalSettings own = s;
          // The 32 runs are more than the default Keep of 20, so without this the later ones would
          // remove journals the parent is going to count.
          own.Keep = 1000;
          JournalWriter writer(own, {}, "", files);
          writer.Record({"/m/a.eml", {1, 0}, {2, 0}, {}});
          writer.Finish({1, 1, 0, false});
        }
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<uint64_t> numbers;
  for (const std::string& path : JournalFiles(s.Folder, files))
    numbers.push_back(ReadJournal(path, files, false).Run);
  // The numbers must be 1 to 32 without a gap or a repeat. The list is ordered by the numbers in
  // the names while the values come from the heads, so the comparison also shows that the two
  // agree.
  std::vector<uint64_t> expected;
  for (uint64_t n = 1; n <= kProcesses * kRunsEach; ++n) expected.push_back(n);
  EXPECT_EQ(numbers, expected);
}
#endif

}  // namespace
}  // namespace quillmark::batch
