// The rules under the timed-announcement and settings windows: the times of a batch and where a
// chosen sound file may come from, with the form the database keeps it in.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "station/windows/settings/announcement_times.h"
#include "station/windows/settings/sound_folder_path.h"
#include "tests/station/db/db_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Times(int Start, int Interval) {
  std::vector<std::string> t;
  for (int m : cv::BatchMinutes(Start, Interval)) t.push_back(cv::MinuteText(m));
  return t;
}

TEST(BatchMinutes, FromTheStartEveryIntervalUntilMidnight) {
  EXPECT_EQ(Times(22 * 60, 30), std::vector<std::string>({"22:00", "22:30", "23:00", "23:30"}));
  EXPECT_EQ(Times(22 * 60, 0), std::vector<std::string>({"22:00"}));
  EXPECT_EQ(Times(23 * 60 + 30, 720), std::vector<std::string>({"23:30"}));
  EXPECT_EQ(Times(23 * 60 + 59, 1), std::vector<std::string>({"23:59"}));
  EXPECT_EQ(Times(0, 1440), std::vector<std::string>({"00:00"}));
  const std::vector<std::string> every45 = Times(0, 45);
  ASSERT_EQ(every45.size(), 32u);
  EXPECT_EQ(every45.front(), "00:00");
  EXPECT_EQ(every45[1], "00:45");
  EXPECT_EQ(every45.back(), "23:15");
  const std::vector<std::string> every30 = Times(0, 30);
  ASSERT_EQ(every30.size(), 48u);
  EXPECT_EQ(every30.back(), "23:30");
  EXPECT_EQ(Times(0, 1).size(), 1440u);
  EXPECT_TRUE(Times(600, -1).empty());
  EXPECT_TRUE(Times(1440, 30).empty());
}

TEST(BatchMinutes, TimesAreTwoDigitHoursAndMinutes) {
  EXPECT_EQ(cv::MinuteText(0), "00:00");
  EXPECT_EQ(cv::MinuteText(8 * 60 + 5), "08:05");
  EXPECT_EQ(cv::MinuteText(23 * 60 + 59), "23:59");
}

class SoundFolderPathTest : public ::testing::Test {
 protected:
  std::string Dir() const { return Home.Path().string(); }
  std::string File(const fs::path& Relative) {
    const fs::path p = Home.Path() / Relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "RIFF";
    return p.string();
  }
  // The stored form, or "refused".
  std::string Stored(const char* Folder, const std::string& Chosen) {
    std::string s = "refused";
    cv::StoredSoundPath(Dir(), Folder, Chosen, s);
    return s;
  }

  cv::test::TTempProgramDir Home;
};

TEST_F(SoundFolderPathTest, FilesInsideTheFolderAreKeptRelativeWithTheirSubfolders) {
  File("其它播音/门铃.wav");
  EXPECT_EQ(Stored(cv::kPromptFolder, File("其它播音/门铃.wav")), "\\其它播音\\门铃.wav");
  EXPECT_EQ(Stored(cv::kPromptFolder, File("其它播音/男声/请网管到.wav")), "\\其它播音\\男声\\请网管到.wav");
  EXPECT_EQ(Stored(cv::kTimedFolder, File("定时播音/早上/开门营业.mp3")), "\\定时播音\\早上\\开门营业.mp3");
  // A path that wanders out and back in is the same file.
  File("其它播音/男声/x.wav");
  EXPECT_EQ(Stored(cv::kPromptFolder, Dir() + "/其它播音/男声/../门铃.wav"), "\\其它播音\\门铃.wav");
}

TEST_F(SoundFolderPathTest, FilesOutsideTheFolderAreRefused) {
  File("其它播音/门铃.wav");
  // A sibling whose name begins the same, the program folder itself, the other sound folder.
  EXPECT_EQ(Stored(cv::kPromptFolder, File("其它播音2/门铃.wav")), "refused");
  EXPECT_EQ(Stored(cv::kPromptFolder, File("其它播音.wav")), "refused");
  EXPECT_EQ(Stored(cv::kPromptFolder, File("定时播音/门铃.wav")), "refused");
  EXPECT_EQ(Stored(cv::kPromptFolder, Dir() + "/其它播音/../定时播音/门铃.wav"), "refused");
  EXPECT_EQ(Stored(cv::kPromptFolder, Dir() + "/其它播音"), "refused") << "the folder is not a file in it";
  // A link inside that leads out.
  const std::string outside = File("外面/secret.wav");
  fs::create_symlink(outside, Home.Path() / "其它播音/link.wav");
  EXPECT_EQ(Stored(cv::kPromptFolder, Dir() + "/其它播音/link.wav"), "refused");
  // Missing files and a missing folder.
  EXPECT_EQ(Stored(cv::kPromptFolder, Dir() + "/其它播音/不存在.wav"), "refused");
  EXPECT_EQ(Stored(cv::kTimedFolder, File("外面/x.wav")), "refused");
}

// A file inside whose names hold '\\' would be stored as another path ("\\其它播音\\AC\\DC.wav" is
// DC.wav of a folder AC), and a named pipe or a device has nothing to play: neither is stored,
// and the check says which it is.
TEST_F(SoundFolderPathTest, BackslashNamesAndNonRegularFilesInsideAreRefusedWithTheirReason) {
  using cv::TSoundFileCheck;
  const std::string pipe = Dir() + "/其它播音/pipe.wav";
  File("其它播音/门铃.wav");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink("/dev/null", Home.Path() / "其它播音/null.wav");
  struct TCase {
    std::string Chosen;
    const char* Folder;
    TSoundFileCheck Check;
  };
  const TCase cases[] = {
      {File("其它播音/AC\\DC.wav"), cv::kPromptFolder, TSoundFileCheck::Backslash},
      {File("定时播音/a\\b/开门.wav"), cv::kTimedFolder, TSoundFileCheck::Backslash},
      {pipe, cv::kPromptFolder, TSoundFileCheck::NotRegular},
      {Dir() + "/其它播音/null.wav", cv::kPromptFolder, TSoundFileCheck::Outside},  // the link leads out
      {File("其它播音/门铃.wav"), cv::kPromptFolder, TSoundFileCheck::Stored},
      {File("别处/AC\\DC.wav"), cv::kPromptFolder, TSoundFileCheck::Outside},
  };
  for (const TCase& c : cases) {
    std::string stored = "untouched";
    EXPECT_EQ(cv::CheckSoundFile(Dir(), c.Folder, c.Chosen, stored), c.Check) << c.Chosen;
    if (c.Check != TSoundFileCheck::Stored) {
      EXPECT_EQ(stored, "untouched") << c.Chosen;
    }
    EXPECT_EQ(Stored(c.Folder, c.Chosen) != "refused", c.Check == TSoundFileCheck::Stored) << c.Chosen;
  }
  EXPECT_EQ(cv::RefusedSoundFileText(TSoundFileCheck::Backslash, "/p/AC\\DC.wav"),
            "文件名中含有“\\”，这样的文件无法播放，请先将它改名：/p/AC\\DC.wav");
  EXPECT_EQ(cv::RefusedSoundFileText(TSoundFileCheck::NotRegular, "/p/pipe.wav"),
            "这不是一个普通的声音文件，无法播放：/p/pipe.wav");
}

TEST_F(SoundFolderPathTest, AProgramFolderReachedByALinkStillHoldsItsFiles) {
  const std::string file = File("其它播音/门铃.wav");
  const fs::path link = Home.Path().parent_path() / (Home.Path().filename().string() + "-link");
  fs::create_directory_symlink(Home.Path(), link);
  std::string s;
  EXPECT_TRUE(cv::StoredSoundPath(link.string(), cv::kPromptFolder, file, s));
  EXPECT_EQ(s, "\\其它播音\\门铃.wav");
  EXPECT_TRUE(cv::StoredSoundPath(Dir(), cv::kPromptFolder, (link / "其它播音/门铃.wav").string(), s));
  fs::remove(link);
}

}  // namespace
