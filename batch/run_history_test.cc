#include "batch/run_history.h"

#include <gtest/gtest.h>

#include "tests/support/temp_tree.h"

namespace quillmark::batch {
namespace {

// Journals written as text, numbered in the order given: "S" a stamping run that changed a time,
// "s" one that changed none, "U2" an undo of the second journal that came to its end, "u2" one
// that stopped early (interrupted), "k2" one that was killed (no end line).
class RunHistoryTest : public ::testing::Test {
 protected:
  std::vector<std::string> write(const std::vector<std::string>& runs) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < runs.size(); ++i) {
      const std::string& run = runs[i];
      const std::string number = std::to_string(i + 1);
      std::string text = "quillmark-journal 2\nrun " + number + "\nprogram quillmark-cli\n";
      if (run[0] != 'S' && run[0] != 's')
        text += "undoes " + paths.at(std::stoul(run.substr(1)) - 1) + "\n";
      text += run[0] == 's' ? "file 1.000000000 1.000000000 - /m/a.eml\n"
                            : "file 1.000000000 2.000000000 - /m/a.eml\n";
      if (run[0] == 'u') text += "end files=1 changed=0 failed=0 cancelled\n";
      if (run[0] == 'S' || run[0] == 's' || run[0] == 'U')
        text += "end files=1 changed=1 failed=0\n";
      paths.push_back(
          tree.Write("state/run-00000" + number + "-20240501T000000.000000000Z.journal", text));
    }
    return paths;
  }
  testing::TempTree tree;
  const platform::FileSystem& files = platform::SystemFileSystem();
};

TEST_F(RunHistoryTest, UndoAndRedoChooseByTheHistory) {
  struct Case {
    std::vector<std::string> runs;
    int undo;  // the journal (from 1) plain --undo takes back; 0: none
    bool undoFinishes;
    int redo;
    bool redoFinishes;
  };
  const Case cases[] = {
      {{"S", "s"}, 1, false, 0, false},               // a run that changed nothing is passed over
      {{"S", "S", "U2"}, 1, false, 3, false},         // one further back; the undo can be redone
      {{"S", "S", "U2", "U1"}, 0, false, 4, false},   // all taken back
      {{"S", "S", "U2", "U3"}, 2, false, 0, false},   // a redo: the second run is back in force
      {{"S", "S", "u2"}, 2, true, 3, false},          // an interrupted undo is finished first
      {{"S", "S", "k2"}, 2, true, 3, false},          // and so is a killed one
      {{"S", "S", "u2", "U2"}, 1, false, 4, false},   // finished: the earlier one no longer counts
      {{"S", "U1", "u2"}, 0, false, 2, true},         // an interrupted redo: --redo finishes it
      {{"S", "U1", "U2", "U1"}, 0, false, 4, false},  // redone, then undone again
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& run : c.runs) name += run + " ";
    SCOPED_TRACE(name);
    const std::vector<std::string> paths = write(c.runs);
    const std::vector<HistoryEntry> history = ReadRunHistory(tree.Path("state"), files);
    ASSERT_EQ(history.size(), c.runs.size());
    const HistoryChoice undo = ChooseUndo(history), redo = ChooseRedo(history);
    // Names: the listing joins the folder and the name with the system's separator.
    EXPECT_EQ(JournalFileName(undo.Journal), c.undo ? JournalFileName(paths[c.undo - 1]) : "");
    EXPECT_EQ(undo.Finishes, c.undoFinishes);
    EXPECT_EQ(JournalFileName(redo.Journal), c.redo ? JournalFileName(paths[c.redo - 1]) : "");
    EXPECT_EQ(redo.Finishes, c.redoFinishes);
    for (const std::string& path : paths) files.RemoveFile(path);
  }
}

// A journal that cannot be read stands in nobody's way: it is an entry with its reason, and the
// others are chosen as if it were not there.
TEST_F(RunHistoryTest, AJournalThatCannotBeReadIsPassedOver) {
  const std::vector<std::string> paths = write({"S", "S"});
  const std::string broken =
      tree.Write("state/run-000003-20240501T000000.000000000Z.journal", "not a journal\n");
  const std::vector<HistoryEntry> history = ReadRunHistory(tree.Path("state"), files);
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(JournalFileName(history[2].Path), JournalFileName(broken));
  EXPECT_NE(history[2].Unreadable.Source().find(u"is not an undo journal"), std::u16string::npos);
  EXPECT_EQ(JournalFileName(ChooseUndo(history).Journal), JournalFileName(paths[1]));
}

}  // namespace
}  // namespace quillmark::batch
