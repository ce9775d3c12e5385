// A stop signal ends the event loop through exit(), even with a modal
// window's own loop running, and marks the session as ending.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

#include "desktop/session_end.h"

namespace {

TEST(SessionEnd, SigtermEndsTheLoopPastAModalWindow) {
  bool called = false;
  cv::InstallSessionEndHandler([&] { called = true; });
  EXPECT_FALSE(cv::SessionEnding());

  // A modal window that refuses to close, as a lock screen does.
  class TStubborn : public QDialog {
   public:
    void reject() override {}
  } modal;
  bool modalEnded = false;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    modal.exec();
    modalEnded = true;
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(30000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(called);
  EXPECT_TRUE(modalEnded);
  EXPECT_TRUE(cv::SessionEnding());
}

}  // namespace
