// Which schedule items are due, driven by a fake clock, and the schedule
// thread's minute-by-minute checks. The thread's looks at the clock are
// counted, so a test knows that it has looked after a change of the time
// before it checks that nothing was queued.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "station/audio/announcement_schedule.h"
#include "base/clock.h"
#include "station/audio/schedule_thread.h"

namespace {

cv::TLocalTime At(int h, int m, int s = 0, int day = 14) { return {2026, 12, day, h, m, s, 0, 1}; }

// A clock moved by hand that counts how often the time of day is read, and lets a test wait
// for further reads.
class TCountingClock final : public cv::IClock {
 public:
  explicit TCountingClock(cv::TLocalTime Now) : Now_(Now) {}
  uint32_t GetTickCount() override { return 0; }
  cv::TLocalTime Now() override {
    std::lock_guard lock(Mutex_);
    ++Reads_;
    Read_.notify_all();
    return Now_;
  }
  // Returns the number of reads so far.
  long SetNow(cv::TLocalTime Now) {
    std::lock_guard lock(Mutex_);
    Now_ = Now;
    return Reads_;
  }
  long Reads() {
    std::lock_guard lock(Mutex_);
    return Reads_;
  }
  // Waits (at most 30 s) until the time has been read more than Reads times.
  bool WaitForReadsBeyond(long Reads) {
    std::unique_lock lock(Mutex_);
    return Read_.wait_for(lock, std::chrono::seconds(30), [&] { return Reads_ > Reads; });
  }

 private:
  std::mutex Mutex_;
  std::condition_variable Read_;
  cv::TLocalTime Now_;
  long Reads_ = 0;
};

// A schedule and a queue, each freeing what it holds.
class ScheduleTest : public ::testing::Test {
 protected:
  void AddItem(const std::string& time, const std::string& file, bool daily = true,
               bool sayTime = false) {
    std::unique_ptr<TPlayAudioFile> p = NewPlayAudioFile();
    p->Time = time;
    p->FileName = file;
    p->Daily = daily;
    p->SayTime = sayTime;
    p->Level = 100;
    std::lock_guard lock(Schedule);
    Schedule.Add(std::move(p));
  }
  // First file of every queued chain, in queue order.
  std::vector<std::string> Queued() {
    std::lock_guard lock(Queue);
    std::vector<std::string> r;
    for (int i = 0; i < Queue.Count(); ++i) r.push_back(Queue.Get(i)->FileName);
    return r;
  }
  int QueuedCount() {
    std::lock_guard lock(Queue);
    return Queue.Count();
  }

  TAudioSchedule Schedule;
  TAudioQueue Queue;
  TCountingClock Clock{At(8, 0, 40)};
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
  const TBasePlayAudio* head = Queue.Get(0);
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
  for (const TBasePlayAudio* p = Queue.Get(0); p; p = p->Next.get()) files.push_back(p->FileName);
  EXPECT_EQ(files, (std::vector<std::string>{"/s/提示.wav", "/s/现在时间.wav", "/s/8.wav",
                                             "/s/点.wav", "/s/整.wav", "/p/定时播音/a.wav"}));
}

// Waits until the thread has made one whole look at a time set when it had read the clock Reads
// times (and had no minute change pending): its first look at the new time reads it once, or
// twice when the minute changed (the schedule check reads it again); the next look's read
// proves that first look finished.
bool LookedAgain(TCountingClock& Clock, long Reads) { return Clock.WaitForReadsBeyond(Reads + 3); }

// Waits (at most 30 s, look by look) until the queue holds Want chains.
bool WaitForQueued(const std::function<int()>& Count, TCountingClock& Clock, int Want) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Count() < Want) {
    if (std::chrono::steady_clock::now() > end || !Clock.WaitForReadsBeyond(Clock.Reads())) return false;
  }
  return true;
}

TEST_F(ScheduleTest, ThreadChecksOncePerMinuteChange) {
  AddItem("2020-01-01 08:00", "a.wav");
  AddItem("2020-01-01 08:01", "b.wav");
  AddItem("2020-01-01 08:03", "c.wav");
  auto count = [&] { return QueuedCount(); };
  TPlayAudioEngine engine("/s/", &Schedule, &Queue, 2);
  // Started at 08:00:40: the 08:00 item plays right after the start.
  ASSERT_TRUE(WaitForQueued(count, Clock, 1));
  // The rest of the minute queues nothing more.
  ASSERT_TRUE(LookedAgain(Clock, Clock.SetNow(At(8, 0, 59))));
  EXPECT_EQ(QueuedCount(), 1);
  Clock.SetNow(At(8, 1, 0));
  ASSERT_TRUE(WaitForQueued(count, Clock, 2));
  // A clock set forward skips the items of the minutes jumped over (08:03).
  ASSERT_TRUE(LookedAgain(Clock, Clock.SetNow(At(8, 4, 0))));
  EXPECT_EQ(QueuedCount(), 2);
  // A clock set back examines its minutes again: 08:00 plays again.
  Clock.SetNow(At(8, 0, 10));
  ASSERT_TRUE(WaitForQueued(count, Clock, 3));
  EXPECT_EQ(Queued(), (std::vector<std::string>{"a.wav", "b.wav", "a.wav"}));
}

// Destroying the engine wakes the thread rather than waiting out its sleep: with a minute between
// two looks, an end that waited for the next look would take a minute.
TEST_F(ScheduleTest, ThreadEndsWhenDestroyedWithoutWaitingForItsNextLook) {
  const auto t0 = std::chrono::steady_clock::now();
  {
    TPlayAudioEngine engine("/s/", &Schedule, &Queue, 60000);
    ASSERT_TRUE(Clock.WaitForReadsBeyond(0)) << "the thread looked once";
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
}

}  // namespace
