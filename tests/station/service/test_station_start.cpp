// Start and stop of the station service: what they create, copy and free.
#include "tests/station/service/station_fixture.h"

namespace svctest {
namespace {

bool AllGlobalsFreed() {
  return StnServer == nullptr && StnDataModule == nullptr && ComputersById == nullptr &&
         ComputersByName == nullptr && RequestTexts == nullptr && SongQueue == nullptr && StnAudio == nullptr;
}

TStationStartOptions Quiet(const std::string& Dir) {
  TStationStartOptions o;
  o.ProgramDir = Dir;
  o.CreateAudio = false;
  o.WorkerCount = 2;
  return o;
}

TEST(StationStart, StopAfterAFailedOpenFreesOnlyTheDataModule) {
  cv::test::TTempProgramDir dir;
  CreateDataModule();
  EXPECT_FALSE(StnDataModule->Open((dir.Path() / "cvDB.db").string()));
  StopStationServer();
  EXPECT_TRUE(AllGlobalsFreed());
}

class StartTest : public cv::test::TDbFixture {};

TEST_F(StartTest, TheServerTakesTheSettingsOfT12) {
  Exec("UPDATE T12 SET F2='1' WHERE F0 IN (36, 37, 38); UPDATE T12 SET F2='0' WHERE F0 = 11");
  CreateDataModule();
  ASSERT_TRUE(StnDataModule->Open(DbPath().string()));
  StartStationServer(Quiet(ProgramDir().string()));
  ASSERT_NE(StnServer, nullptr);
  EXPECT_TRUE(StnServer->VoiceEnabled);
  EXPECT_EQ(StnServer->VoiceRepeat, 2);
  EXPECT_TRUE(StnServer->SpeakFullSeatName);
  EXPECT_EQ(StnServer->SongHours, "0" + std::string(23, '1'));
  EXPECT_EQ(StnServer->WavFiles[1], (ProgramDir() / "其它播音" / "请网管到.wav").string());
  EXPECT_EQ(StnServer->ComputersById, ComputersById);
  EXPECT_EQ(StnServer->SongQueue, SongQueue);
  for (const cv::TPackedMessage& m : StnServer->PackedLists) EXPECT_GT(m.TotalLen, 0u);
  StopStationServer();
  EXPECT_TRUE(AllGlobalsFreed());
}

TEST_F(StartTest, AMissingTableEndsTheStartAndStopFreesWhatExists) {
  Exec("DROP TABLE T3");
  CreateDataModule();
  ASSERT_TRUE(StnDataModule->Open(DbPath().string()));
  EXPECT_ANY_THROW(StartStationServer(Quiet(ProgramDir().string())));
  EXPECT_EQ(StnServer, nullptr);
  EXPECT_NE(SongQueue, nullptr);
  StopStationServer();
  EXPECT_TRUE(AllGlobalsFreed());
}

// Stop with a logged-in seat, a waiting request text and a queued song: all
// freed (the leak checker of the sanitizer build watches this).
TEST_F(StartTest, StopFreesSeatsWaitingTextsAndSongs) {
  cv::TFakeClock clock;
  cv::TClockOverride guard(clock);
  CreateDataModule();
  ASSERT_TRUE(StnDataModule->Open(DbPath().string()));
  StartStationServer(Quiet(ProgramDir().string()));
  TRecordingSink sink;
  int port = 0;
  for (int i = 0; i < 5 && port == 0; ++i) {
    int p = nettest::FreePort();
    if (StnServer->Start(&sink, 1, static_cast<uint16_t>(p))) port = p;
  }
  ASSERT_NE(port, 0);
  TSeatSocket seat(port);
  ASSERT_TRUE(seat.Send(cmdLogin, LoginText("A018")));
  ASSERT_TRUE(seat.Receive());
  {
    std::lock_guard lk(*RequestTexts);
    RequestTexts->Add("waiting");
  }
  {
    std::lock_guard lk(*SongQueue);
    SongQueue->Add(new TMusic{"s", "c", "", "", 0, "A018"});
  }
  TComputer* c = static_cast<TComputer*>(ComputersByName->Find("A018"));
  ASSERT_NE(c, nullptr);
  StopStationServer();
  EXPECT_TRUE(AllGlobalsFreed());
  EXPECT_TRUE(seat.PeerClosed());
}

}  // namespace
}  // namespace svctest
