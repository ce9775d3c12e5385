// Loading the daily schedule from T8.

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "tests/station/db/db_fixture.h"
#include "station/audio/announcement_schedule.h"
#include "base/clock.h"
#include "station/db/data_module.h"

namespace {

class ScheduleLoadTest : public cv::test::TDbFixture {
 protected:
  void SetUp() override {
    TDbFixture::SetUp();
    ASSERT_TRUE(Db.Open(DbPath().string()));
  }
  TPlayAudioFile* Item(int i) { return Schedule.Get(i); }

  TBaseDataModule Db;
  TAudioSchedule Schedule;
  cv::TFakeClock Clock{0, {2026, 12, 14, 7, 59, 0, 0, 1}};
  cv::TClockOverride Override{Clock};
};

TEST_F(ScheduleLoadTest, EveryRowBecomesADailyItemInTableOrder) {
  Exec("INSERT INTO T8(F1, F2, F3, F4) VALUES ('08:00', '开门', '\\定时播音\\开门.wav', 0),"
       "('08:00', '早安', '\\定时播音\\早安.mp3', 1), ('21:30', '关门', '', 0)");
  // Backslashes in F3 become slashes under the folder passed here, so '\定时播音\开门.wav' gives dir +
  // "/定时播音/开门.wav"; F4 = 1 sets SayTime, and a row without F4 reads as 0.
  LoadScheduleFrom(Db, ProgramDir().string() + "/", Schedule);
  std::lock_guard lock(Schedule);
  ASSERT_EQ(Schedule.Count(), 3);
  const std::string dir = ProgramDir().string();
  EXPECT_EQ(Item(0)->Time, "2026-12-14 08:00");
  EXPECT_TRUE(Item(0)->Daily);
  EXPECT_EQ(Item(0)->Level, 100);
  EXPECT_EQ(Item(0)->Name, "开门");
  EXPECT_EQ(Item(0)->FileName, dir + "/定时播音/开门.wav");
  EXPECT_FALSE(Item(0)->SayTime);
  EXPECT_EQ(Item(1)->Name, "早安");
  EXPECT_TRUE(Item(1)->SayTime);
  // No file names the program folder itself, which the player skips.
  EXPECT_TRUE(std::filesystem::is_directory(Item(2)->FileName)) << Item(2)->FileName;

  // Two items at 08:00 give two chains at 08:00, in table order.
  TAudioQueue queue;
  // The clock moves to another day at 08:05 seconds; daily items match on hour and minute only, so
  // both 08:00 items are due even though their Time holds the load day.
  Clock.SetNow({2026, 12, 15, 8, 0, 5, 0, 2});
  CheckSchedule("/s/", Schedule, queue);
  std::lock_guard q(queue);
  ASSERT_EQ(queue.Count(), 2);
  EXPECT_EQ(queue.Get(0)->Name, "开门");
  EXPECT_EQ(queue.Get(1)->Name, "早安");
  // A SayTime item's chain opens with the prompt from the folder given to CheckSchedule, not with
  // its own file.
  EXPECT_EQ(queue.Get(1)->FileName, "/s/提示.wav");
}

TEST_F(ScheduleLoadTest, ReloadFreesTheOldItems) {
  Exec("INSERT INTO T8(F1, F2, F3) VALUES ('08:00', 'a', '\\定时播音\\a.wav')");
  LoadScheduleFrom(Db, ProgramDir().string(), Schedule);
  // The count after one load is the baseline: a second load of the same single row must replace
  // the old item, not add to it.
  const long live = TBasePlayAudio::LiveCount();
  LoadScheduleFrom(Db, ProgramDir().string(), Schedule);
  std::lock_guard lock(Schedule);
  EXPECT_EQ(Schedule.Count(), 1);
  EXPECT_EQ(TBasePlayAudio::LiveCount(), live);
}

TEST_F(ScheduleLoadTest, MissingTableFailsAndLeavesTheScheduleAndLocksAlone) {
  Exec("INSERT INTO T8(F1, F2, F3) VALUES ('08:00', 'a', '\\定时播音\\a.wav')");
  LoadScheduleFrom(Db, ProgramDir().string(), Schedule);
  Db.Connection.Close();
  Exec("DROP TABLE T8");
  ASSERT_TRUE(Db.Open(DbPath().string()));
  // The reload must throw before it touches the schedule, so the item from the first load is still
  // there.
  EXPECT_THROW(LoadScheduleFrom(Db, ProgramDir().string(), Schedule), cv::EDatabaseError);
  {
    std::lock_guard lock(Schedule);
    EXPECT_EQ(Schedule.Count(), 1);
  }
  // Both locks were released: another thread can take them.
  std::thread other([&] {
    std::lock_guard a(Db);
    std::lock_guard b(Schedule);
  });
  other.join();
}

}  // namespace
