#include "app/qt/form_main_widget.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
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

#include "app/qt/dock_layout.h"
#include "app/qt/dropped_names.h"
#include "app/window_layout.h"
#include "app/window_texts.h"

namespace quillmark::app {
namespace {

using namespace layout;

QString qs(const char16_t* text) { return QString::fromUtf16(text); }

// A control with a fixed place: as wide as the design says, or as its text needs in this font,
// so that a text is never cut.
void place(QWidget* control, Place at, int textWidth) {
  control->setGeometry(at.Left, at.Top, std::max(at.Width, textWidth), at.Height);
}

QLabel* makeStaticText(QWidget* parent, const char* name, const QString& text, Place at) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  place(label, at, label->fontMetrics().horizontalAdvance(label->text()) + 1);
  return label;
}

}  // namespace

FormMainWidget::FormMainWidget(FormMainEnvironment environment, MessageBoxes& boxes, QWidget* owner)
    : QWidget(owner) {
  setObjectName(QStringLiteral("FormMain"));
  createControls(environment.Texts);
  FormView& view = *this;
  MessageQueue& queue = *this;
  FForm = std::make_unique<TFormMain>(view, queue, boxes, std::move(environment));
}

// The logic goes first: a run still active ends, and its finish step reaches the controls,
// while they exist.
FormMainWidget::~FormMainWidget() { FForm.reset(); }

void FormMainWidget::createControls(const common::MessageCatalog& catalog) {
  const auto caption = [&catalog](common::CatalogId id) {
    return QString::fromStdU16String(catalog.Translate(id.Text()));
  };
  setWindowTitle(qs(texts::kApplicationTitle));
  setWindowIcon(QIcon(QStringLiteral(":/quillmark/quillmark.png")));
  setAccessibleName(qs(texts::kApplicationTitle));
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
  PanelStatus->setAccessibleName(caption(texts::kAccessibleStatusPanel));
  auto* statusLayout = new DockLayout(PanelStatus);

  StaticTextStatus = new QLabel(caption(texts::kStatusInitial), PanelStatus);
  StaticTextStatus->setObjectName(QStringLiteral("StaticTextStatus"));
  StaticTextStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  statusLayout->addWidget(StaticTextStatus, Dock::Bottom, kStatusTextHeight);

  ProgressBar1 = new QProgressBar(PanelStatus);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setAccessibleName(caption(texts::kAccessibleProgress));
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
                              caption(texts::kCancel), PanelStatus);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnCancel->setAutoDefault(false);
  statusLayout->addWidget(BtnCancel, Dock::Right, kCancelWidth);
  connect(BtnCancel, &QPushButton::clicked, this, [this] { Form().BtnCancelClick(); });

  PanelStatus->hide();
  layout->addWidget(PanelStatus, Dock::Bottom, kPanelStatusHeight);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setAccessibleName(caption(texts::kAccessibleInstructions));
  layout->addWidget(Panel1, Dock::Top, kPanel1Height);
  StaticText1 = makeStaticText(Panel1, "StaticText1", caption(texts::kInstructionDrop), kStaticText1);
  StaticText2 = makeStaticText(Panel1, "StaticText2", caption(texts::kInstructionWhat), kStaticText2);
  StaticText3 = makeStaticText(Panel1, "StaticText3", caption(texts::kInstructionArguments), kStaticText3);
  CheckBoxIgnoreError = new QCheckBox(caption(texts::kIgnoreErrors), Panel1);
  CheckBoxIgnoreError->setObjectName(QStringLiteral("CheckBoxIgnoreError"));
  place(CheckBoxIgnoreError, kCheckBoxIgnoreError, CheckBoxIgnoreError->sizeHint().width());
  CheckBoxIgnoreError->setToolTip(caption(texts::kIgnoreErrorsTip));
  CheckBoxIgnoreError->setChecked(false);

  MemoErrors = new QPlainTextEdit(this);
  MemoErrors->setObjectName(QStringLiteral("MemoErrors"));
  MemoErrors->setAccessibleName(caption(texts::kAccessibleReport));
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
  connect(escape, &QShortcut::activated, this, [this] { Form().CancelKeyPressed(); });

  keepEveryControlVisible();
  // Opened centred on the screen.
  if (const QScreen* shownOn = screen())
    move(shownOn->availableGeometry().center() - rect().center());
}

// The window may be made smaller than designed only as far as every control stays whole: the
// instructions and the check box with as much room on their right as on their left, the
// panels at their heights and the report area at its design height.
void FormMainWidget::keepEveryControlVisible() {
  int right = 0;
  for (const QWidget* control : Panel1->findChildren<QWidget*>())
    right = std::max(right, control->geometry().right() + 1);
  const int width = std::max(right + kStaticText1.Left, 2 * kCancelWidth);
  setMinimumSize(width, kPanel1Height + kPanelStatusHeight + kMemoErrorsHeight);
}

void FormMainWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The idle moment after the window has been shown: a zero timer fires once the events
  // pending now (showing, painting) have been processed. FirstIdle runs once however often
  // it is called.
  if (!Form().FirstIdleDone()) QTimer::singleShot(0, this, [this] { Form().FirstIdle(); });
}

void FormMainWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (Form().DropsAccepted() && DroppedNames::Offered(*event->mimeData()))
    event->acceptProposedAction();
}

void FormMainWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (Form().DropsAccepted() && DroppedNames::Offered(*event->mimeData()))
    event->acceptProposedAction();
}

void FormMainWidget::dropEvent(QDropEvent* event) {
  if (!Form().DropsAccepted() || !DroppedNames::Offered(*event->mimeData())) return;
  event->acceptProposedAction();
  // The names are taken now; the drop is handled once the drag-and-drop exchange with the
  // file manager is over, so that neither a box nor a long intake holds the file manager up.
  QMetaObject::invokeMethod(
      this,
      [this, drop = DroppedNames(*event->mimeData())]() mutable { Form().HandleDropFiles(drop); },
      Qt::QueuedConnection);
}

void FormMainWidget::closeEvent(QCloseEvent* event) {
  if (!Form().FormCloseQuery()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void FormMainWidget::SetStatusText(const std::u16string& text) {
  StaticTextStatus->setText(QString::fromStdU16String(text));
  StaticTextStatus->repaint();
}

void FormMainWidget::SetProgressMax(int count) {
  ProgressBar1->setMaximum(count);
  ProgressBar1->repaint();
}

void FormMainWidget::SetProgressPosition(int count) {
  // QProgressBar repaints at once by itself whenever the new value changes its drawing.
  ProgressBar1->setValue(count);
}

void FormMainWidget::ShowStatusPanel(bool shown) { PanelStatus->setVisible(shown); }

void FormMainWidget::SetErrorLines(const std::vector<std::u16string>& lines) {
  QStringList shown;
  shown.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::u16string& line : lines) shown.append(QString::fromStdU16String(line));
  MemoErrors->setPlainText(shown.join(QLatin1Char('\n')));
}

void FormMainWidget::ShowErrors(bool shown) { MemoErrors->setVisible(shown); }

bool FormMainWidget::IgnoreErrorsChecked() const { return CheckBoxIgnoreError->isChecked(); }

void FormMainWidget::SetIgnoreErrorsChecked(bool checked) {
  CheckBoxIgnoreError->setChecked(checked);
}

void FormMainWidget::AcceptDrops(bool accept) { setAcceptDrops(accept); }

void FormMainWidget::ProcessPendingMessages() { QCoreApplication::processEvents(); }

void FormMainWidget::PostQuit() {
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void FormMainWidget::PostClose() {
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

namespace {
const QEvent::Type kPostedCall = static_cast<QEvent::Type>(QEvent::User + 1);
}  // namespace

void FormMainWidget::Post(std::function<void()> call) {
  // The event is made before the call is queued, so the lock orders its making before its use.
  auto* event = new QEvent(kPostedCall);
  {
    std::lock_guard<std::mutex> hold(FPostedLock);
    FPosted.push_back(std::move(call));
  }
  QCoreApplication::postEvent(this, event);
}

void FormMainWidget::customEvent(QEvent* event) {
  std::function<void()> call;
  {
    std::lock_guard<std::mutex> hold(FPostedLock);
    if (event->type() != kPostedCall || FPosted.empty()) return QWidget::customEvent(event);
    call = std::move(FPosted.front());
    FPosted.pop_front();
  }
  call();
}

}  // namespace quillmark::app
