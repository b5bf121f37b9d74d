// The application object: every argument stays the program's, its titles and icon, and the
// standard exception box for whatever an event handler lets escape (the event loop goes on).
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "app/qt/application.h"
#include "app/qt/test_support.h"
#include "common/exceptions.h"

using quillmark::app::QuillmarkApplication;
using quillmark::app::testing::RecordingBoxes;

namespace {

// Throws from its event handler, as a faulty handler would.
class Thrower : public QObject {
 public:
  int Kind = 0;
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    if (Kind == 0) throw quillmark::common::Exception(u"ファイルが見つかりません");
    if (Kind == 1) throw std::runtime_error("standard");
    throw 7;
  }
};

}  // namespace

class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void titlesAndExceptionsFromEventHandlers() {
    // Qt's own options are paths like any other argument: none is taken out or acted on (the
    // platform comes from QT_QPA_PLATFORM).
    char program[] = "quillmark", style[] = "-style", mail[] = "good.eml", reverse[] = "-reverse",
         platform[] = "-platform", name[] = "minimal", empty[] = "";
    char* argv[] = {program, style, mail, reverse, empty, platform, name, nullptr};
    RecordingBoxes boxes;
    QuillmarkApplication application(7, argv, boxes, quillmark::app::testing::SourceTexts());
    QCOMPARE(application.Arguments(),
             (quillmark::app::ProgramArguments{u"-style", u"good.eml", u"-reverse", u"-platform",
                                               u"minimal"}));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QCOMPARE(QGuiApplication::platformName(), QString("offscreen"));
    QCOMPARE(QCoreApplication::arguments(), QStringList{"quillmark"});
    QCOMPARE(argv[1], style);

    QCOMPARE(QGuiApplication::applicationDisplayName(), QString("Quillmark"));
    QVERIFY(!QGuiApplication::windowIcon().pixmap(32).isNull());

    Thrower throwers[3];
    for (int kind : {0, 1, 2}) {
      throwers[kind].Kind = kind;
      QCoreApplication::postEvent(&throwers[kind], new QEvent(QEvent::User));
    }
    bool loopWentOn = false;
    QTimer::singleShot(0, [&] {
      loopWentOn = true;
      QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QVERIFY(loopWentOn);
    QCOMPARE(boxes.Texts(RecordingBoxes::Kind::Exception),
             (QStringList{"ファイルが見つかりません", "standard", ""}));
  }
};

QTEST_APPLESS_MAIN(ApplicationTest)
#include "application_test.moc"
