// Which schedule items are due, driven by a fake clock, and the schedule
// thread's minute-by-minute checks.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "station/audio/announcement_schedule.h"
#include "base/clock.h"
#include "station/audio/schedule_thread.h"

namespace {

cv::TLocalTime At(int h, int m, int s = 0, int day = 14) { return {2026, 12, day, h, m, s, 0, 1}; }

// A schedule and a queue, both freed with what they hold.
class ScheduleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::lock_guard a(Schedule);
    FreeChainList(Schedule);
    std::lock_guard b(Queue);
    FreeChainList(Queue);
  }
  void AddItem(const std::string& time, const std::string& file, bool daily = true,
               bool sayTime = false) {
    TPlayAudioFile* p = NewPlayAudioFile();
    p->Time = time;
    p->FileName = file;
    p->Daily = daily;
    p->SayTime = sayTime;
    p->Level = 100;
    std::lock_guard lock(Schedule);
    Schedule.Add(static_cast<TBasePlayAudio*>(p));
  }
  // First file of every queued chain, in queue order.
  std::vector<std::string> Queued() {
    std::lock_guard lock(Queue);
    std::vector<std::string> r;
    for (int i = 0; i < Queue.Count(); ++i) r.push_back(Queue.ItemAs<TBasePlayAudio>(i)->FileName);
    return r;
  }
  int QueuedCount() {
    std::lock_guard lock(Queue);
    return Queue.Count();
  }

  TSyncList Schedule, Queue;
  cv::TFakeClock Clock{0, At(8, 0, 40)};
  cv::TClockOverride Override{Clock};
};

TEST_F(ScheduleTest, DueItemsAreQueuedInScheduleOrderEachAsItsOwnChain) {
  AddItem("2020-01-01 08:00", "a.wav");           // daily: the date plays no part
  AddItem("2020-01-01 08:01", "b.wav");           // another minute
  AddItem("2026-12-14 08:00", "c.wav", false);    // this very day
  AddItem("2026-12-13 08:00", "d.wav", false);    // yesterday, not daily
  AddItem("2020-01-01 8:00", "e.wav");            // not two-digit: never matches
  AddItem("2020-01-01 08:00", "f.wav");
  CheckSchedule("/s/", Schedule, Queue);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"a.wav", "c.wav", "f.wav"}));
  std::lock_guard lock(Queue);
  auto* head = Queue.ItemAs<TBasePlayAudio>(0);
  EXPECT_EQ(head->Tail, head);
  EXPECT_EQ(head->Next, nullptr);
  EXPECT_EQ(head->Level, 100);
}

TEST_F(ScheduleTest, SayTimeItemSpeaksTheTimeFirst) {
  AddItem("2020-01-01 08:00", "/p/定时播音/a.wav", true, true);
  CheckSchedule("/s/", Schedule, Queue);
  std::lock_guard lock(Queue);
  ASSERT_EQ(Queue.Count(), 1);
  std::vector<std::string> files;
  for (auto* p = Queue.ItemAs<TBasePlayAudio>(0); p; p = p->Next) files.push_back(p->FileName);
  EXPECT_EQ(files, (std::vector<std::string>{"/s/提示.wav", "/s/现在时间.wav", "/s/8.wav",
                                             "/s/点.wav", "/s/整.wav", "/p/定时播音/a.wav"}));
}

bool WaitForCount(const std::function<int()>& count, int want) {
  for (int i = 0; i < 400 && count() < want; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return count() >= want;
}

TEST_F(ScheduleTest, ThreadChecksOncePerMinuteChange) {
  AddItem("2020-01-01 08:00", "a.wav");
  AddItem("2020-01-01 08:01", "b.wav");
  AddItem("2020-01-01 08:03", "c.wav");
  TPlayAudioEngine engine("/s/", &Schedule, &Queue, 2);
  // Started at 08:00:40: the 08:00 item plays right after the start.
  ASSERT_TRUE(WaitForCount([&] { return QueuedCount(); }, 1));
  // The rest of the minute queues nothing more.
  Clock.SetNow(At(8, 0, 59));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(QueuedCount(), 1);
  Clock.SetNow(At(8, 1, 0));
  ASSERT_TRUE(WaitForCount([&] { return QueuedCount(); }, 2));
  // A clock set forward skips the items of the minutes jumped over (08:03).
  Clock.SetNow(At(8, 4, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(QueuedCount(), 2);
  // A clock set back examines its minutes again: 08:00 plays again.
  Clock.SetNow(At(8, 0, 10));
  ASSERT_TRUE(WaitForCount([&] { return QueuedCount(); }, 3));
  EXPECT_EQ(Queued(), (std::vector<std::string>{"a.wav", "b.wav", "a.wav"}));
}

TEST_F(ScheduleTest, ThreadEndsPromptlyWhenDestroyed) {
  auto t0 = std::chrono::steady_clock::now();
  { TPlayAudioEngine engine("/s/", &Schedule, &Queue); }  // sleeps 1 s between looks
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900));
}

}  // namespace
