// Posted window messages arrive as events of their own type on the target's
// thread, from any thread, and fail once the target is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

#include "desktop/window_message_sink.h"

namespace {

class TRecorder : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() >= QEvent::User) {
      auto* m = static_cast<cv::TWindowMessageEvent*>(e);
      Got.push_back({m->Msg, m->WParam, m->LParam});
      return true;
    }
    return QObject::event(e);
  }
  struct TMsg {
    std::uint32_t Msg;
    std::intptr_t W, L;
  };
  std::vector<TMsg> Got;
};

TEST(WindowMessageSink, PostsFromAnotherThreadArriveInOrder) {
  TRecorder target;
  cv::TWindowMessageSink sink(&target);
  std::thread t([&] {
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(sink.Post(2024, 1 + i % 3, 1000 + i));
  });
  t.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return target.Got.size() == 100; }, 30000));
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(target.Got[i].Msg, 2024u);
    EXPECT_EQ(target.Got[i].W, 1 + i % 3);
    EXPECT_EQ(target.Got[i].L, 1000 + i);
  }
}

TEST(WindowMessageSink, FailsWhenTheTargetIsGoneOrDetached) {
  auto target = std::make_unique<TRecorder>();
  cv::TWindowMessageSink sink(target.get());
  EXPECT_FALSE(sink.Post(5, 0, 0));  // not a user event type
  EXPECT_TRUE(sink.Post(2027, 0, 0));
  target.reset();
  EXPECT_FALSE(sink.Post(2027, 0, 0));

  TRecorder other;
  cv::TWindowMessageSink detached(&other);
  detached.Detach();
  EXPECT_FALSE(detached.Post(2024, 0, 0));
  // A message posted past the sink after the refused one: once it is in, the refused one would
  // have been delivered before it.
  QCoreApplication::postEvent(&other, new cv::TWindowMessageEvent(2025, 7, 7));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !other.Got.empty(); }, 30000));
  ASSERT_EQ(other.Got.size(), 1u);
  EXPECT_EQ(other.Got[0].Msg, 2025u);
}

}  // namespace
