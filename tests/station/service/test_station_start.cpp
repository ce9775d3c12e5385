// Start and stop of the station service: what they create, copy and free.
#include "tests/station/service/station_fixture.h"

namespace svctest {
namespace {

// True only when all seven station globals are null again; the tests call it after
// StopStationServer to show that stop reset each pointer it owns.
bool AllGlobalsFreed() {
  return StnServer == nullptr && StnDataModule == nullptr && ComputersById == nullptr &&
         ComputersByName == nullptr && RequestTexts == nullptr && SongQueue == nullptr && StnAudio == nullptr;
}

// Start options for these tests: audio creation is off and two workers are used, while every other
// field keeps its default.
TStationStartOptions Quiet(const std::string& Dir) {
  TStationStartOptions o;
  o.ProgramDir = Dir;
  o.CreateAudio = false;
  o.WorkerCount = 2;
  return o;
}

// The server keeps copies of what it is made from, not references into the
// caller's options, and never more than a day of song hours.
TEST(StationServer, KeepsItsOwnCopyOfTheOptions) {
  TIntHashList byId;
  TStrHashList byName;
  TSyncStringList texts;
  TSongQueue songs;
  auto o = std::make_unique<TNBStnCommSvrOptions>();
  o->ComputersById = &byId;
  o->ComputersByName = &byName;
  o->RequestTexts = &texts;
  o->SongQueue = &songs;
  o->NoticesText = "\r\n[[Inf]]\r\niNum=1\r\n\r\n[Notices]\r\n0=通知\r\n";
  o->Settings.SongHours = std::string(24, '1') + "0101";
  o->Settings.WavFiles[9] = "/cafe/其它播音/请到.wav";
  o->Settings.VoiceEnabled = true;
  o->Settings.VoiceRepeat = 3;
  o->AdUrl = "http://ad.example/";
  o->ProgramDir = "/cafe";
  o->WorkerCount = 1;
  TNBStnCommSvrNetServer server(*o);
  // The options are destroyed before any check runs. A field the server held by reference would
  // now dangle, and under the sanitizer build the comparisons below would fail.
  o.reset();
  EXPECT_EQ(server.SongHours, std::string(24, '1'));
  EXPECT_EQ(server.WavFiles[9], "/cafe/其它播音/请到.wav");
  EXPECT_TRUE(server.VoiceEnabled);
  EXPECT_EQ(server.VoiceRepeat, 3);
  EXPECT_FALSE(server.SpeakFullSeatName);
  EXPECT_EQ(server.AdUrl, "http://ad.example/");
  EXPECT_EQ(server.ProgramDir, "/cafe");
  // The lists are still kept as the caller's pointers, so byId and songs must outlive the server.
  EXPECT_EQ(server.ComputersById, &byId);
  EXPECT_EQ(server.SongQueue, &songs);
  // After construction from these options, the first packed list has text and the second is still
  // empty.
  EXPECT_GT(server.PackedLists[0].TotalLen, 0u);
  EXPECT_EQ(server.PackedLists[1].TotalLen, 0u);
}

// The database path points into an empty temporary folder, so Open fails. Only the data module
// exists, and stop must still leave every global null.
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
  // Without T3 the start throws before StnServer is set. SongQueue has already been created by
  // then, so stop has to free a partial start.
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
  TRecordingSink sink;
  const int port = StartTestStation(ProgramDir().string(), DbPath().string(), nullptr, &sink);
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
    SongQueue->Add(std::make_unique<TMusic>(TMusic{"s", "c", "", "", 0, "A018"}));
  }
  // A018 must be registered before stop, so that stop has a live seat to free.
  TComputer* c = static_cast<TComputer*>(ComputersByName->Find("A018"));
  ASSERT_NE(c, nullptr);
  StopStationServer();
  EXPECT_TRUE(AllGlobalsFreed());
  // The seat sees its connection closed by the station.
  EXPECT_TRUE(seat.PeerClosed());
}

}  // namespace
}  // namespace svctest
