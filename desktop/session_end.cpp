/*
 * Routes stop signals and the desktop log-out into one end path on the user-interface thread: the
 * signal handler writes a byte to a pipe, whose read end wakes a socket notifier that drains it
 * and runs the shared end lambda.
 */
#include "desktop/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

namespace cv {

namespace {

// Atomic because SessionEnding may read it on any thread.
std::atomic<bool> Ending{false};
int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
  // Only async-signal-safe calls are made here; errno is restored so the interrupted code keeps
  // its own value.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(SignalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

bool SessionEnding() { return Ending.load(); }

void InstallSessionEndHandler(std::function<void()> OnEnding) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  auto end = [OnEnding] {
    Ending.store(true);
    if (OnEnding) OnEnding();
    QCoreApplication::exit(0);
  };
  // The pipe and the handlers are set up once per process; later calls reuse them.
  if (SignalPipe[0] < 0 && ::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  }
  if (SignalPipe[0] >= 0) {
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [end] {
      char buf[64];
      // Several signals may have left several bytes; reading them all stops repeated wake-ups for
      // one stop.
      while (::read(SignalPipe[0], buf, sizeof buf) > 0) {
      }
      end();
    });
  }
  if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
    // A log-out may not wait for a question the user cannot see any more.
    QObject::connect(gui, &QGuiApplication::commitDataRequest, app, [end](QSessionManager&) { end(); },
                     Qt::DirectConnection);
  }
}

}  // namespace cv
