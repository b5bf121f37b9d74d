#include "app/form_main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/dock_layout.h"
#include "app/dropped_names.h"
#include "app/message_boxes.h"
#include "app/worker_thread.h"
#include "common/exceptions.h"

namespace quillmark::app {
namespace {

// The window's design size and places, in pixels at 96 dots per inch.
constexpr int kClientWidth = 368;
constexpr int kClientHeight = 186;
constexpr int kPanel1Height = 110;
constexpr int kPanelStatusHeight = 45;
constexpr int kStatusTextHeight = 17;
constexpr int kCancelWidth = 87;

struct Place {
  int Left, Top, Width, Height;
};
constexpr Place kStaticText1{8, 16, 229, 17};
constexpr Place kStaticText2{8, 39, 313, 17};
constexpr Place kStaticText3{8, 62, 338, 17};
constexpr Place kCheckBoxIgnoreError{8, 85, 321, 17};

const char16_t* const kStatusSearching = u"対象ファイルを検索します。";
const char16_t* const kStatusCancelled = u"キャンセルされました。";

QString qs(const char16_t* text) { return QString::fromUtf16(text); }

ProgramArguments applicationArguments() {
  ProgramArguments arguments;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i)
    if (!all[i].isEmpty()) arguments.push_back(all[i].toStdU16String());
  return arguments;
}

FormMainEnvironment programEnvironment() {
  FormMainEnvironment environment;
  environment.Arguments = applicationArguments();
  return environment;
}

// A static text: its place is fixed; it is as wide as the design says, or as its text needs in
// this font, so that a text is never cut.
QLabel* makeStaticText(QWidget* parent, const char* name, const QString& text, Place place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const int textWidth = label->fontMetrics().horizontalAdvance(text) + 1;
  label->setGeometry(place.Left, place.Top, std::max(place.Width, textWidth), place.Height);
  return label;
}

// Keeps the intake flag set for one intake, on every way out.
class IntakeScope {
 public:
  explicit IntakeScope(bool& busy) : FBusy(busy) { FBusy = true; }
  ~IntakeScope() { FBusy = false; }
  IntakeScope(const IntakeScope&) = delete;
  IntakeScope& operator=(const IntakeScope&) = delete;

 private:
  bool& FBusy;
};

}  // namespace

// The run's front end: every call from the worker becomes a hand-over that the user-interface
// thread performs while the worker waits. Each value travels with its call; nothing of the
// window is read on the worker.
class TFormMain::FrontEnd final : public batch::RunFrontEnd {
 public:
  FrontEnd(TFormMain& form, TWorkerThread& worker) : FForm(form), FWorker(worker) {}

  void SetStatusText(const std::u16string& text) override {
    const QString shown = QString::fromStdU16String(text);
    FWorker.Synchronize([&] { FForm.setStatusText(shown); });
  }
  void SetProgressMax(int count) override {
    FWorker.Synchronize([&] { FForm.setProgressMax(count); });
  }
  void SetProgressPosition(int count) override {
    FWorker.Synchronize([&] { FForm.setProgressPosition(count); });
  }
  void ShowWarning(const std::u16string& text) override {
    FWorker.ShowWarning(QString::fromStdU16String(text));
  }
  void ShowReport(const std::vector<std::u16string>& lines) override {
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::u16string& line : lines) shown.append(QString::fromStdU16String(line));
    const QString text = shown.join(QLatin1Char('\n'));
    FWorker.Synchronize([&] { FForm.setReport(text); });
  }
  bool CancellationRequested() override { return FWorker.Terminated(); }

 private:
  TFormMain& FForm;
  TWorkerThread& FWorker;
};

TFormMain::TFormMain(QWidget* owner) : TFormMain(programEnvironment(), owner) {}

TFormMain::TFormMain(FormMainEnvironment environment, QWidget* owner)
    : QWidget(owner),
      FArguments(std::move(environment.Arguments)),
      FServices(environment.Services ? *environment.Services : platform::SystemServices()),
      FBoxes(environment.Boxes ? environment.Boxes : &StandardMessageBoxes()),
      FRun(std::move(environment.Run)) {
  setObjectName(QStringLiteral("FormMain"));
  createControls();
  setAcceptDrops(true);
  installIdleHandler();
}

TFormMain::~TFormMain() {
  // The finish step and the hand-overs touch the controls: the run ends while they exist.
  if (ThreadDrop->Running()) {
    ThreadDrop->Terminate();
    ThreadDrop->WaitFor();
  }
}

void TFormMain::createControls() {
  setWindowTitle(QStringLiteral("Quillmark"));
  setAccessibleName(QStringLiteral("Quillmark"));
  // The design's Tahoma has no Japanese; a Japanese Gothic face at the same 11 pixels.
  QFont face;
  face.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Sans Serif")});
  face.setPixelSize(11);
  setFont(face);
  resize(kClientWidth, kClientHeight);

  auto* layout = new DockLayout(this);

  PanelStatus = new QWidget(this);
  PanelStatus->setObjectName(QStringLiteral("PanelStatus"));
  PanelStatus->setAccessibleName(qs(u"処理の状況"));
  auto* statusLayout = new DockLayout(PanelStatus);

  StaticTextStatus = new QLabel(qs(u"処理中…"), PanelStatus);
  StaticTextStatus->setObjectName(QStringLiteral("StaticTextStatus"));
  StaticTextStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  statusLayout->addWidget(StaticTextStatus, Dock::Bottom, kStatusTextHeight);

  ProgressBar1 = new QProgressBar(PanelStatus);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setAccessibleName(qs(u"進行状況"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  // A plain bar, as designed. Without a text the bar also repaints only when its filled part
  // changes by a pixel, which keeps the per-file hand-over cheap.
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFormat(QString());
  // The bar works out its (unshown) text on every change of value; in the C locale that takes
  // no round through the system's locale.
  ProgressBar1->setLocale(QLocale::c());
  statusLayout->addWidget(ProgressBar1, Dock::Client);

  BtnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              qs(u"キャンセル"), PanelStatus);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnCancel->setAutoDefault(false);
  statusLayout->addWidget(BtnCancel, Dock::Right, kCancelWidth);
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });

  PanelStatus->hide();
  layout->addWidget(PanelStatus, Dock::Bottom, kPanelStatusHeight);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setAccessibleName(qs(u"使い方"));
  layout->addWidget(Panel1, Dock::Top, kPanel1Height);
  StaticText1 =
      makeStaticText(Panel1, "StaticText1",
                     qs(u"emlファイルまたはフォルダーをドロップしてください。"), kStaticText1);
  StaticText2 = makeStaticText(Panel1, "StaticText2",
                               qs(u"emlファイルの日時を、メールの送信日付と同じ日時に変更します。"),
                               kStaticText2);
  StaticText3 = makeStaticText(
      Panel1, "StaticText3",
      qs(u"プログラムの引数にemlファイルまたはフォルダーを指定することもできます。"), kStaticText3);
  CheckBoxIgnoreError = new QCheckBox(qs(u"エラーを無視して処理を続行する"), Panel1);
  CheckBoxIgnoreError->setObjectName(QStringLiteral("CheckBoxIgnoreError"));
  CheckBoxIgnoreError->setGeometry(kCheckBoxIgnoreError.Left, kCheckBoxIgnoreError.Top,
                                   kCheckBoxIgnoreError.Width, kCheckBoxIgnoreError.Height);
  CheckBoxIgnoreError->setToolTip(
      qs(u"チェックを外すとエラーが発生した時にダイアログを表示します。"
         u"チェックするとエラーを無視して処理を続行します。"));
  CheckBoxIgnoreError->setChecked(false);

  MemoErrors = new QPlainTextEdit(this);
  MemoErrors->setObjectName(QStringLiteral("MemoErrors"));
  MemoErrors->setAccessibleName(qs(u"エラーの報告"));
  MemoErrors->setReadOnly(true);
  MemoErrors->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A long path has no blanks to break at: it wraps at the edge too.
  MemoErrors->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  MemoErrors->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoErrors->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Drops on the report go to the window.
  MemoErrors->setAcceptDrops(false);
  MemoErrors->viewport()->setAcceptDrops(false);
  MemoErrors->hide();
  layout->addWidget(MemoErrors, Dock::Client);

  setTabOrder(BtnCancel, CheckBoxIgnoreError);
  setTabOrder(CheckBoxIgnoreError, MemoErrors);

  // The cancel button is the window's cancel button: Esc presses it while it can be seen.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] {
    if (BtnCancel->isVisible() && BtnCancel->isEnabled()) BtnCancel->click();
  });

  ThreadDrop = new TWorkerThread(this);
  ThreadDrop->setObjectName(QStringLiteral("ThreadDrop"));
  ThreadDrop->SetMessageBoxes(*FBoxes, this);
  ThreadDrop->OnBegin = [this](TWorkerThread& sender) { ThreadDropBegin(sender); };
  ThreadDrop->OnExecute = [this](TWorkerThread& sender, void* parameter) {
    ThreadDropExecute(sender, parameter);
  };
  ThreadDrop->OnFinish = [this](TWorkerThread& sender) { ThreadDropFinish(sender); };
  ThreadDrop->OnCancelExecute = [this](TWorkerThread& sender) { ThreadDropCancelExecute(sender); };

  // Opened centred on the screen.
  if (const QScreen* shownOn = screen())
    move(shownOn->availableGeometry().center() - rect().center());
}

void TFormMain::installIdleHandler() { FIdlePending = true; }

void TFormMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The idle moment after the window has been shown: a zero timer fires once the events
  // pending now (showing, painting) have been processed.
  if (FIdlePending && !FIdleArmed) {
    FIdleArmed = true;
    QTimer::singleShot(0, this, [this] {
      if (FIdlePending) FirstIdle();
    });
  }
}

void TFormMain::FirstIdle() {
  FIdlePending = false;
  IntakeScope intake(FIntakeBusy);

  CheckBoxIgnoreError->setChecked(FindSwitch(FArguments, u"i", u"/", true));

  FTargets.clear();
  for (const std::u16string& argument : FArguments) {
    if (argument == u"/i") continue;
    if (argument.starts_with(u"/errorlog")) continue;
    FTargets.push_back(argument);
  }
  if (FTargets.empty()) return;

  setStatusText(qs(kStatusSearching));
  QCoreApplication::processEvents();

  FindSwitchValue(FArguments, u"errorlog", FErrorLogPath, true, NextArgument | Appended);
  FQuitAtEnd = true;
  ThreadDrop->Start();
}

void TFormMain::HandleDropFiles(const DroppedNames& drop) {
  // A drop that was under way when the run (or another intake) began: not read at all.
  if (ThreadDrop->Active() || FIntakeBusy) return;
  IntakeScope intake(FIntakeBusy);

  setStatusText(qs(kStatusSearching));
  QCoreApplication::processEvents();

  try {
    const int count = drop.Count();
    setProgressMax(count);
    FTargets.clear();
    for (int i = 0; i < count; ++i) {
      setProgressPosition(i + 1);
      FTargets.push_back(drop.NameAt(i));
    }
  } catch (const std::exception& e) {
    const auto* own = dynamic_cast<const common::Exception*>(&e);
    const QString reason =
        own ? QString::fromStdU16String(own->Message()) : QString::fromUtf8(e.what());
    FBoxes->ShowWarning(this,
                        qs(u"ドロップされたファイルのファイル名の取得に失敗しました。\n") + reason);
    ThreadDropFinish(*ThreadDrop);
    return;
  }
  ThreadDrop->Start();
}

void TFormMain::BtnCancelClick() { ThreadDrop->Cancel(); }

void TFormMain::ThreadDropBegin(TWorkerThread&) {
  setAcceptDrops(false);
  // The maximum stays: after a drop it is the number of dropped names.
  ProgressBar1->setValue(0);
  PanelStatus->show();
  MemoErrors->hide();
  MemoErrors->clear();
  // The component cleared the run's cancellation flag when it started.
  FRunSettings = batch::RunSettings{};
  FRunSettings.IgnoreErrors = CheckBoxIgnoreError->isChecked();
  FRunSettings.ErrorLogPath = FErrorLogPath;
  QCoreApplication::processEvents();
}

void TFormMain::ThreadDropExecute(TWorkerThread& sender, void*) {
  FrontEnd frontEnd(*this, sender);
  FRun(FTargets, FRunSettings, frontEnd, FServices);
}

void TFormMain::ThreadDropFinish(TWorkerThread&) {
  // Posted: it takes effect once the event loop gets to it, after this step and after the
  // component has let the run go.
  if (FQuitAtEnd) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  PanelStatus->hide();
  setAcceptDrops(true);
  MemoErrors->setVisible(!MemoErrors->document()->isEmpty());
  if (FCloseAfterRun) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TFormMain::ThreadDropCancelExecute(TWorkerThread& sender) {
  sender.Terminate();
  setStatusText(qs(kStatusCancelled));
}

bool TFormMain::acceptsDropNow() const {
  return acceptDrops() && !ThreadDrop->Active() && !FIntakeBusy;
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptsDropNow() && DroppedNames::Offered(*event->mimeData())) event->acceptProposedAction();
}

void TFormMain::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptsDropNow() && DroppedNames::Offered(*event->mimeData())) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
  if (!acceptsDropNow() || !DroppedNames::Offered(*event->mimeData())) return;
  event->acceptProposedAction();
  // The names are taken now; the drop is handled once the drag-and-drop exchange with the
  // file manager is over, so that neither a box nor a long intake holds the file manager up.
  DroppedNames drop(*event->mimeData());
  QMetaObject::invokeMethod(
      this,
      [this, drop = std::move(drop)] {
        // The command line comes first, also for a drop that arrives before the first idle
        // moment.
        if (FIdlePending) FirstIdle();
        HandleDropFiles(drop);
      },
      Qt::QueuedConnection);
}

void TFormMain::closeEvent(QCloseEvent* event) {
  if (ThreadDrop->Active()) {
    // As a cancel request, without the cancel text; the run ends at its next check point and
    // its finish step runs before the window goes.
    ThreadDrop->Terminate();
    ThreadDrop->WaitFor();
    if (ThreadDrop->Active()) {
      // Still in its begin step, or inside a hand-over: close once the run has finished.
      FCloseAfterRun = true;
      event->ignore();
      return;
    }
  }
  QWidget::closeEvent(event);
}

void TFormMain::setStatusText(const QString& text) {
  StaticTextStatus->setText(text);
  StaticTextStatus->repaint();
}

void TFormMain::setProgressMax(int count) {
  ProgressBar1->setMaximum(count);
  ProgressBar1->repaint();
}

void TFormMain::setProgressPosition(int count) {
  // QProgressBar repaints at once by itself whenever the new value changes its drawing.
  ProgressBar1->setValue(count);
}

void TFormMain::setReport(const QString& text) { MemoErrors->setPlainText(text); }

}  // namespace quillmark::app
