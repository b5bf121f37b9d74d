// Whole runs through the window with the real batch run on scratch folders: stamping, the
// warning box per failure (or none with /i), the report in MemoErrors, the unexpected-error box
// when the search fails, the check box during a run, cancelling, the error log, and a
// command-line run quitting at its end whether done, cancelled or failed.
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>

#include "app/qt/form_main_widget.h"
#include "app/qt/standard_message_boxes.h"
#include "app/qt/test_support.h"

#include "batch/run_batch.h"
#include "common/text_convert.h"
#include "platform/clock.h"
#include "platform/file_system.h"

using namespace quillmark::app;
using quillmark::app::testing::LastWriteSeconds;
using quillmark::app::testing::RecordingBoxes;
using quillmark::app::testing::WriteMessage;
using quillmark::app::testing::WriteUndatedMessage;

namespace {

// Tue, 15 Mar 2011 10:20:31 +0000 lands on the even second before it (the tests run in UTC).
const QString kSent = "Tue, 15 Mar 2011 10:20:31 +0000";
constexpr qint64 kStamped = 1300184430;
const QString kUndatedDetail = "''は日付または時刻ではありません。";

// The real file system, except that one folder vanishes after it has been classified: its
// search then fails and ends the run.
class VanishingFolder : public quillmark::platform::FileSystem {
 public:
  explicit VanishingFolder(std::string folder) : FFolder(std::move(folder)) {}
  quillmark::platform::FileStatus Status(const std::string& path, bool follow) const override {
    if (path == FFolder && FSeen++ > 0) return {quillmark::platform::FileKind::Missing, ENOENT};
    return real().Status(path, follow);
  }
  quillmark::platform::DirectoryListing ListDirectory(const std::string& path) const override {
    return real().ListDirectory(path);
  }
  std::unique_ptr<quillmark::platform::ReadableFile> OpenForReading(const std::string& path,
                                                                    int& error) const override {
    return real().OpenForReading(path, error);
  }
  std::unique_ptr<quillmark::platform::WritableFile> OpenExistingForWriting(
      const std::string& path, bool append, int& error) const override {
    return real().OpenExistingForWriting(path, append, error);
  }
  std::unique_ptr<quillmark::platform::WritableFile> CreateNew(const std::string& path,
                                                               int& error) const override {
    return real().CreateNew(path, error);
  }
  int CurrentDirectory(std::string& path) const override { return real().CurrentDirectory(path); }

 private:
  static const quillmark::platform::FileSystem& real() {
    return quillmark::platform::SystemFileSystem();
  }
  std::string FFolder;
  mutable std::atomic<int> FSeen{0};
};

struct Window {
  RecordingBoxes Boxes;
  std::unique_ptr<FormMainWidget> Form;

  explicit Window(const QStringList& arguments = {},
                  const quillmark::platform::FileSystem* files = nullptr, RunBody run = nullptr,
                  const quillmark::common::MessageCatalog& texts = testing::SourceTexts()) {
    using quillmark::platform::Services;
    FormMainEnvironment program = testing::ProgramEnvironment(arguments, texts);
    FormMainEnvironment environment{std::move(program.Arguments),
                                    files ? Services{*files, quillmark::platform::SystemTimeZone(),
                                                     quillmark::platform::UserDateLocale()}
                                          : program.Services,
                                    run ? std::move(run) : std::move(program.Run), program.Texts};
    Form = std::make_unique<FormMainWidget>(std::move(environment), Boxes);
    Form->show();
  }

  void Drop(const QStringList& paths) {
    QVERIFY(testing::WaitUntil([&] { return Form->Form().FirstIdleDone(); }));
    std::unique_ptr<QMimeData> data(testing::UriList(testing::LocalUrls(paths)));
    testing::DropOn(*Form, *data);
  }
};

QString sevenLineBox(const QString& file, const QString& detail) {
  return "エラーが発生しました。\r\n\r\n[ファイル名]\r\n" + file + "\r\n\r\n[エラーの詳細]\r\n" +
         detail + "\r\n";
}

// Runs the event loop until the application is asked to quit; false if that never happens.
bool runUntilQuit(int timeoutMs = 20000) {
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  watchdog.start(timeoutMs);
  return QCoreApplication::exec() == 0;
}

}  // namespace

class FormRunTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QCOMPARE(qgetenv("TZ"), QByteArray("UTC")); }

  void dropRunWithIgnoredErrorsStampsAndReports() {
    QTemporaryDir scratch;
    QDir folder(scratch.path());
    folder.mkpath("mail/sub");
    const QString a = WriteMessage(folder, "mail/a.eml", kSent);
    const QString b = WriteMessage(folder, "mail/sub/B.EML", kSent);
    const QString bad = WriteUndatedMessage(folder, "mail/undated.eml");
    const QString other = WriteMessage(folder, "mail/note.txt", kSent);

    Window window;
    QVERIFY(testing::WaitUntil([&] { return window.Form->Form().FirstIdleDone(); }));
    window.Form->CheckBoxIgnoreError->setChecked(true);
    window.Drop({folder.filePath("mail")});
    QVERIFY(testing::WaitForRunEnd(*window.Form));

    QVERIFY(window.Boxes.All.empty());
    QCOMPARE(LastWriteSeconds(a), kStamped);
    QCOMPARE(LastWriteSeconds(b), kStamped);
    QVERIFY(LastWriteSeconds(other) != kStamped);
    QVERIFY(window.Form->MemoErrors->isVisible());
    QVERIFY(!window.Form->PanelStatus->isVisible());
    QVERIFY(window.Form->acceptDrops());
    const QStringList lines = window.Form->MemoErrors->toPlainText().split('\n');
    QCOMPARE(lines.size(), 7);
    QVERIFY2(QRegularExpression("^\\d{4}年\\d\\d月\\d\\d日\\d\\d時\\d\\d分\\d\\d秒$")
                 .match(lines[0])
                 .hasMatch(),
             qPrintable(lines[0]));
    QCOMPARE(lines.mid(1), (QStringList{"エラーが発生したファイルがあります。", "[ファイル名]", bad,
                                        "[エラーの詳細]", kUndatedDetail, ""}));
  }

  // Without /i every failure shows one warning box, on the user-interface thread, in the order
  // of the files; with /i none. A command-line run of the test's own (no quitting here: the
  // event loop is not running).
  void oneWarningPerFailureWithoutIgnoreAndNoneWith() {
    for (const bool ignore : {false, true}) {
      QTemporaryDir scratch;
      QDir folder(scratch.path());
      const QString bad1 = WriteUndatedMessage(folder, "1.eml");
      const QString good = WriteMessage(folder, "2.eml", kSent);
      const QString bad2 = WriteMessage(folder, "3.eml", "no date at all");
      const QString missing = folder.filePath("gone.eml");
      QStringList arguments{bad1, good, bad2};
      if (ignore) arguments.prepend("/i");
      Window window(arguments);
      QVERIFY(testing::WaitUntil([&] { return window.Form->Form().FirstIdleDone(); }));
      QVERIFY(testing::WaitForRunEnd(*window.Form));

      QCOMPARE(window.Form->CheckBoxIgnoreError->isChecked(), ignore);
      QCOMPARE(LastWriteSeconds(good), kStamped);
      if (ignore) {
        QVERIFY(window.Boxes.All.empty());
      } else {
        const QStringList warnings = window.Boxes.Texts(RecordingBoxes::Kind::Warning);
        QCOMPARE(warnings.size(), 2);
        QCOMPARE(warnings[0], sevenLineBox(bad1, kUndatedDetail));
        QVERIFY2(warnings[1].startsWith(sevenLineBox(bad2, "").chopped(2)),
                 qPrintable(warnings[1]));
        for (const auto& shown : window.Boxes.All) QVERIFY(shown.OnUiThread);
        QCOMPARE(window.Boxes.Count(RecordingBoxes::Kind::Exception), 0);
      }
      QVERIFY(window.Form->MemoErrors->toPlainText().contains(bad2));
      Q_UNUSED(missing);
    }
  }

  // The real warning box: modal, of the warning kind, one OK button; the test closes it.
  void realWarningBoxesAreModalWithOneOkButton() {
    QTemporaryDir scratch;
    QDir folder(scratch.path());
    const QString bad = WriteUndatedMessage(folder, "bad.eml");
    StandardMessageBoxes boxes;
    FormMainWidget form(testing::ProgramEnvironment({}), boxes);
    boxes.SetParent(&form);
    form.show();
    QVERIFY(testing::WaitUntil([&] { return form.Form().FirstIdleDone(); }));

    QStringList seen;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      seen << box->text();
      QCOMPARE(box->icon(), QMessageBox::Warning);
      QCOMPARE(box->buttons().size(), 1);
      QCOMPARE(box->standardButtons(), QMessageBox::Ok);
      QCOMPARE(box->textFormat(), Qt::PlainText);
      box->button(QMessageBox::Ok)->click();
    });
    closer.start(20);
    std::unique_ptr<QMimeData> data(testing::UriList(testing::LocalUrls({bad, bad})));
    testing::DropOn(form, *data);
    QVERIFY(testing::WaitForRunEnd(form));
    const QString shown = "エラーが発生しました。\n\n[ファイル名]\n" + bad +
                          "\n\n[エラーの詳細]\n" + kUndatedDetail + "\n";
    QCOMPARE(seen, (QStringList{shown, shown}));
  }

  void searchFailureShowsTheUnexpectedErrorAndStampsNothing() {
    QTemporaryDir scratch;
    QDir folder(scratch.path());
    folder.mkpath("vanishing");
    const QString named = WriteMessage(folder, "named.eml", kSent);
    const QString vanishing = folder.filePath("vanishing");
    VanishingFolder files(quillmark::common::PathToBytes(vanishing.toStdU16String()));
    Window window({}, &files);
    window.Drop({named, vanishing});
    QVERIFY(testing::WaitForRunEnd(*window.Form));

    QCOMPARE(window.Boxes.Texts(RecordingBoxes::Kind::Exception),
             QStringList{"指定されたパスが見つかりません"});
    QCOMPARE(window.Boxes.Count(RecordingBoxes::Kind::Warning), 0);
    QVERIFY(LastWriteSeconds(named) != kStamped);
    QVERIFY(!window.Form->MemoErrors->isVisible());
    QVERIFY(!window.Form->PanelStatus->isVisible());
    QVERIFY(window.Form->acceptDrops());
  }

  // A run whose undo journal cannot be made changes nothing: the failure ends it in the
  // exception box, as a search that fails does.
  void journalThatCannotBeWrittenShowsTheExceptionAndStampsNothing() {
    QTemporaryDir scratch;
    QDir folder(scratch.path());
    const QString named = WriteMessage(folder, "named.eml", kSent);
    const QString blocked = WriteMessage(folder, "blocked", kSent);  // a file, not a folder
    const std::string journals = quillmark::common::PathToBytes(blocked.toStdU16String()) + "/q";
    const quillmark::platform::FixedClock clock({1714558830, 0});
    Window window({}, nullptr,
                  quillmark::batch::JournaledRunBatch({journals, "quillmark", &clock}));
    window.Drop({named});
    QVERIFY(testing::WaitForRunEnd(*window.Form));
    QCOMPARE(window.Boxes.Texts(RecordingBoxes::Kind::Exception),
             QStringList{"Cannot make the folder for undo journals \"" +
                         QString::fromStdString(journals) + "\": Not a directory"});
    QVERIFY(LastWriteSeconds(named) != kStamped);
    QVERIFY(window.Form->acceptDrops());
  }

  // Ticking the box while the first warning is open does not stop the other warnings of that
  // run; cancelling then stops the run at the next file, without a report.
  void checkBoxDuringARunAndCancelBetweenFiles() {
    QTemporaryDir scratch;
    QDir folder(scratch.path());
    QStringList bad;
    for (int i = 1; i <= 3; ++i) bad << WriteUndatedMessage(folder, QString("%1.eml").arg(i));

    Window window;
    window.Boxes.WhenShown = [&](const RecordingBoxes::Shown&) {
      if (window.Boxes.All.size() == 1) window.Form->CheckBoxIgnoreError->setChecked(true);
    };
    window.Drop(bad);
    QVERIFY(testing::WaitForRunEnd(*window.Form));
    QCOMPARE(window.Boxes.Count(RecordingBoxes::Kind::Warning), 3);
    QVERIFY(window.Form->MemoErrors->isVisible());

    // The next run takes the ticked box: no warnings. Then, unticked, a cancel at the first.
    window.Boxes.All.clear();
    window.Boxes.WhenShown = nullptr;
    window.Drop(bad);
    QVERIFY(testing::WaitForRunEnd(*window.Form));
    QCOMPARE(window.Boxes.All.size(), size_t{0});

    window.Form->CheckBoxIgnoreError->setChecked(false);
    window.Boxes.WhenShown = [&](const RecordingBoxes::Shown&) { window.Form->BtnCancel->click(); };
    window.Drop(bad);
    QVERIFY(testing::WaitForRunEnd(*window.Form));
    QCOMPARE(window.Boxes.Count(RecordingBoxes::Kind::Warning), 1);
    QVERIFY(!window.Form->MemoErrors->isVisible());
    QVERIFY(window.Form->MemoErrors->toPlainText().isEmpty());
  }

  // In English the window's run shows its warnings and report in English; the error log is the
  // same Japanese text, byte for byte apart from its time, as in Japanese.
  void englishRunShowsEnglishAndLogsJapanese() {
    QTemporaryDir scratch;
    QDir folder(scratch.path());
    const QString bad = WriteUndatedMessage(folder, "mail/bad.eml");
    QByteArray logs[2];
    for (const bool english : {false, true}) {
      const QString log = folder.filePath(english ? "en.log" : "ja.log");
      Window window({bad, "/errorlog:" + log}, nullptr, nullptr,
                    english ? testing::EnglishTexts() : testing::SourceTexts());
      // A run named on the command line quits at its end: waited for here, so that no quit is
      // left over for the next event loop.
      QVERIFY(runUntilQuit());
      QVERIFY(!window.Form->Form().ThreadDrop.Active());
      const QStringList warnings = window.Boxes.Texts(RecordingBoxes::Kind::Warning);
      QCOMPARE(warnings.size(), 1);
      const QStringList report = window.Form->MemoErrors->toPlainText().split('\n');
      QCOMPARE(report.size(), 7);
      if (english) {
        QCOMPARE(warnings[0], "An error occurred.\r\n\r\n[File name]\r\n" + bad +
                                  "\r\n\r\n[Error details]\r\n'' is not a date or time.\r\n");
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                     .match(report[0])
                     .hasMatch(),
                 qPrintable(report[0]));
        QCOMPARE(report.mid(1),
                 (QStringList{"Some files could not be processed.", "[File name]", bad,
                              "[Error details]", "'' is not a date or time.", ""}));
      } else {
        QCOMPARE(warnings[0], sevenLineBox(bad, kUndatedDetail));
        QCOMPARE(report[1], QString("エラーが発生したファイルがあります。"));
      }
      QFile written(log);
      QVERIFY(written.open(QIODevice::ReadOnly));
      // The time of the run, the log's first line, aside.
      logs[english] = written.readAll();
      logs[english] = logs[english].mid(logs[english].indexOf("\r\n"));
    }
    QVERIFY(logs[0].contains(bad.toUtf8()));
    QCOMPARE(logs[1], logs[0]);
  }

  void commandLineRunQuitsAtItsEndAndWritesTheLog() {
    QTemporaryDir scratch;
    QDir folder(scratch.path());
    const QString good = WriteMessage(folder, "mail/good.eml", kSent);
    const QString bad = WriteUndatedMessage(folder, "mail/bad.eml");
    const QString log = folder.filePath("errors.log");
    Window window({"/i", folder.filePath("mail"), "/errorlog:" + log});
    QVERIFY(runUntilQuit());
    QVERIFY(!window.Form->Form().ThreadDrop.Active());
    QCOMPARE(LastWriteSeconds(good), kStamped);
    QFile written(log);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    QVERIFY(content.contains(bad.toUtf8()));
    QVERIFY(content.endsWith("\r\n\r\n"));
    QVERIFY(!content.startsWith("\xEF\xBB\xBF"));
  }

  void commandLineRunQuitsWhenCancelled() {
    QTemporaryDir scratch;
    QDir folder(scratch.path());
    QStringList arguments;
    for (int i = 1; i <= 3; ++i) arguments << WriteUndatedMessage(folder, QString("%1.eml").arg(i));
    Window window(arguments);
    window.Boxes.WhenShown = [&](const RecordingBoxes::Shown&) { window.Form->BtnCancel->click(); };
    QVERIFY(runUntilQuit());
    QCOMPARE(window.Boxes.All.size(), size_t{1});
    QVERIFY(window.Form->MemoErrors->toPlainText().isEmpty());
  }

  // The log cannot be created: the report is in the window, the failure is shown as an
  // unexpected error, and the program still quits.
  void commandLineRunQuitsWhenItFails() {
    QTemporaryDir scratch;
    QDir folder(scratch.path());
    const QString bad = WriteUndatedMessage(folder, "bad.eml");
    const QString log = folder.filePath("no-such-folder/errors.log");
    Window window({bad, "/i", "/errorlog:" + log});
    QVERIFY(runUntilQuit());
    const QStringList errors = window.Boxes.Texts(RecordingBoxes::Kind::Exception);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith("ファイル \"" + log + "\" を作成できません。"),
             qPrintable(errors[0]));
    // The quit closed the window; the report area was left shown.
    QVERIFY(!window.Form->MemoErrors->isHidden());
    QVERIFY(window.Form->MemoErrors->toPlainText().contains(bad));
  }

  // The program itself: started with a folder it stamps it and ends with exit code 0.
  void programStampsItsArgumentsAndExits() {
    const QString program = qEnvironmentVariable("QUILLMARK_EXE");
    if (program.isEmpty()) QSKIP("QUILLMARK_EXE is not set");
    QTemporaryDir scratch;
    QDir folder(scratch.path());
    const QString good = WriteMessage(folder, "mail/名前.eml", kSent);
    QProcess process;
    process.start(program, {"/i", folder.filePath("mail")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(LastWriteSeconds(good), kStamped);
  }

  // The program's runs keep an undo journal in the state folder, like the console program's.
  void programKeepsAnUndoJournalOfItsRuns() {
    const QString program = qEnvironmentVariable("QUILLMARK_EXE");
    if (program.isEmpty()) QSKIP("QUILLMARK_EXE is not set");
    QTemporaryDir scratch;
    QDir folder(scratch.path());
    const QString good = WriteMessage(folder, "mail/a.eml", kSent);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_STATE_HOME", folder.filePath("state"));
    process.setProcessEnvironment(environment);
    process.start(program, {"/i", folder.filePath("mail")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(LastWriteSeconds(good), kStamped);
    const QStringList journals =
        QDir(folder.filePath("state/quillmark")).entryList({"run-*.journal"}, QDir::Files);
    QCOMPARE(journals.size(), 1);
    QFile journal(folder.filePath("state/quillmark/" + journals.first()));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(journal.readAll());
    QVERIFY2(text.startsWith("quillmark-journal 2\nrun 1\nprogram quillmark\n"), qPrintable(text));
    // The time it gets, the identity of the file changed, and its path.
    const QRegularExpression record(" 1300184430\\.000000000 [0-9a-f]+:[0-9a-f]+ " +
                                    QRegularExpression::escape(good) + "\n");
    QVERIFY2(text.contains(record), qPrintable(text));
  }

  // Every argument is a path, also one that Qt would take as its own option: "-style good.eml"
  // names two paths, and "-reverse" one more, here folders of those names.
  void programTakesQtOptionNamesAsPaths() {
    const QString program = qEnvironmentVariable("QUILLMARK_EXE");
    if (program.isEmpty()) QSKIP("QUILLMARK_EXE is not set");
    QTemporaryDir scratch;
    QDir folder(scratch.path());
    const QString good = WriteMessage(folder, "good.eml", kSent);
    const QString inStyle = WriteMessage(folder, "-style/a.eml", kSent);
    const QString inReverse = WriteMessage(folder, "-reverse/b.eml", kSent);
    QProcess process;
    process.setWorkingDirectory(scratch.path());
    process.start(program, {"/i", "-style", good, "-reverse"});
    const bool ended = process.waitForFinished(30000);
    if (!ended) process.kill();
    QVERIFY2(ended, "the program started no run and kept waiting");
    QCOMPARE(process.exitCode(), 0);
    for (const QString& path : {good, inStyle, inReverse})
      QCOMPARE(LastWriteSeconds(path), kStamped);
  }
};

QTEST_MAIN(FormRunTest)
#include "form_run_test.moc"
