// The command line: FindSwitch and FindSwitchValue on their own, and what FirstIdle makes of a
// whole command line (check box, targets, error log, quitting at the end).
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <mutex>

#include "app/command_line.h"
#include "app/form_main.h"
#include "app/test_support.h"
#include "app/worker_thread.h"

using namespace quillmark::app;

namespace {

QString text(const std::u16string& value) { return QString::fromStdU16String(value); }

QStringList texts(const std::deque<std::u16string>& values) {
  QStringList result;
  for (const std::u16string& value : values) result.append(text(value));
  return result;
}

// What the run body was handed, for runs whose targets the test wants to see.
struct RecordedRuns {
  std::mutex Lock;
  int Count = 0;
  QStringList Targets;
  bool IgnoreErrors = false;
  QString ErrorLogPath;

  RunBody Body() {
    return
        [this](std::deque<std::u16string>& targets, const quillmark::batch::RunSettings& settings,
               quillmark::batch::RunFrontEnd&, const quillmark::platform::Services&) {
          std::lock_guard<std::mutex> hold(Lock);
          ++Count;
          Targets = texts(targets);
          targets.clear();
          IgnoreErrors = settings.IgnoreErrors;
          ErrorLogPath = text(settings.ErrorLogPath);
        };
  }
};

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void findSwitch_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("switchChars");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("found");
    QTest::newRow("/i") << QStringList{"x", "/i"} << "i"
                        << "/" << true << true;
    QTest::newRow("/I ignoring case") << QStringList{"/I"} << "i"
                                      << "/" << true << true;
    QTest::newRow("/I minding case") << QStringList{"/I"} << "i"
                                     << "/" << false << false;
    QTest::newRow("-i is no slash switch") << QStringList{"-i"} << "i"
                                           << "/" << true << false;
    QTest::newRow("/ix") << QStringList{"/ix"} << "i"
                         << "/" << true << false;
    QTest::newRow("bare i") << QStringList{"i"} << "i"
                            << "/" << true << false;
    QTest::newRow("no switch chars: any first") << QStringList{"xi"} << "i"
                                                << "" << true << true;
    QTest::newRow("no switch chars: still skips one") << QStringList{"i"} << "i"
                                                      << "" << true << false;
    QTest::newRow("locale case beyond ASCII") << QStringList{"/Émoi"} << "émoi"
                                              << "/" << true << true;
    QTest::newRow("accents still differ") << QStringList{"/emoi"} << "émoi"
                                          << "/" << true << false;
    QTest::newRow("no arguments") << QStringList{} << "i"
                                  << "/" << true << false;
  }
  void findSwitch() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QFETCH(QString, switchChars);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, found);
    ProgramArguments list;
    for (const QString& argument : arguments) list.push_back(argument.toStdU16String());
    QCOMPARE(FindSwitch(list, name.toStdU16String(), switchChars.toStdU16String(), ignoreCase),
             found);
  }

  void findSwitchValue_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<uint>("forms");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    const uint both = NextArgument | Appended;
    QTest::newRow("next argument") << QStringList{"/errorlog", "a"} << true << both << true << "a";
    QTest::newRow("colon") << QStringList{"/errorlog:C:\\logs\\e.txt"} << true << both << true
                           << "C:\\logs\\e.txt";
    QTest::newRow("glued") << QStringList{"/errorlogC:\\x.txt"} << true << both << true
                           << "C:\\x.txt";
    QTest::newRow("equals sign stays")
        << QStringList{"/errorlog=x"} << true << both << true << "=x";
    QTest::newRow("one colon skipped")
        << QStringList{"/errorlog::a"} << true << both << true << ":a";
    QTest::newRow("colon alone") << QStringList{"/errorlog:", "a"} << true << both << true << "";
    QTest::newRow("dash") << QStringList{"-errorlog", "a"} << true << both << true << "a";
    QTest::newRow("upper case") << QStringList{"/ERRORLOG", "a"} << true << both << true << "a";
    QTest::newRow("upper case minding case")
        << QStringList{"/ERRORLOG", "a"} << false << both << false << "";
    QTest::newRow("only ASCII letters fold")
        << QStringList{"/ErrorLog", "a"} << true << both << true << "a";
    QTest::newRow("last argument") << QStringList{"x", "/errorlog"} << true << both << true << "";
    QTest::newRow("next is a slash switch")
        << QStringList{"/errorlog", "/i"} << true << both << true << "";
    QTest::newRow("next is an absolute path")
        << QStringList{"/errorlog", "/var/log/q.log"} << true << both << true << "";
    QTest::newRow("next is a dash switch")
        << QStringList{"/errorlog", "-x"} << true << both << true << "";
    QTest::newRow("first match ends the search")
        << QStringList{"/errorlog", "/i", "/errorlog:C:\\x.txt", "C:\\mail"} << true << both << true
        << "";
    QTest::newRow("shorter name does not match")
        << QStringList{"/errorlo", "a"} << true << both << false << "";
    QTest::newRow("no switch char") << QStringList{"errorlog", "a"} << true << both << false << "";
    QTest::newRow("blank kept") << QStringList{"/errorlog:C:\\My Logs\\e.txt"} << true << both
                                << true << "C:\\My Logs\\e.txt";
    QTest::newRow("appended only: next argument not taken")
        << QStringList{"/errorlog", "a"} << true << uint(Appended) << true << "";
    QTest::newRow("next only: appended form skipped, later switch found")
        << QStringList{"/errorlog:a", "/errorlog", "b"} << true << uint(NextArgument) << true
        << "b";
  }
  void findSwitchValue() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, ignoreCase);
    QFETCH(uint, forms);
    QFETCH(bool, found);
    QFETCH(QString, value);
    ProgramArguments list;
    for (const QString& argument : arguments) list.push_back(argument.toStdU16String());
    std::u16string got = u"stale";
    QCOMPARE(FindSwitchValue(list, u"errorlog", got, ignoreCase, forms), found);
    QCOMPARE(text(got), value);
  }

  void argumentsKeepTheirBytesAndSkipEmptyOnes() {
    const char* argv[] = {"quillmark", "caf\xe9.eml", "", "/i"};
    const ProgramArguments arguments = ArgumentsFromArgv(4, argv);
    QCOMPARE(arguments.size(), size_t{2});
    QCOMPARE(arguments[0], std::u16string(u"caf\xDCE9.eml"));
    QCOMPARE(arguments[1], std::u16string(u"/i"));
  }

  // FirstIdle over whole command lines: the argument table of the window's start-up.
  void firstIdle_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QStringList>("targets");  // empty: no run
    QTest::addColumn<QString>("errorLog");
    QTest::newRow("nothing") << QStringList{} << false << QStringList{} << "";
    QTest::newRow("/i alone: no run") << QStringList{"/i"} << true << QStringList{} << "";
    QTest::newRow("/I is also a target") << QStringList{"/I"} << true << QStringList{"/I"} << "";
    QTest::newRow("-i is a target") << QStringList{"-i"} << false << QStringList{"-i"} << "";
    QTest::newRow("log in the next argument, also a target")
        << QStringList{"/errorlog", "C:\\logs\\e.txt"} << false << QStringList{"C:\\logs\\e.txt"}
        << "C:\\logs\\e.txt";
    QTest::newRow("log appended with colon") << QStringList{"/errorlog:C:\\logs\\e.txt", "m"}
                                             << false << QStringList{"m"} << "C:\\logs\\e.txt";
    QTest::newRow("log glued") << QStringList{"/errorlogC:\\x.txt", "m"} << false
                               << QStringList{"m"} << "C:\\x.txt";
    QTest::newRow("log with equals sign")
        << QStringList{"/errorlog=x", "m"} << false << QStringList{"m"} << "=x";
    QTest::newRow("-errorlog and its value are targets")
        << QStringList{"-errorlog", "p"} << false << QStringList{"-errorlog", "p"} << "p";
    QTest::newRow("/ERRORLOG is a target, its value the log")
        << QStringList{"/ERRORLOG", "p"} << false << QStringList{"/ERRORLOG", "p"} << "p";
    QTest::newRow("switch last: no log")
        << QStringList{"m", "/errorlog"} << false << QStringList{"m"} << "";
    QTest::newRow("switch before /i: no log")
        << QStringList{"/errorlog", "/i", "m"} << true << QStringList{"m"} << "";
    QTest::newRow("two log switches: only the first counts")
        << QStringList{"/errorlog", "/i", "/errorlog:C:\\x.txt", "C:\\mail"} << true
        << QStringList{"C:\\mail"} << "";
    QTest::newRow("quoted blanks") << QStringList{"/errorlog:C:\\My Logs\\e.txt", "m"} << false
                                   << QStringList{"m"} << "C:\\My Logs\\e.txt";
    QTest::newRow("absolute path after the switch counts as a switch")
        << QStringList{"/errorlog", "/var/log/q.log", "m"} << false
        << QStringList{"/var/log/q.log", "m"} << "";
    QTest::newRow("absolute path appended") << QStringList{"/errorlog:/var/log/q.log", "m"} << false
                                            << QStringList{"m"} << "/var/log/q.log";
  }
  void firstIdle() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, checked);
    QFETCH(QStringList, targets);
    QFETCH(QString, errorLog);

    RecordedRuns runs;
    FormMainEnvironment environment;
    for (const QString& argument : arguments)
      environment.Arguments.push_back(argument.toStdU16String());
    environment.Run = runs.Body();
    TFormMain form(std::move(environment));
    QVERIFY(!form.FirstIdleDone());
    form.show();
    QVERIFY(testing::WaitUntil([&] { return form.FirstIdleDone(); }));
    QVERIFY(testing::WaitForRunEnd(form));

    QCOMPARE(form.CheckBoxIgnoreError->isChecked(), checked);
    const bool runs_expected = !targets.isEmpty();
    QCOMPARE(runs.Count, runs_expected ? 1 : 0);
    QCOMPARE(runs.Targets, targets);
    QCOMPARE(form.QuitAtEnd(), runs_expected);
    QCOMPARE(text(form.ErrorLogPath()), errorLog);
    if (runs_expected) {
      QCOMPARE(runs.IgnoreErrors, checked);
      QCOMPARE(runs.ErrorLogPath, errorLog);
      QCOMPARE(form.StaticTextStatus->text(), QString("対象ファイルを検索します。"));
    } else {
      QCOMPARE(form.StaticTextStatus->text(), QString("処理中…"));
    }
    // It ran once: later idle moments change nothing.
    form.CheckBoxIgnoreError->setChecked(!checked);
    QTest::qWait(20);
    QCOMPARE(form.CheckBoxIgnoreError->isChecked(), !checked);
    QCOMPARE(runs.Count, runs_expected ? 1 : 0);
  }
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
