// What the window program's Qt Test programs share: boxes that record instead of blocking,
// message files in a scratch folder, and a wait for the end of a run.
#pragma once

#include <QDir>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <vector>

#include "app/message_boxes.h"
#include "app/qt/form_main_widget.h"

namespace quillmark::app::testing {

// Records every box instead of showing it; a test may act when one is "shown" (as the user
// would before closing it), then the box counts as closed.
class RecordingBoxes : public MessageBoxes {
 public:
  enum class Kind { Warning, Exception };
  struct Shown {
    Kind Type;
    QString Text;
    bool OnUiThread;
  };

  void ShowWarning(const std::u16string& text) override;
  void ShowException(const std::u16string& message) override;

  std::vector<Shown> All;
  std::function<void(const Shown&)> WhenShown;

  int Count(Kind kind) const;
  QStringList Texts(Kind kind) const;

 private:
  void record(Kind kind, const QString& text);
};

// A message file with the given Date header (none when date is empty).
QString WriteMessage(const QDir& folder, const QString& name, const QString& date);
// A message file that cannot be stamped: it has no Date header.
QString WriteUndatedMessage(const QDir& folder, const QString& name);
// Seconds since the epoch of the file's last-write time.
qint64 LastWriteSeconds(const QString& path);

// text/uri-list data for the given local paths or URLs.
QMimeData* UriList(const QList<QUrl>& urls);
QList<QUrl> LocalUrls(const QStringList& paths);

// The window's texts as written (the source language of the catalogs).
const common::MessageCatalog& SourceTexts();
// The English catalog as the build made it.
const common::MessageCatalog& EnglishTexts();

// The window over the real run and the real system, with the given arguments, its texts as
// written or in the catalog's language.
FormMainEnvironment ProgramEnvironment(const QStringList& arguments,
                                       const common::MessageCatalog& texts = SourceTexts());

// Sends a drop of the data onto the window and lets the queued intake run.
void DropOn(FormMainWidget& form, const QMimeData& data);

// Runs a real event loop until the condition holds; false after the timeout. (QTest::qWaitFor
// sleeps between rounds of event processing, and every hand-over that falls into such a sleep
// would wait for it.)
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// Waits (processing events) until the window's run has ended; false after the timeout.
bool WaitForRunEnd(FormMainWidget& form, int timeoutMs = 20000);

}  // namespace quillmark::app::testing
