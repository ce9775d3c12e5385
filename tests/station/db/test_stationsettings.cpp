// Station settings from T12 and the delivered database.

#include <filesystem>
#include <future>
#include <memory>

#include "tests/station/db/db_fixture.h"
#include "station/db/station_settings.h"

namespace {

using cv::test::TDbFixture;

// Fixture that opens the test database through its own TBaseDataModule and sets the global
// StnDataModule to it before any test loads settings.
class StationSettingsTest : public TDbFixture {
 protected:
  void SetUp() override {
    TDbFixture::SetUp();
    StnDataModule = Module.get();
    // Opening inside SetUp with ASSERT stops the test at once when the database at DbPath cannot
    // be opened.
    ASSERT_TRUE(StnDataModule->Open(DbPath().string()));
  }
  // Clears the global pointer before Module is destroyed and resets the global StationSettings, so
  // no test sees values loaded by an earlier one.
  void TearDown() override {
    StnDataModule = nullptr;
    StationSettings = TStationSettings{};
  }
  std::unique_ptr<TBaseDataModule> Module = std::make_unique<TBaseDataModule>();
  // Passes the folder with a trailing '/'; the prompt-path test shows other spellings of the
  // folder give the same paths.
  void Load() { LoadStationSettings(ProgramDir().string() + "/"); }
};

TEST_F(StationSettingsTest, DefaultsOfANewDatabase) {
  Load();
  EXPECT_EQ(SongHours, std::string(24, '1'));
  EXPECT_FALSE(VoiceEnabled);
  EXPECT_EQ(VoiceRepeat, 1);
  EXPECT_FALSE(SpeakFullSeatName);
  const std::string dir = ProgramDir().string();
  EXPECT_EQ(WavFiles[1], dir + "/其它播音/请网管到.wav");
  EXPECT_EQ(WavFiles[10], dir + "/其它播音/号机.wav");
  // Prompt i comes from row F0=i for i from 1 to 10, so slot 0 is never filled.
  EXPECT_EQ(WavFiles[0], "");
}

TEST_F(StationSettingsTest, MissingRowsKeepTheInitialValues) {
  Load();  // a previous load must not leak into the next one
  // Removes every prompt, hour and flag row except 36, which is then switched on.
  Exec("delete from T12 where F0 between 1 and 40 and F0 <> 36");
  Exec("update T12 set F2='1' where F0=36");
  Load();
  EXPECT_EQ(SongHours, std::string(24, '0'));  // every hour closed
  EXPECT_TRUE(VoiceEnabled);
  // A missing row 37 gives 0, whereas a present but empty row gives 1.
  EXPECT_EQ(VoiceRepeat, 0);  // so no voice prompt is queued
  EXPECT_FALSE(SpeakFullSeatName);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(WavFiles[i], "") << i;
}

TEST_F(StationSettingsTest, RepeatCountFromId37) {
  const struct {
    const char* value;
    int repeat;
  } cases[] = {{"", 1}, {"0", 1}, {"1", 2}, {"x", 1}, {" 2 ", 3}, {"2147483647", 2147483647}};
  for (const auto& c : cases) {
    Exec(std::string("update T12 set F2='") + c.value + "' where F0=37");
    Load();
    EXPECT_EQ(VoiceRepeat, c.repeat) << "'" << c.value << "'";
  }
}

TEST_F(StationSettingsTest, FlagsAreOnOnlyForExactlyOne) {
  const struct {
    const char* value;
    bool on;
  } cases[] = {{"1", true}, {"0", false}, {"", false}, {"11", false}, {" 1", false}, {"True", false}};
  for (const auto& c : cases) {
    Exec(std::string("update T12 set F2='") + c.value + "' where F0 in (36, 38)");
    Load();
    EXPECT_EQ(VoiceEnabled, c.on) << c.value;
    EXPECT_EQ(SpeakFullSeatName, c.on) << c.value;
  }
}

// Hour h is read from row F0=h+11. Row 11 is empty, so hour 0 stays '0'; row 12 holds "1x", so
// hour 1 is '1'; rows 19 to 33 give hours 8 to 22.
TEST_F(StationSettingsTest, HoursTakeTheFirstCharacterOfEachRow) {
  Exec("update T12 set F2='0'");
  Exec("update T12 set F2='1' where F0 between 19 and 33");  // hours 8 to 22
  Exec("update T12 set F2='' where F0=11");                  // empty keeps the '0'
  Exec("update T12 set F2='1x' where F0=12");                // only the first character counts
  Load();
  EXPECT_EQ(SongHours, "010000001111111111111110");
}

TEST_F(StationSettingsTest, PromptPathsJoinWithOneSeparator) {
  // Backslashes become '/', and the leading separator is not doubled after the folder.
  Exec("update T12 set F2='\\其它播音\\sub\\a.wav' where F0=7");
  Exec("update T12 set F2='' where F0=8");
  const std::string dir = ProgramDir().string();
  for (const std::string& given : {dir, dir + "/", dir + "\\"}) {
    LoadStationSettings(given);
    EXPECT_EQ(WavFiles[7], dir + "/其它播音/sub/a.wav") << given;
    // An empty prompt row yields the folder itself, with no separator added.
    EXPECT_EQ(WavFiles[8], dir) << given;
  }
  EXPECT_EQ(cv::ProgramFilePath("/opt/cv/", "x.wav"), "/opt/cv/x.wav");
}

TEST_F(StationSettingsTest, AMissingTableFailsWithTheLockFreeAndSettingsKept) {
  Load();
  Exec("drop table T12");
  // The failed load throws and leaves the settings from the first load in place.
  EXPECT_THROW(Load(), cv::EDatabaseError);
  EXPECT_EQ(SongHours, std::string(24, '1'));
  // The probe runs on another thread, so a lock still held after the throw makes try_lock fail
  // even if the module's lock is recursive.
  bool free = std::async(std::launch::async, [] {
                if (!StnDataModule->try_lock()) return false;
                StnDataModule->unlock();
                return true;
              }).get();
  EXPECT_TRUE(free);
}

// Checks the cvDB.db shipped in the program folder directly, without the fixture's database.
TEST(DeliveredDatabase, HasTheTablesAndTheFortyOneSettings) {
  const std::string path = std::string(CV_PROGRAM_DIR) + "/cvDB.db";
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  TBaseDataModule dm;
  ASSERT_TRUE(dm.Open(path));
  std::lock_guard<TBaseDataModule> guard(dm);
  ResetQuery(dm.Query);
  dm.Query.SetSQL(
      "select count(*) from sqlite_master where type='table' and name in "
      "('T1','T2','T3','T4','T5','T6','T7','T8','T9','T10','T11','T12','T13','T14')");
  dm.Query.Open();
  EXPECT_EQ(dm.Query.AsString(0), "14");
  ResetQuery(dm.Query);
  // A count, distinct count and max of 41 with a min of 1 means the ids run from 1 to 41 with no
  // gaps or duplicates.
  dm.Query.SetSQL("select count(*), min(F0), max(F0), count(distinct F0), max(F1) from T12");
  dm.Query.Open();
  EXPECT_EQ(dm.Query.AsString(0), "41");
  EXPECT_EQ(dm.Query.AsString(1), "1");
  EXPECT_EQ(dm.Query.AsString(2), "41");
  EXPECT_EQ(dm.Query.AsString(3), "41");
  EXPECT_EQ(dm.Query.AsString(4), "0");
  // Every prompt names a file of the sound folder.
  ResetQuery(dm.Query);
  // The pattern has no ESCAPE clause, so the backslashes match literally and '%' matches any file
  // name.
  dm.Query.SetSQL("select count(*) from T12 where F0 <= 10 and F2 like '\\其它播音\\%.wav'");
  dm.Query.Open();
  EXPECT_EQ(dm.Query.AsString(0), "10");
}

}  // namespace
