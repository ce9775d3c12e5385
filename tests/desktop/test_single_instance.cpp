// One copy per session: a second start reaches the first and ends; a lock
// left by an ended process does not stop the next start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUuid>

#include "desktop/single_instance.h"

namespace {

QString FreshGuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

TEST(SingleInstance, SecondStartAsksTheFirstToComeForward) {
  const QString guid = FreshGuid();
  cv::TSingleInstance first(guid);
  ASSERT_TRUE(first.Claim());
  QSignalSpy spy(&first, &cv::TSingleInstance::ActivateRequested);

  cv::TSingleInstance second(guid);
  EXPECT_FALSE(second.Claim());
  EXPECT_TRUE(spy.wait(30000));
  EXPECT_EQ(spy.count(), 1);
}

TEST(SingleInstance, DifferentProgramsDoNotMeet) {
  cv::TSingleInstance station(FreshGuid());
  cv::TSingleInstance seat(FreshGuid());
  EXPECT_TRUE(station.Claim());
  EXPECT_TRUE(seat.Claim());
}

TEST(SingleInstance, AStartAfterACrashedFirstIsTheFirst) {
  const QString guid = FreshGuid();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The crashed first start: claims, then dies without any clean-up.
    cv::TSingleInstance crashed(guid);
    ::_exit(crashed.Claim() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  cv::TSingleInstance next(guid);
  EXPECT_TRUE(next.Claim());
}

TEST(SingleInstance, LivesInTheSessionRuntimeFolder) {
  EXPECT_EQ(cv::TSingleInstance::RuntimeFolder(), QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")));
}

}  // namespace
