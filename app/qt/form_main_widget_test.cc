// The main window with run bodies the test controls: start state, places and resizing, tab
// order and accessible names, the states of a run, drops (taken, ignored during a run, failing),
// cancelling with the button, Esc or by closing the window, and the check box during a run.
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/held_run.h"
#include "app/qt/form_main_widget.h"
#include "app/qt/test_support.h"

using namespace quillmark::app;
using quillmark::app::testing::HeldRun;
using quillmark::app::testing::RecordingBoxes;
using quillmark::batch::RunFrontEnd;
using quillmark::batch::RunSettings;

namespace {

// Drives the main window with a run body that the test holds open, so the window can be examined
// before, during and after a run. A test builds a Window, waits for the form's first idle step,
// drops names on it and waits until Run.Inside shows that the worker is in the body. It then
// checks the controls, sets Run.Released and waits for the run's end. Form is declared last and so
// destroyed first, while the Boxes and Run it was built with still exist. The layout tests start
// no run and show the hidden panels themselves.
struct Window {
  RecordingBoxes Boxes;
  HeldRun Run;
  std::unique_ptr<FormMainWidget> Form;

  explicit Window(ProgramArguments arguments = {},
                  const quillmark::common::MessageCatalog& texts =
                      quillmark::app::testing::SourceTexts()) {
    FormMainEnvironment environment{std::move(arguments), quillmark::platform::SystemServices(),
                                    Run.Body(), texts};
    Form = std::make_unique<FormMainWidget>(std::move(environment), Boxes);
    Form->show();
  }
};

// The idle state between runs. isVisible() also needs the window itself to be shown, so this is
// false for a closed form, and false after a run that left a report in MemoErrors.
bool showsOnlyTheInstructions(const FormMainWidget& form) {
  return form.Panel1->isVisible() && !form.PanelStatus->isVisible() &&
         !form.MemoErrors->isVisible() && form.acceptDrops();
}

// The rectangle is relative to the parent widget, not the window: StaticTextStatus at y 28 inside
// PanelStatus at y 141 lies at y 169 of the window.
QRect placeOf(const QWidget* widget) { return widget->geometry(); }

}  // namespace

// Each private slot is one test and builds its own Window, so no form state passes from one to the
// next. A failing QVERIFY or QCOMPARE returns from the function it stands in, so later lines may
// rely on what was checked before them.
class FormMainWidgetTest : public QObject {
  Q_OBJECT

 private slots:
  void startState() {
    Window window;
    FormMainWidget& form = *window.Form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Waiting runs the event loop, so the checks below see the state after the first idle step and
    // not one halfway through starting up.
    QVERIFY(testing::WaitUntil([&] { return form.Form().FirstIdleDone(); }));

    QCOMPARE(form.windowTitle(), QString("Quillmark"));
    // The window's own icon, also without the application's or a desktop file's.
    QVERIFY(QApplication::windowIcon().isNull());
    QVERIFY(!form.windowIcon().pixmap(32).isNull());
    QCOMPARE(form.size(), QSize(368, 186));
    QVERIFY(showsOnlyTheInstructions(form));
    QVERIFY(form.MemoErrors->toPlainText().isEmpty());
    QVERIFY(!form.Form().ThreadDrop.Active());

    QCOMPARE(form.StaticText1->text(),
             QString("emlファイルまたはフォルダーをドロップしてください。"));
    QCOMPARE(form.StaticText2->text(),
             QString("emlファイルの日時を、メールの送信日付と同じ日時に変更します。"));
    QCOMPARE(form.StaticText3->text(),
             QString("プログラムの引数にemlファイルまたはフォルダーを指定することもできます。"));
    QCOMPARE(form.CheckBoxIgnoreError->text(), QString("エラーを無視して処理を続行する"));
    QCOMPARE(form.CheckBoxIgnoreError->toolTip(),
             QString("チェックを外すとエラーが発生した時にダイアログを表示します。"
                     "チェックするとエラーを無視して処理を続行します。"));
    QVERIFY(!form.CheckBoxIgnoreError->isChecked());
    // The text is already set although its panel is hidden. The Esc test relies on this value to
    // show that nothing was cancelled.
    QCOMPARE(form.StaticTextStatus->text(), QString("処理中…"));
    QCOMPARE(form.BtnCancel->text(), QString("キャンセル"));
    QVERIFY(!form.BtnCancel->icon().isNull());
    QCOMPARE(form.ProgressBar1->minimum(), 0);
    QCOMPARE(form.ProgressBar1->maximum(), 100);
    QCOMPARE(form.ProgressBar1->value(), 0);
    QVERIFY(form.MemoErrors->isReadOnly());
    QCOMPARE(form.MemoErrors->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(form.MemoErrors->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.MemoErrors->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // A Japanese face at 11 pixels, and every text fits its control.
    QCOMPARE(form.font().pixelSize(), 11);
    QVERIFY(QFontInfo(form.font()).family().startsWith("IPA") ||
            QFontInfo(form.font()).family().contains("CJK"));
    for (const QLabel* label : {form.StaticText1, form.StaticText2, form.StaticText3}) {
      QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
               qPrintable(label->objectName()));
      // QRect::right() is left + width - 1, so a label at x 8 with width 313 ends at 320, which
      // must be less than the window's 368.
      QVERIFY(label->geometry().right() < form.width());
    }

    // The controls by name, in creation order.
    const QStringList names{
        "PanelStatus", "StaticTextStatus", "ProgressBar1", "BtnCancel",           "Panel1",
        "StaticText1", "StaticText2",      "StaticText3",  "CheckBoxIgnoreError", "MemoErrors"};
    // findChild searches by object name through all levels, so controls inside the two panels are
    // found from the form.
    for (const QString& name : names) QVERIFY2(form.findChild<QObject*>(name), qPrintable(name));
    // children() keeps the order in which children were added unless a widget is raised or
    // lowered, so a higher index means the button came after the bar.
    QCOMPARE(form.findChild<QWidget*>("PanelStatus")->children().indexOf(form.BtnCancel) >
                 form.findChild<QWidget*>("PanelStatus")->children().indexOf(form.ProgressBar1),
             true);
  }

  void placesAtTheDesignSizeAndWhenResized() {
    Window window;
    FormMainWidget& form = *window.Form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(placeOf(form.Panel1), QRect(0, 0, 368, 110));
    QCOMPARE(form.StaticText1->pos(), QPoint(8, 16));
    QCOMPARE(form.StaticText2->geometry(), QRect(8, 39, 313, 17));
    QCOMPARE(form.StaticText3->pos(), QPoint(8, 62));
    QCOMPARE(placeOf(form.CheckBoxIgnoreError), QRect(8, 85, 321, 17));

    // During a run: the status panel at the bottom, the report area between (hidden then).
    form.PanelStatus->show();
    form.MemoErrors->show();
    // Showing a widget posts a layout request. Without running the pending events the geometry
    // read below could still be the old one.
    QCoreApplication::processEvents();
    // The panel is 45 high and ends at the bottom edge: 186 - 45 = 141.
    QCOMPARE(placeOf(form.PanelStatus), QRect(0, 141, 368, 45));
    QCOMPARE(placeOf(form.StaticTextStatus), QRect(0, 28, 368, 17));
    QCOMPARE(placeOf(form.ProgressBar1), QRect(0, 0, 281, 28));
    QCOMPARE(placeOf(form.BtnCancel), QRect(281, 0, 87, 28));
    // The report area fills what the two panels leave: from 110 down to 141, which is 31 pixels.
    QCOMPARE(placeOf(form.MemoErrors), QRect(0, 110, 368, 31));

    // Resized: the panels keep their heights, the bar stretches beside the fixed button, the
    // report takes the rest, the texts keep their places.
    form.resize(600, 400);
    QCoreApplication::processEvents();
    QCOMPARE(placeOf(form.Panel1), QRect(0, 0, 600, 110));
    // The same sums at 600 by 400: the panel starts at 400 - 45 = 355, the bar gets 600 - 87 =
    // 513, and the report gets 355 - 110 = 245.
    QCOMPARE(placeOf(form.PanelStatus), QRect(0, 355, 600, 45));
    QCOMPARE(placeOf(form.ProgressBar1), QRect(0, 0, 513, 28));
    QCOMPARE(placeOf(form.BtnCancel), QRect(513, 0, 87, 28));
    QCOMPARE(placeOf(form.MemoErrors), QRect(0, 110, 600, 245));
    QCOMPARE(placeOf(form.CheckBoxIgnoreError), QRect(8, 85, 321, 17));

    // After a run with a report: the report reaches down to the bottom; a long path wraps at
    // the box's width, and a long report scrolls.
    form.PanelStatus->hide();
    form.MemoErrors->setPlainText("[ファイル名]\n/" + QString(400, QChar('x')) + ".eml" +
                                  QString("\nline").repeated(60));
    QCoreApplication::processEvents();
    // With the status panel hidden its 45 pixels go to the report: 245 + 45 = 290.
    QCOMPARE(placeOf(form.MemoErrors), QRect(0, 110, 600, 290));
    // The bar is shown by policy even when there is nothing to scroll, so its range is what tells:
    // a maximum of 0 means no line is wider than the box.
    QCOMPARE(form.MemoErrors->horizontalScrollBar()->maximum(), 0);
    // Blocks count from 0, so block 1 is the path of 400 x characters. More than one layout line
    // in that block means it was wrapped.
    QVERIFY(form.MemoErrors->document()->findBlockByNumber(1).layout()->lineCount() > 1);
    QVERIFY(form.MemoErrors->verticalScrollBar()->maximum() > 0);
  }

  // Made as small as it can be, the window still shows every control whole: during a run with
  // a report area, and after one.
  void minimumSizeKeepsEveryControlVisible() {
    Window window;
    FormMainWidget& form = *window.Form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.PanelStatus->show();
    form.MemoErrors->show();
    // Qt raises a size below the minimum to the minimum, so this asks for the smallest window
    // without repeating its numbers here.
    form.resize(1, 1);
    QCoreApplication::processEvents();
    QCOMPARE(form.size(), form.minimumSize());
    // The minimum may not exceed the design size, or the window could not open at 368 by 186.
    QVERIFY(form.width() <= 368 && form.height() <= 186);
    for (QWidget* control : std::initializer_list<QWidget*>{
             form.PanelStatus, form.StaticTextStatus, form.ProgressBar1, form.BtnCancel,
             form.Panel1, form.StaticText1, form.StaticText2, form.StaticText3,
             form.CheckBoxIgnoreError, form.MemoErrors}) {
      // Controls inside a panel have panel coordinates, so they are mapped to the form before
      // being compared with its rectangle.
      const QRect inWindow(control->mapTo(&form, QPoint(0, 0)), control->size());
      QVERIFY2(!control->size().isEmpty() && form.rect().contains(inWindow),
               qPrintable(control->objectName()));
      // Lying inside the window is not enough: a child is clipped by its parent, so it must also
      // fit within its own panel.
      QVERIFY2(control->parentWidget()->rect().contains(control->geometry()),
               qPrintable(control->objectName()));
    }
    // 31 is the height the report area has at the design size during a run; shrinking the window
    // must not take more from it.
    QVERIFY(form.MemoErrors->height() >= 31);
    QVERIFY(form.ProgressBar1->width() > 0);
    QVERIFY(form.CheckBoxIgnoreError->width() >= form.CheckBoxIgnoreError->sizeHint().width());
  }

  // In English every caption, tip and accessible name is English, and the longer texts still fit
  // their controls inside the window, at its design size and at its smallest.
  void englishTextsFitTheirControls() {
    Window window({}, testing::EnglishTexts());
    FormMainWidget& form = *window.Form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.StaticText1->text(), QString("Drop eml files or folders here."));
    QCOMPARE(form.CheckBoxIgnoreError->text(), QString("Ignore errors and carry on"));
    QCOMPARE(form.BtnCancel->text(), QString("Cancel"));
    QCOMPARE(form.StaticTextStatus->text(), QString("Working…"));
    QCOMPARE(form.CheckBoxIgnoreError->toolTip(),
             QString("When unchecked, a dialog is shown when an error occurs. When checked, "
                     "errors are ignored and processing continues."));
    QCOMPARE(form.ProgressBar1->accessibleName(), QString("Progress"));
    // No Japanese is left on any control.
    const QRegularExpression japanese("[\\x{3000}-\\x{30ff}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]");
    // The search is recursive and also covers the inner widgets of the report box, such as its
    // scroll bars. The ellipsis in "Working…" is U+2026, outside the ranges of the pattern, so it
    // does not count as Japanese.
    for (const QWidget* control : form.findChildren<QWidget*>()) {
      // A widget without a text property gives an invalid QVariant, whose string is empty and
      // matches nothing, so no type check is needed.
      for (const QString& text :
           {control->accessibleName(), control->toolTip(),
            control->property("text").toString()})
        QVERIFY2(!japanese.match(text).hasMatch(), qPrintable(control->objectName() + ": " + text));
    }
    // The list is built before the first resize, so its first entry is the size the window opened
    // with. The second is raised to the minimum size.
    for (const QSize size : {form.size(), QSize(1, 1)}) {
      form.resize(size);
      QCoreApplication::processEvents();
      for (const QLabel* label : {form.StaticText1, form.StaticText2, form.StaticText3}) {
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                 qPrintable(label->objectName()));
        QVERIFY2(label->geometry().right() < form.width(), qPrintable(label->objectName()));
      }
      QVERIFY(form.CheckBoxIgnoreError->width() >= form.CheckBoxIgnoreError->sizeHint().width());
      QVERIFY(form.CheckBoxIgnoreError->geometry().right() < form.width());
    }
  }

  void tabOrderAndAccessibleNames() {
    Window window;
    FormMainWidget& form = *window.Form;
    form.PanelStatus->show();
    form.MemoErrors->show();
    QStringList chain;
    QWidget* widget = &form;
    // The focus chain is a ring through the window's widgets, so the walk starts after the form
    // and ends on coming back to it.
    do {
      widget = widget->nextInFocusChain();
      // The policy is a set of bits: StrongFocus and WheelFocus contain TabFocus and are listed,
      // while ClickFocus and NoFocus are passed over.
      if (widget->focusPolicy() & Qt::TabFocus) chain << widget->objectName();
    } while (widget != &form);
    QCOMPARE(chain, (QStringList{"BtnCancel", "CheckBoxIgnoreError", "MemoErrors"}));

    for (QWidget* control : std::initializer_list<QWidget*>{
             form.PanelStatus, form.StaticTextStatus, form.ProgressBar1, form.BtnCancel,
             form.Panel1, form.StaticText1, form.StaticText2, form.StaticText3,
             form.CheckBoxIgnoreError, form.MemoErrors}) {
      // The interface belongs to Qt's accessibility cache and is not deleted here. It is tested
      // for null before its name is read, so a control without one fails with its object name.
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
      QVERIFY2(accessible && !accessible->text(QAccessible::Name).isEmpty(),
               qPrintable(control->objectName()));
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(form.BtnCancel)->text(QAccessible::Name),
             QString("キャンセル"));
    QCOMPARE(QAccessible::queryAccessibleInterface(form.CheckBoxIgnoreError)
                 ->text(QAccessible::Description),
             form.CheckBoxIgnoreError->toolTip());
  }

  void dropStartsARunAndTheWindowReturnsToItsStateAfterwards() {
    QTemporaryDir scratch;
    Window window;
    FormMainWidget& form = *window.Form;
    QVERIFY(testing::WaitUntil([&] { return form.Form().FirstIdleDone(); }));
    // Names arrive whole and in the file manager's order, however long.
    const QString longName = scratch.filePath(QString(300, QChar('n')) + ".eml");
    // The test creates none of these on disk: the held body is checked for the names it receives,
    // not for work on files. The long name has 304 characters with its suffix.
    const QStringList paths{scratch.filePath("b.eml"), scratch.filePath("folder"), longName};
    std::unique_ptr<QMimeData> data(testing::UriList(testing::LocalUrls(paths)));
    testing::DropOn(form, *data);

    // The body runs on another thread, so the flag is atomic, and the wait lets the window handle
    // its events meanwhile.
    QVERIFY(testing::WaitUntil([&] { return window.Run.Inside.load(); }));
    QVERIFY(form.PanelStatus->isVisible());
    QVERIFY(!form.MemoErrors->isVisible());
    QVERIFY(!form.acceptDrops());
    QCOMPARE(form.StaticTextStatus->text(), QString("対象ファイルを検索します。"));
    // The maximum is the number of dropped names, three here, while the position is back at 0 for
    // the run.
    QCOMPARE(form.ProgressBar1->maximum(), 3);
    QCOMPARE(form.ProgressBar1->value(), 0);
    // The count is checked first so that the loop below cannot index past the end of Targets.
    QCOMPARE(window.Run.Targets.size(), size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i)
      QCOMPARE(QString::fromStdU16String(window.Run.Targets[i]), paths[i]);

    window.Run.Released = true;
    // The body's return is not yet the end of the run: the window still has to perform its finish
    // step through the event loop, so the idle state is checked only after this wait.
    QVERIFY(testing::WaitForRunEnd(form));
    QVERIFY(showsOnlyTheInstructions(form));
    // A run started by a drop leaves the window open.
    QVERIFY(!form.Form().QuitAtEnd());
    QVERIFY(form.Form().ErrorLogPath().empty());
    QVERIFY(window.Boxes.All.empty());
  }

  void dropDuringARunIsIgnored() {
    Window window;
    FormMainWidget& form = *window.Form;
    QVERIFY(testing::WaitUntil([&] { return form.Form().FirstIdleDone(); }));
    std::unique_ptr<QMimeData> first(testing::UriList(testing::LocalUrls({"/tmp/first.eml"})));
    std::unique_ptr<QMimeData> second(testing::UriList(testing::LocalUrls({"/tmp/second.eml"})));
    testing::DropOn(form, *first);
    QVERIFY(testing::WaitUntil([&] { return window.Run.Inside.load(); }));

    // The event keeps a plain pointer to the mime data, so second has to outlive it and the drop
    // that follows.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, second.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(!enter.isAccepted());
    testing::DropOn(form, *second);  // one that was under way anyway
    // Gives the event loop 20 ms, so a wrongly queued intake would have shown itself before the
    // targets are compared.
    QTest::qWait(20);
    QCOMPARE(form.Form().Targets().size(), size_t{1});
    QCOMPARE(QString::fromStdU16String(form.Form().Targets().front()), QString("/tmp/first.eml"));

    window.Run.Released = true;
    QVERIFY(testing::WaitForRunEnd(form));
    QTest::qWait(20);
    // Counted after the first run has ended and the loop has run again, so this also rules out
    // that the second drop was merely postponed.
    QCOMPARE(window.Run.Count, 1);
  }

  void dropWhoseNamesCannotBeReadShowsTheFailureAndStartsNoRun() {
    Window window;
    FormMainWidget& form = *window.Form;
    QVERIFY(testing::WaitUntil([&] { return form.Form().FirstIdleDone(); }));
    // The order matters: the local file is read first and the web address then fails, which leaves
    // exactly one target for the last check.
    std::unique_ptr<QMimeData> data(testing::UriList(
        {QUrl::fromLocalFile("/tmp/a.eml"), QUrl("https://example.com/mail/b.eml")}));
    testing::DropOn(form, *data);
    QTest::qWait(20);

    QCOMPARE(window.Boxes.Count(RecordingBoxes::Kind::Warning), 1);
    const QString text = window.Boxes.All[0].Text;
    QVERIFY2(text.startsWith("ドロップされたファイルのファイル名の取得に失敗しました。\n"),
             qPrintable(text));
    QVERIFY(text.contains("https://example.com/mail/b.eml"));
    // The run count is read after the 20 ms of event handling above, so a start that was only
    // queued would be noticed.
    QCOMPARE(window.Run.Count, 0);
    QVERIFY(showsOnlyTheInstructions(form));
    // What was read before the failure stays until the next intake.
    QCOMPARE(form.Form().Targets().size(), size_t{1});
  }

  void cancelButtonAndEscCancelTheRun() {
    // Each way gets a fresh window, since the second pass needs the start text and an unused run
    // again.
    for (const bool byEsc : {false, true}) {
      Window window;
      FormMainWidget& form = *window.Form;
      form.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&form));
      QVERIFY(testing::WaitUntil([&] { return form.Form().FirstIdleDone(); }));

      // Outside a run Esc does nothing.
      QTest::keyClick(&form, Qt::Key_Escape);
      // A cancel would have replaced this text, so the unchanged start text shows that the key had
      // no effect.
      QCOMPARE(form.StaticTextStatus->text(), QString("処理中…"));

      std::unique_ptr<QMimeData> data(testing::UriList(testing::LocalUrls({"/tmp/a.eml"})));
      testing::DropOn(form, *data);
      QVERIFY(testing::WaitUntil([&] { return window.Run.Inside.load(); }));
      if (byEsc) {
        // The key goes to the check box and not to the form, which shows that Esc works from a
        // control inside the window.
        QTest::keyClick(form.CheckBoxIgnoreError, Qt::Key_Escape);
      } else {
        QTest::mouseClick(form.BtnCancel, Qt::LeftButton);
      }
      // Read without any waiting: the cancel text must be in place by the time the click or key
      // has been handled, not when the worker reacts.
      QCOMPARE(form.StaticTextStatus->text(), QString("キャンセルされました。"));
      // Released is never set in this test, so the run can end only because the body notices the
      // cancellation.
      QVERIFY(testing::WaitForRunEnd(form));
      QVERIFY(window.Run.SawCancel);
      QVERIFY(showsOnlyTheInstructions(form));
    }
  }

  void checkBoxChangedDuringARunAppliesToTheNextRun() {
    Window window;
    FormMainWidget& form = *window.Form;
    QVERIFY(testing::WaitUntil([&] { return form.Form().FirstIdleDone(); }));
    std::unique_ptr<QMimeData> data(testing::UriList(testing::LocalUrls({"/tmp/a.eml"})));
    testing::DropOn(form, *data);
    QVERIFY(testing::WaitUntil([&] { return window.Run.Inside.load(); }));
    QVERIFY(form.CheckBoxIgnoreError->isEnabled());
    // A click goes to the middle of the widget by default, which may lie beyond the caption's end.
    // This point is near the left edge, halfway down the 17-pixel height, where the box is drawn.
    QTest::mouseClick(form.CheckBoxIgnoreError, Qt::LeftButton, {}, QPoint(5, 8));
    QVERIFY(form.CheckBoxIgnoreError->isChecked());
    window.Run.Released = true;
    QVERIFY(testing::WaitForRunEnd(form));
    // The settings were taken when the run started, before the click, so they still say not to
    // ignore errors although the box is now ticked.
    QVERIFY(!window.Run.Settings.IgnoreErrors);
    QVERIFY(!window.Run.IgnoreErrorsAtEnd);

    // Released keeps its value from the first run. Without this reset the second body would not be
    // held and the wait for Inside could miss it.
    window.Run.Released = false;
    testing::DropOn(form, *data);
    QVERIFY(testing::WaitUntil([&] { return window.Run.Inside.load(); }));
    window.Run.Released = true;
    QVERIFY(testing::WaitForRunEnd(form));
    QVERIFY(window.Run.Settings.IgnoreErrors);
  }

  // The worker's hand-overs reach the controls; every progress position is set.
  void handOversReachTheControls() {
    Window window;
    FormMainWidget& form = *window.Form;
    QVERIFY(testing::WaitUntil([&] { return form.Form().FirstIdleDone(); }));
    // Connected before the drop, so the intake's change is counted too. valueChanged is emitted
    // only when the value differs, so setting the same position twice would not add to the count.
    QSignalSpy positions(form.ProgressBar1, &QProgressBar::valueChanged);
    window.Run.Work = [](RunFrontEnd& frontEnd) {
      frontEnd.SetStatusText(u"ファイルの日付を変更します。");
      // Has to come before the positions: the intake left the maximum at 1 for one name, and
      // QProgressBar ignores values outside its range.
      frontEnd.SetProgressMax(500);
      for (int i = 1; i <= 500; ++i) frontEnd.SetProgressPosition(i);
      // The four entries are joined with line breaks. The break inside "a\nb" is kept, and the
      // empty last entry gives the text its final line break.
      frontEnd.ShowReport({u"line 1", u"[ファイル名]", u"a\nb", u""});
    };
    std::unique_ptr<QMimeData> data(testing::UriList(testing::LocalUrls({"/tmp/a.eml"})));
    testing::DropOn(form, *data);
    QVERIFY(testing::WaitUntil([&] { return window.Run.Inside.load(); }));
    QCOMPARE(form.StaticTextStatus->text(), QString("ファイルの日付を変更します。"));
    QCOMPARE(form.ProgressBar1->maximum(), 500);
    QCOMPARE(form.ProgressBar1->value(), 500);
    // The drop intake's 1 (one name), the begin step's 0, then 1 to 500.
    QCOMPARE(positions.count(), 502);
    // The worker has already handed over its report, but the report area stays hidden until the
    // finish step.
    QVERIFY(!form.MemoErrors->isVisible());
    window.Run.Released = true;
    QVERIFY(testing::WaitForRunEnd(form));
    QVERIFY(form.MemoErrors->isVisible());
    QCOMPARE(form.MemoErrors->toPlainText(), QString("line 1\n[ファイル名]\na\nb\n"));

    // The next run's begin step hides and empties the report.
    window.Run.Work = nullptr;
    window.Run.Released = false;
    testing::DropOn(form, *data);
    QVERIFY(testing::WaitUntil([&] { return window.Run.Inside.load(); }));
    QVERIFY(!form.MemoErrors->isVisible());
    QVERIFY(form.MemoErrors->toPlainText().isEmpty());
    window.Run.Released = true;
    QVERIFY(testing::WaitForRunEnd(form));
    // This run handed over no report, so its finish step leaves the area hidden, unlike the run
    // before.
    QVERIFY(!form.MemoErrors->isVisible());
  }

  // Closing during a run cancels it without the cancel text, performs the worker's hand-overs
  // while waiting, and runs the finish step before the window goes.
  void closingDuringARunCancelsAndFinishesFirst() {
    Window window;
    FormMainWidget& form = *window.Form;
    QVERIFY(testing::WaitUntil([&] { return form.Form().FirstIdleDone(); }));
    // Written by the worker and read by the waiting test at the same time, hence atomic.
    std::atomic<int> progress{0};
    window.Run.Work = [&](RunFrontEnd& frontEnd) {
      while (!frontEnd.CancellationRequested()) frontEnd.SetProgressPosition(++progress % 100);
      frontEnd.SetStatusText(u"after the cancel");
    };
    std::unique_ptr<QMimeData> data(testing::UriList(testing::LocalUrls({"/tmp/a.eml"})));
    testing::DropOn(form, *data);
    // Ensures that the worker is in the middle of its loop, handing over positions, when the
    // window is closed.
    QVERIFY(testing::WaitUntil([&] { return progress > 100; }));
    // close() returns true only if the close was accepted. The checks after it do not wait, so the
    // worker must have ended and the finish step must have run before it returns.
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QVERIFY(!form.Form().ThreadDrop.Active());
    QVERIFY(!form.PanelStatus->isVisible());
    QVERIFY(form.acceptDrops());
    // The worker's last hand-over, made after it saw the cancellation, is still performed, and no
    // cancel text has overwritten it.
    QCOMPARE(form.StaticTextStatus->text(), QString("after the cancel"));
  }
};

// Makes a QApplication, which the widgets need, and runs the slots. The class with Q_OBJECT is
// defined in a .cc file, so its generated moc code has to be included below it.
QTEST_MAIN(FormMainWidgetTest)
#include "form_main_widget_test.moc"
