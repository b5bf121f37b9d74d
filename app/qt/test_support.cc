/*
 * Lets tests drive the real window without a user. A test writes message files with an old time
 * stamp, builds an environment around the real batch run, drops the files on the window and waits
 * for the run to end. It then checks the files' last-write times and the boxes recorded on the
 * way.
 */
#include "app/qt/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "batch/run_batch.h"
#include "common/message_catalog.h"

namespace quillmark::app::testing {

void RecordingBoxes::record(Kind kind, const QString& text) {
  All.push_back({kind, text, QThread::currentThread() == qApp->thread()});
  // The entry is stored first, so a callback that calls Count or Texts finds its own box included.
  // The reference it gets may dangle once another box is recorded, because the vector can move its
  // entries.
  if (WhenShown) WhenShown(All.back());
}

void RecordingBoxes::ShowWarning(const std::u16string& text) {
  record(Kind::Warning, QString::fromStdU16String(text));
}

void RecordingBoxes::ShowException(const std::u16string& message) {
  record(Kind::Exception, QString::fromStdU16String(message));
}

int RecordingBoxes::Count(Kind kind) const {
  int count = 0;
  for (const Shown& shown : All) count += shown.Type == kind;
  return count;
}

QStringList RecordingBoxes::Texts(Kind kind) const {
  QStringList texts;
  for (const Shown& shown : All)
    if (shown.Type == kind) texts.append(shown.Text);
  return texts;
}

QString WriteMessage(const QDir& folder, const QString& name, const QString& date) {
  QString path = folder.filePath(name);
  QFileInfo(path).dir().mkpath(".");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    qFatal("cannot write %s", qPrintable(path));
  QByteArray content = "From: a@example.com\r\nTo: b@example.com\r\n";
  if (!date.isEmpty()) content += "Date: " + date.toUtf8() + "\r\n";
  content += "Subject: test\r\n\r\nBody.\r\n";
  file.write(content);
  // Closed before the stamp is set, since buffered bytes written later would move the last-write
  // time to now. The stamp is 86400 * 365 = 31536000 seconds, the start of 1971, and the access
  // time stays as it is.
  file.close();
  // An old stamp, so that a test sees it change.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t{86400} * 365, 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
  return path;
}

QString WriteUndatedMessage(const QDir& folder, const QString& name) {
  return WriteMessage(folder, name, QString());
}

qint64 LastWriteSeconds(const QString& path) {
  struct stat status {};
  // A file that cannot be examined gives -1, which differs from the stamp WriteMessage leaves.
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return -1;
  return status.st_mtim.tv_sec;
}

QMimeData* UriList(const QList<QUrl>& urls) {
  // Created without a parent, so the caller owns it and must delete it; DropOn only borrows its
  // data.
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

QList<QUrl> LocalUrls(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
  return urls;
}

const common::MessageCatalog& SourceTexts() {
  static const common::MessageCatalog none;
  return none;
}

const common::MessageCatalog& EnglishTexts() {
  static const common::MessageCatalog english = [] {
    QFile file(QStringLiteral(QUILLMARK_LOCALE_BUILD_DIR "/en/LC_MESSAGES/quillmark.mo"));
    if (!file.open(QIODevice::ReadOnly)) qFatal("the English catalog is not built");
    const QByteArray bytes = file.readAll();
    return common::MessageCatalog::FromMo(std::string_view(bytes.constData(), bytes.size()));
  }();
  return english;
}

FormMainEnvironment ProgramEnvironment(const QStringList& arguments,
                                       const common::MessageCatalog& texts) {
  FormMainEnvironment environment{{}, platform::SystemServices(), batch::RunBatch, texts};
  for (const QString& argument : arguments)
    environment.Arguments.push_back(argument.toStdU16String());
  return environment;
}

void DropOn(FormMainWidget& form, const QMimeData& data) {
  const QPointF at(form.width() / 2.0, form.height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Qt hands a drop to the widget that accepted the drag enter before it, so the enter has to go
  // first.
  QApplication::sendEvent(&form, &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  // The intake is queued behind the drop.
  QCoreApplication::processEvents();
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  if (condition()) return true;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (condition()) loop.quit();
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  check.start(1);
  deadline.start(timeoutMs);
  loop.exec();
  // Asked once more after the loop, so a condition met just as the deadline fires still counts as
  // success. The condition runs many times, about every millisecond, and should therefore be cheap
  // and repeatable.
  return condition();
}

bool WaitForRunEnd(FormMainWidget& form, int timeoutMs) {
  // True at once when no run is active, so call it only after the run has started.
  return WaitUntil([&] { return !form.Form().ThreadDrop.Active(); }, timeoutMs);
}

}  // namespace quillmark::app::testing
