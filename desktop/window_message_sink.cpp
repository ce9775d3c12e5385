/*
 * Posts window messages as Qt events to a guarded target; the mutex orders Post against Detach, so
 * no post begins once Detach has returned.
 */
#include "desktop/window_message_sink.h"

#include <QCoreApplication>

namespace cv {

bool TWindowMessageSink::Post(std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam) {
  // Ids outside this range would collide with Qt's own event types.
  if (msg < static_cast<std::uint32_t>(QEvent::User) || msg > static_cast<std::uint32_t>(QEvent::MaxUser)) return false;
  std::lock_guard lock(Mutex_);
  QObject* target = Target_.data();
  if (target == nullptr) return false;
  QCoreApplication::postEvent(target, new TWindowMessageEvent(msg, wParam, lParam));
  return true;
}

void TWindowMessageSink::Detach() {
  std::lock_guard lock(Mutex_);
  Target_.clear();
}

}  // namespace cv
