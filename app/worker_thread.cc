#include "app/worker_thread.h"

#include <QThread>

#include "app/message_boxes.h"
#include "common/exceptions.h"

namespace quillmark::app {

TWorkerThread::TWorkerThread(QObject* owner)
    : QObject(owner),
      FUiThread(std::this_thread::get_id()),
      FChannel(new HandOverChannel(this)),
      FBoxes(&StandardMessageBoxes()) {
  connect(FChannel, &HandOverChannel::Woken, this, &TWorkerThread::onWoken);
}

TWorkerThread::~TWorkerThread() {
  if (FState == State::Running) {
    Terminate();
    WaitFor();
  }
}

void TWorkerThread::SetMessageBoxes(MessageBoxes& boxes, QWidget* parent) {
  FBoxes = &boxes;
  FBoxParent = parent;
}

bool TWorkerThread::Start(void* parameter) {
  if (FState != State::Idle) return false;
  FState = State::Beginning;
  FTerminated.store(false);
  FEnded.store(false);
  FFailed = false;
  FFailure.clear();
  FThread = QThread::create([this, parameter] { workerMain(parameter); });
  try {
    if (OnBegin) OnBegin(*this);
  } catch (...) {
    delete FThread;
    FThread = nullptr;
    FState = State::Idle;
    throw;
  }
  FState = State::Running;
  FThread->start();
  return true;
}

void TWorkerThread::workerMain(void* parameter) {
  try {
    if (OnExecute) OnExecute(*this, parameter);
  } catch (const common::Exception& e) {
    FFailed = true;
    FFailure = QString::fromStdU16String(e.Message());
  } catch (const std::exception& e) {
    FFailed = true;
    FFailure = QString::fromUtf8(e.what());
  } catch (...) {
    FFailed = true;
  }
  FEnded.store(true, std::memory_order_release);
  FChannel->Wake();
}

void TWorkerThread::Cancel() {
  if (FState == State::Idle) return;
  if (OnCancelExecute) {
    OnCancelExecute(*this);
  } else {
    Terminate();
  }
}

void TWorkerThread::ShowWarning(const QString& text) {
  Synchronize([&] { FBoxes->ShowWarning(FBoxParent, text); });
}

void TWorkerThread::onWoken() {
  if (FState == State::Running && FEnded.load(std::memory_order_acquire)) finishRun();
}

void TWorkerThread::WaitFor() {
  // Inside a hand-over the worker waits for us: it cannot end before we return.
  if (FState != State::Running || FChannel->Performing()) return;
  while (!FEnded.load(std::memory_order_acquire)) {
    if (!FChannel->PerformPending()) FChannel->WaitForPost(10);
  }
  finishRun();
}

void TWorkerThread::finishRun() {
  FState = State::Finishing;
  FThread->wait();
  delete FThread;
  FThread = nullptr;
  if (FFailed) FBoxes->ShowException(FBoxParent, FFailure);
  try {
    if (OnFinish) OnFinish(*this);
  } catch (...) {
    // The finish step must not take the window down; whatever it threw is dropped.
  }
  FState = State::Idle;
}

}  // namespace quillmark::app
