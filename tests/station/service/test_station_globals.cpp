// The song queue routines of the station service's shared objects.

#include <gtest/gtest.h>

#include <memory>

#include "station/service/station_globals.h"

namespace {

class SongQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SongQueue = &Queue;
    for (const char* n : {"a", "b", "c"}) {
      auto m = std::make_unique<TMusic>();
      m->Name = n;
      SongQueue->Add(std::move(m));
    }
  }
  void TearDown() override {
    ClearSongQueue();
    SongQueue = nullptr;
  }
  std::string Names() {
    std::string s;
    for (int i = 0; i < SongQueue->Count(); ++i) s += SongQueue->Get(i)->Name;
    return s;
  }
  TSongQueue Queue;
};

TEST_F(SongQueueTest, DeleteOnlyInsideTheList) {
  DeleteSongQueueItem(3);
  DeleteSongQueueItem(-1);
  EXPECT_EQ(Names(), "abc");
  DeleteSongQueueItem(1);
  EXPECT_EQ(Names(), "ac");
  DeleteSongQueueItem(1);
  EXPECT_EQ(Names(), "a");
}

TEST_F(SongQueueTest, ClearFreesEverything) {
  ClearSongQueue();  // ASan reports a leak if an entry is not freed
  EXPECT_EQ(SongQueue->Count(), 0);
  ClearSongQueue();
  EXPECT_EQ(SongQueue->Count(), 0);
}

}  // namespace
