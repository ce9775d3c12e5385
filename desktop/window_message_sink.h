#pragma once
// Posting a message to a window, as the core does through cv::IMessageSink:
// each post becomes a TWindowMessageEvent (its type is the message id, such
// as WM_REQUESTARRIVED 2024) queued to a QObject, normally a main window,
// which handles it in its event() on the user-interface thread.
//
// Thread contract: Post may be called from any thread and never blocks. The
// sink must outlive every thread that posts through it; the target may go
// first (posts then fail).

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <mutex>

#include "base/message_sink.h"

namespace cv {

class TWindowMessageEvent final : public QEvent {
 public:
  TWindowMessageEvent(std::uint32_t Msg, std::intptr_t WParam, std::intptr_t LParam)
      : QEvent(static_cast<QEvent::Type>(Msg)), Msg(Msg), WParam(WParam), LParam(LParam) {}

  const std::uint32_t Msg;
  const std::intptr_t WParam;
  const std::intptr_t LParam;
};

class TWindowMessageSink final : public IMessageSink {
 public:
  explicit TWindowMessageSink(QObject* Target) : Target_(Target) {}

  // Queues the event to the target. False when the target is gone or the
  // message id is outside Qt's range of user event types.
  bool Post(std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam) override;
  // Posts that arrive after this fail; for a window that is closing.
  void Detach();

 private:
  std::mutex Mutex_;
  QPointer<QObject> Target_;
};

}  // namespace cv
