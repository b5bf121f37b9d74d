// The application object: its titles, and the standard exception box for whatever an event
// handler lets escape (the event loop goes on) or reaches the program entry.
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "app/application.h"
#include "app/test_support.h"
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
    int argc = 3;
    char program[] = "quillmark", platform[] = "-platform", offscreen[] = "offscreen";
    char* argv[] = {program, platform, offscreen, nullptr};
    QuillmarkApplication application(argc, argv);
    // The toolkit took its own options out.
    QCOMPARE(argc, 1);
    QCOMPARE(QGuiApplication::applicationDisplayName(), QString("Quillmark"));

    RecordingBoxes boxes;
    application.SetMessageBoxes(boxes);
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
