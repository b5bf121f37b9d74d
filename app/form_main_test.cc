// The window's logic on a fake view, the test's thread as the user-interface thread: the command
// line at the first idle moment, drops (taken, refused during a run or an intake, failing), the
// states of the controls through a run, the hand-overs, cancelling by button and Esc, the check
// box during a run, a command-line run quitting at its end, and closing the window during a
// run, its begin step, a warning box or an intake.
#include "app/form_main.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/fake_window.h"
#include "common/exceptions.h"
#include "common/text_convert.h"
#include "tests/support/mo_file.h"

namespace quillmark::app {
namespace {

using testing::FakeDrop;
using testing::FakeQueue;
using testing::FakeView;
using testing::HeldRun;
using testing::RecordingBoxes;
using Texts = std::vector<std::u16string>;
using FormState = TFormMain::FormState;

struct Window {
  FakeQueue Queue;
  FakeView View{Queue};
  RecordingBoxes Boxes;
  HeldRun Run;
  TFormMain Form;

  // The window's texts as written, or in the language of catalog.
  explicit Window(ProgramArguments arguments = {},
                  const common::MessageCatalog& catalog = sourceTexts())
      : Form(View, Queue, Boxes,
             {std::move(arguments), platform::SystemServices(), Run.Body(), catalog}) {}

  static const common::MessageCatalog& sourceTexts() {
    static const common::MessageCatalog none;
    return none;
  }

  // The first idle moment has come and gone; a command-line run has ended.
  void Started() {
    Form.FirstIdle();
    if (Form.ThreadDrop.Active()) Run.Released = true;
    ASSERT_TRUE(RunEnded());
  }
  bool RunEnded() {
    return Queue.RunUntil([&] { return !Form.ThreadDrop.Active(); });
  }
  bool Inside() {
    return Queue.RunUntil([&] { return Run.Inside.load(); });
  }
  void Drop(Texts names) {
    FakeDrop drop(std::move(names));
    Form.HandleDropFiles(drop);
    EXPECT_EQ(drop.Releases, 1);
  }
};

TEST(FormMainTest, StartsWithDropsTakenAndFirstIdleToCome) {
  Window window;
  EXPECT_EQ(window.Form.State(), FormState::Starting);
  EXPECT_FALSE(window.Form.FirstIdleDone());
  EXPECT_TRUE(window.Form.DropsAccepted());
  EXPECT_TRUE(window.View.ShowsOnlyTheInstructions());
  EXPECT_FALSE(window.Form.ThreadDrop.Active());
}

// FirstIdle over whole command lines: the argument table of the window's start-up.
TEST(FormMainTest, FirstIdleReadsTheCommandLineOnce) {
  struct Case {
    const char* Label;
    ProgramArguments Arguments;
    bool Checked;
    Texts Targets;  // none: no run
    std::u16string ErrorLog;
  };
  const Case cases[] = {
      {"nothing", {}, false, {}, u""},
      {"/i alone: no run", {u"/i"}, true, {}, u""},
      {"/I is also a target", {u"/I"}, true, {u"/I"}, u""},
      {"-i is a target", {u"-i"}, false, {u"-i"}, u""},
      {"the toolkit's options are targets",
       {u"-style", u"good.eml", u"-reverse"},
       false,
       {u"-style", u"good.eml", u"-reverse"},
       u""},
      {"log in the next argument, also a target",
       {u"/errorlog", u"C:\\logs\\e.txt"},
       false,
       {u"C:\\logs\\e.txt"},
       u"C:\\logs\\e.txt"},
      {"log appended with colon",
       {u"/errorlog:C:\\logs\\e.txt", u"m"},
       false,
       {u"m"},
       u"C:\\logs\\e.txt"},
      {"log glued", {u"/errorlogC:\\x.txt", u"m"}, false, {u"m"}, u"C:\\x.txt"},
      {"log with equals sign", {u"/errorlog=x", u"m"}, false, {u"m"}, u"=x"},
      {"-errorlog and its value are targets",
       {u"-errorlog", u"p"},
       false,
       {u"-errorlog", u"p"},
       u"p"},
      {"/ERRORLOG is a target, its value the log",
       {u"/ERRORLOG", u"p"},
       false,
       {u"/ERRORLOG", u"p"},
       u"p"},
      {"switch last: no log", {u"m", u"/errorlog"}, false, {u"m"}, u""},
      {"switch before /i: no log", {u"/errorlog", u"/i", u"m"}, true, {u"m"}, u""},
      {"two log switches: only the first counts",
       {u"/errorlog", u"/i", u"/errorlog:C:\\x.txt", u"C:\\mail"},
       true,
       {u"C:\\mail"},
       u""},
      {"quoted blanks",
       {u"/errorlog:C:\\My Logs\\e.txt", u"m"},
       false,
       {u"m"},
       u"C:\\My Logs\\e.txt"},
      {"absolute path after the switch counts as a switch",
       {u"/errorlog", u"/var/log/q.log", u"m"},
       false,
       {u"/var/log/q.log", u"m"},
       u""},
      {"absolute path appended",
       {u"/errorlog:/var/log/q.log", u"m"},
       false,
       {u"m"},
       u"/var/log/q.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    Window window(c.Arguments);
    window.Run.Released = true;
    window.Form.FirstIdle();
    ASSERT_TRUE(window.RunEnded());

    const bool runs = !c.Targets.empty();
    EXPECT_TRUE(window.Form.FirstIdleDone());
    EXPECT_EQ(window.View.IgnoreErrors, c.Checked);
    EXPECT_EQ(window.Run.Count, runs ? 1 : 0);
    EXPECT_EQ(window.Run.Targets, c.Targets);
    EXPECT_EQ(window.Form.QuitAtEnd(), runs);
    EXPECT_EQ(window.View.Quits, runs ? 1 : 0);
    EXPECT_EQ(window.Form.ErrorLogPath(), c.ErrorLog);
    EXPECT_EQ(window.View.StatusText, runs ? std::u16string(texts::kStatusSearching.Text()) : std::u16string(texts::kStatusInitial.Text()));
    if (runs) {
      EXPECT_EQ(window.Run.Settings.IgnoreErrors, c.Checked);
      EXPECT_EQ(window.Run.Settings.ErrorLogPath, c.ErrorLog);
    }
    EXPECT_TRUE(window.View.ShowsOnlyTheInstructions());

    // It ran once: a later idle moment changes nothing.
    window.View.IgnoreErrors = !c.Checked;
    window.Form.FirstIdle();
    EXPECT_EQ(window.View.IgnoreErrors, !c.Checked);
    EXPECT_EQ(window.Run.Count, runs ? 1 : 0);
  }
}

TEST(FormMainTest, DropStartsARunAndTheWindowReturnsToItsStateAfterwards) {
  Window window;
  window.Started();
  // Names arrive whole and in the shell's order, however long.
  const Texts names{u"/m/b.eml", u"/m/folder", u"/m/" + std::u16string(300, u'n') + u".eml"};
  window.Drop(names);

  ASSERT_TRUE(window.Inside());
  EXPECT_EQ(window.Form.State(), FormState::RunActive);
  EXPECT_TRUE(window.View.StatusPanelShown);
  EXPECT_FALSE(window.View.ErrorsShown);
  EXPECT_FALSE(window.View.DropsAccepted);
  EXPECT_FALSE(window.Form.DropsAccepted());
  EXPECT_EQ(window.View.StatusText, std::u16string(texts::kStatusSearching.Text()));
  EXPECT_EQ(window.View.ProgressMax, 3);
  // One position per name, then the begin step's 0.
  EXPECT_EQ(window.View.Positions, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(window.Run.Targets, names);

  window.Run.Released = true;
  ASSERT_TRUE(window.RunEnded());
  EXPECT_EQ(window.Form.State(), FormState::Waiting);
  EXPECT_TRUE(window.View.ShowsOnlyTheInstructions());
  EXPECT_FALSE(window.Form.QuitAtEnd());
  EXPECT_EQ(window.View.Quits, 0);
  EXPECT_TRUE(window.Form.ErrorLogPath().empty());
  EXPECT_TRUE(window.Boxes.All.empty());
}

TEST(FormMainTest, DropDuringARunIsReleasedUnread) {
  Window window;
  window.Started();
  window.Drop({u"/m/first.eml"});
  ASSERT_TRUE(window.Inside());

  FakeDrop second({u"/m/second.eml"}, 0);  // reading it would fail
  window.Form.HandleDropFiles(second);
  EXPECT_EQ(second.Releases, 1);
  EXPECT_EQ(window.Form.Targets(), std::deque<std::u16string>{u"/m/first.eml"});
  EXPECT_TRUE(window.Boxes.All.empty());

  window.Run.Released = true;
  ASSERT_TRUE(window.RunEnded());
  EXPECT_EQ(window.Run.Count, 1);
  EXPECT_EQ(window.Run.Targets, Texts{u"/m/first.eml"});
}

TEST(FormMainTest, DropWhoseNamesCannotBeReadShowsTheFailureAndStartsNoRun) {
  Window window;
  window.Started();
  // A first run leaves a report; the failing drop leaves it as it is.
  window.Run.Work = [](batch::RunFrontEnd& frontEnd) { frontEnd.ShowReport({u"report"}); };
  window.Run.Released = true;
  window.Drop({u"/m/x.eml"});
  ASSERT_TRUE(window.RunEnded());
  ASSERT_TRUE(window.View.ErrorsShown);

  FakeDrop drop({u"/m/a.eml", u"https://example.com/b.eml", u"/m/c.eml"}, 1);
  window.Form.HandleDropFiles(drop);
  EXPECT_EQ(drop.Releases, 1);
  EXPECT_EQ(
      window.Boxes.Texts(RecordingBoxes::Kind::Warning),
      Texts{std::u16string(texts::kDropFailed.Text()) + u"\nnot a local name: https://example.com/b.eml"});
  EXPECT_TRUE(window.Boxes.All[0].OnUiThread);
  EXPECT_FALSE(window.Form.ThreadDrop.Active());
  EXPECT_EQ(window.Run.Count, 1);
  EXPECT_EQ(window.Form.State(), FormState::Waiting);
  // The finish step ran: panel hidden, drops taken, the report shown as before.
  EXPECT_FALSE(window.View.StatusPanelShown);
  EXPECT_TRUE(window.View.DropsAccepted);
  EXPECT_TRUE(window.View.ErrorsShown);
  EXPECT_EQ(window.View.ErrorLines, Texts{u"report"});
  // What was read before the failure stays until the next intake.
  EXPECT_EQ(window.Form.Targets(), std::deque<std::u16string>{u"/m/a.eml"});

  window.Run.Work = nullptr;
  window.Drop({u"/m/d.eml"});
  ASSERT_TRUE(window.RunEnded());
  EXPECT_EQ(window.Run.Targets, Texts{u"/m/d.eml"});
  EXPECT_FALSE(window.View.ErrorsShown);
}

// The command line comes first: a drop before the first idle moment runs FirstIdle, and when
// that started a command-line run the drop is refused.
TEST(FormMainTest, DropBeforeTheFirstIdleMomentRunsFirstIdleFirst) {
  for (const bool withTargets : {false, true}) {
    SCOPED_TRACE(withTargets ? "with targets" : "without targets");
    Window window(withTargets ? ProgramArguments{u"/i", u"/m/named"} : ProgramArguments{u"/i"});
    window.Drop({u"/m/dropped"});
    EXPECT_TRUE(window.Form.FirstIdleDone());
    EXPECT_TRUE(window.View.IgnoreErrors);
    ASSERT_TRUE(window.Inside());
    EXPECT_EQ(window.Run.Targets, Texts{withTargets ? u"/m/named" : u"/m/dropped"});
    EXPECT_EQ(window.Form.QuitAtEnd(), withTargets);
    window.Run.Released = true;
    ASSERT_TRUE(window.RunEnded());
    EXPECT_EQ(window.Run.Count, 1);
  }
}

// While an intake lets pending messages through, a drop that arrives then is refused, and the
// intake's own names make the run.
TEST(FormMainTest, DropDuringAnIntakeIsRefused) {
  for (const bool commandLine : {true, false}) {
    SCOPED_TRACE(commandLine ? "during FirstIdle" : "during a drop");
    Window window(commandLine ? ProgramArguments{u"/m/named"} : ProgramArguments{});
    if (!commandLine) window.Started();
    FakeDrop during({u"/m/during"});
    window.View.WhilePending = [&] {
      EXPECT_EQ(window.Form.State(), FormState::TakingIn);
      EXPECT_FALSE(window.Form.DropsAccepted());
      window.Form.HandleDropFiles(during);
    };
    if (commandLine) {
      window.Form.FirstIdle();
    } else {
      window.Drop({u"/m/dropped"});
    }
    EXPECT_EQ(during.Releases, 1);
    ASSERT_TRUE(window.Inside());
    EXPECT_EQ(window.Run.Targets, Texts{commandLine ? u"/m/named" : u"/m/dropped"});
    window.Run.Released = true;
    ASSERT_TRUE(window.RunEnded());
    EXPECT_EQ(window.Run.Count, 1);
  }
}

// The window's own texts and the failure of a run come in the catalog's language; what the
// run hands over is shown as it comes.
TEST(FormMainTest, SpeaksTheLanguageOfItsCatalog) {
  const common::MessageCatalog english = common::MessageCatalog::FromMo(quillmark::testing::MoFile({
      {"対象ファイルを検索します。", "Looking for files."},
      {"キャンセルされました。", "Cancelled."},
      {"ドロップされたファイルのファイル名の取得に失敗しました。", "Dropped names unread."},
      {"\"%1\"は日付または時刻ではありません。", "\"%1\" is no date."},
  }));
  Window window({}, english);
  window.Started();
  FakeDrop failing({u"/m/a.eml"}, 0);
  window.Form.HandleDropFiles(failing);
  EXPECT_EQ(window.View.StatusText, u"Looking for files.");
  EXPECT_EQ(window.Boxes.Texts(RecordingBoxes::Kind::Warning),
            Texts{u"Dropped names unread.\nnot a local name: /m/a.eml"});

  window.Drop({u"/m/a.eml"});
  ASSERT_TRUE(window.Inside());
  window.Form.BtnCancelClick();
  EXPECT_EQ(window.View.StatusText, u"Cancelled.");
  window.Run.Released = true;
  ASSERT_TRUE(window.RunEnded());

  window.Run.Work = [](batch::RunFrontEnd&) {
    throw common::EConvertError(common::UserText(common::N_(u"\"%1\"は日付または時刻ではありません。"),
                                                 {common::UserText::Outside(u"abc")}));
  };
  window.Drop({u"/m/a.eml"});
  ASSERT_TRUE(window.RunEnded());
  EXPECT_EQ(window.Boxes.Texts(RecordingBoxes::Kind::Exception), Texts{u"\"abc\" is no date."});
}

TEST(FormMainTest, CancelButtonAndEscCancelTheRun) {
  for (const bool byEsc : {false, true}) {
    SCOPED_TRACE(byEsc ? "Esc" : "button");
    Window window;
    window.Started();
    // Outside a run neither does anything.
    window.Form.CancelKeyPressed();
    window.Form.BtnCancelClick();
    EXPECT_EQ(window.View.StatusText, std::u16string(texts::kStatusInitial.Text()));

    window.Drop({u"/m/a.eml"});
    ASSERT_TRUE(window.Inside());
    if (byEsc) {
      window.Form.CancelKeyPressed();
    } else {
      window.Form.BtnCancelClick();
    }
    EXPECT_EQ(window.View.StatusText, std::u16string(texts::kStatusCancelled.Text()));
    ASSERT_TRUE(window.RunEnded());
    EXPECT_TRUE(window.Run.SawCancel);
    EXPECT_TRUE(window.View.ShowsOnlyTheInstructions());

    // The next run starts with the flag cleared.
    window.Drop({u"/m/a.eml"});
    ASSERT_TRUE(window.Inside());
    window.Run.SawCancel = false;
    window.Run.Released = true;
    ASSERT_TRUE(window.RunEnded());
    EXPECT_FALSE(window.Run.SawCancel);
  }
}

TEST(FormMainTest, CheckBoxChangedDuringARunAppliesToTheNextRun) {
  Window window;
  window.Started();
  window.Drop({u"/m/a.eml"});
  ASSERT_TRUE(window.Inside());
  window.View.IgnoreErrors = true;
  window.Run.Released = true;
  ASSERT_TRUE(window.RunEnded());
  EXPECT_FALSE(window.Run.Settings.IgnoreErrors);
  EXPECT_FALSE(window.Run.IgnoreErrorsAtEnd);

  window.Run.Released = false;
  window.Drop({u"/m/a.eml"});
  ASSERT_TRUE(window.Inside());
  window.Run.Released = true;
  ASSERT_TRUE(window.RunEnded());
  EXPECT_TRUE(window.Run.Settings.IgnoreErrors);
}

// The worker's hand-overs reach the view, each in order, and the report is shown after the run;
// the next run's begin step hides and empties it.
TEST(FormMainTest, HandOversReachTheViewAndTheReportIsShownAfterTheRun) {
  Window window;
  window.Started();
  window.Run.Work = [](batch::RunFrontEnd& frontEnd) {
    frontEnd.SetStatusText(u"ファイルの日付を変更します。");
    frontEnd.SetProgressMax(500);
    for (int i = 1; i <= 500; ++i) frontEnd.SetProgressPosition(i);
    frontEnd.ShowWarning(u"a warning\r\n");
    frontEnd.ShowReport({u"line 1", u"[ファイル名]", u"a\nb", u""});
  };
  window.Drop({u"/m/a.eml"});
  ASSERT_TRUE(window.Inside());
  EXPECT_EQ(window.View.StatusText, u"ファイルの日付を変更します。");
  EXPECT_EQ(window.View.ProgressMax, 500);
  ASSERT_EQ(window.View.Positions.size(), 502u);  // the drop's 1, the begin step's 0, 1 to 500
  for (int i = 1; i <= 500; ++i) ASSERT_EQ(window.View.Positions[i + 1], i);
  EXPECT_EQ(window.Boxes.Texts(RecordingBoxes::Kind::Warning), Texts{u"a warning\r\n"});
  EXPECT_TRUE(window.Boxes.All[0].OnUiThread);
  EXPECT_EQ(window.View.ErrorLines, (Texts{u"line 1", u"[ファイル名]", u"a\nb", u""}));
  EXPECT_FALSE(window.View.ErrorsShown);

  window.Run.Released = true;
  ASSERT_TRUE(window.RunEnded());
  EXPECT_TRUE(window.View.ErrorsShown);
  EXPECT_FALSE(window.View.StatusPanelShown);
  EXPECT_TRUE(window.View.DropsAccepted);

  window.Run.Work = nullptr;
  window.Run.Released = false;
  window.Drop({u"/m/a.eml"});
  ASSERT_TRUE(window.Inside());
  EXPECT_FALSE(window.View.ErrorsShown);
  EXPECT_TRUE(window.View.ErrorLines.empty());
  window.Run.Released = true;
  ASSERT_TRUE(window.RunEnded());
  EXPECT_FALSE(window.View.ErrorsShown);
}

// A command-line run quits the program in its finish step whether it was done, cancelled or
// failed; the failure is shown as an unexpected error before the finish.
TEST(FormMainTest, CommandLineRunQuitsAtItsEndWhateverTheEnd) {
  enum class End { Done, Cancelled, Failed };
  for (const End end : {End::Done, End::Cancelled, End::Failed}) {
    SCOPED_TRACE(static_cast<int>(end));
    Window window({u"/m/mail"});
    if (end == End::Failed) {
      window.Run.Work = [](batch::RunFrontEnd&) {
        throw common::Exception(u"指定されたパスが見つかりません");
      };
    }
    int quitsAtException = -1;
    window.Boxes.WhenShown = [&](const RecordingBoxes::Shown&) {
      quitsAtException = window.View.Quits;
    };
    window.Form.FirstIdle();
    if (end == End::Done) window.Run.Released = true;
    if (end == End::Cancelled) {
      ASSERT_TRUE(window.Inside());
      window.Form.BtnCancelClick();
    }
    ASSERT_TRUE(window.RunEnded());
    EXPECT_EQ(window.View.Quits, 1);
    EXPECT_TRUE(window.View.ShowsOnlyTheInstructions());
    if (end == End::Failed) {
      EXPECT_EQ(window.Boxes.Texts(RecordingBoxes::Kind::Exception),
                Texts{u"指定されたパスが見つかりません"});
      EXPECT_EQ(quitsAtException, 0);
    } else {
      EXPECT_TRUE(window.Boxes.All.empty());
    }
  }
}

// Closing during a run stops it without the cancel text, performs the worker's hand-overs while
// waiting, and runs the finish step before the window goes.
TEST(FormMainTest, ClosingDuringARunCancelsAndFinishesFirst) {
  Window window;
  window.Started();
  std::atomic<int> progress{0};
  window.Run.Work = [&](batch::RunFrontEnd& frontEnd) {
    while (!frontEnd.CancellationRequested()) frontEnd.SetProgressPosition(++progress % 100);
    frontEnd.SetStatusText(u"after the cancel");
  };
  window.Drop({u"/m/a.eml"});
  ASSERT_TRUE(window.Queue.RunUntil([&] { return progress > 100; }));
  EXPECT_TRUE(window.Form.FormCloseQuery());
  EXPECT_FALSE(window.Form.ThreadDrop.Active());
  EXPECT_EQ(window.Form.State(), FormState::Waiting);
  EXPECT_TRUE(window.View.ShowsOnlyTheInstructions());
  EXPECT_EQ(window.View.StatusText, u"after the cancel");
  EXPECT_EQ(window.View.Closes, 0);
  EXPECT_TRUE(window.Form.FormCloseQuery());
}

// While the run's warning box is open the run cannot be waited for: the window closes after the
// run's finish step, and the run stops at its next check point.
TEST(FormMainTest, ClosingDuringAWarningBoxClosesAfterTheRun) {
  Window window;
  window.Started();
  window.Run.Work = [](batch::RunFrontEnd& frontEnd) { frontEnd.ShowWarning(u"bad file"); };
  bool mayClose = true;
  window.Boxes.WhenShown = [&](const RecordingBoxes::Shown&) {
    mayClose = window.Form.FormCloseQuery();
  };
  window.Drop({u"/m/a.eml"});
  ASSERT_TRUE(window.RunEnded());
  EXPECT_FALSE(mayClose);
  EXPECT_TRUE(window.Run.SawCancel);
  EXPECT_NE(window.View.StatusText, std::u16string(texts::kStatusCancelled.Text()));
  EXPECT_EQ(window.View.Closes, 1);
  EXPECT_TRUE(window.Form.FormCloseQuery());
}

// Asked to close while the begin step or an intake lets pending messages through: the run (if
// the intake starts one) stops at its first check point, and the window closes after it.
TEST(FormMainTest, ClosingDuringTheBeginStepOrAnIntakeClosesAfterTheRun) {
  struct Case {
    const char* Label;
    bool CommandLine;
    int PendingRoundToCloseIn;  // 1: the intake's, 2: the begin step's
  };
  for (const Case c :
       {Case{"FirstIdle", true, 1}, Case{"drop intake", false, 1}, Case{"begin step", false, 2}}) {
    SCOPED_TRACE(c.Label);
    Window window(c.CommandLine ? ProgramArguments{u"/m/named"} : ProgramArguments{});
    if (!c.CommandLine) window.Started();
    bool mayClose = true;
    auto close = [&] { mayClose = window.Form.FormCloseQuery(); };
    if (c.PendingRoundToCloseIn == 1) {
      window.View.WhilePending = close;
    } else {
      window.View.WhilePending = [&] { window.View.WhilePending = close; };
    }
    if (c.CommandLine) {
      window.Form.FirstIdle();
    } else {
      window.Drop({u"/m/dropped"});
    }
    EXPECT_FALSE(mayClose);
    ASSERT_TRUE(window.RunEnded());
    EXPECT_TRUE(window.Run.SawCancel);
    EXPECT_EQ(window.Run.Count, 1);
    EXPECT_EQ(window.View.Closes, 1);
    EXPECT_TRUE(window.View.ShowsOnlyTheInstructions());
  }
}

// A drop intake that fails makes no run: the window closes right after its failure box.
TEST(FormMainTest, ClosingDuringAFailingIntakeClosesAfterIt) {
  Window window;
  window.Started();
  window.View.WhilePending = [&] {
    EXPECT_FALSE(window.Form.FormCloseQuery());
    EXPECT_EQ(window.View.Closes, 0);
  };
  FakeDrop drop({u"https://example.com/b.eml"}, 0);
  window.Form.HandleDropFiles(drop);
  EXPECT_EQ(window.Boxes.All.size(), 1u);
  EXPECT_EQ(window.Run.Count, 0);
  EXPECT_EQ(window.View.Closes, 1);
  EXPECT_TRUE(window.Form.FormCloseQuery());
}

}  // namespace
}  // namespace quillmark::app
