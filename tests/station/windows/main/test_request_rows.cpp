// The small text rules of the request lists.
#include <gtest/gtest.h>

#include "station/windows/main/request_rows.h"

namespace {

// The paths mix '\\' and '/' freely; a file right under a drive gives the drive, and a bare name
// or empty path gives an empty folder.
TEST(RequestRows, SongFolderIsTheLastFolderOfThePathWhicheverSeparator) {
  struct TCase {
    const char* File;
    const char* Folder;
  };
  const TCase cases[] = {
      {"D:\\歌曲\\流行\\a.mp3", "流行"},
      {"/music/流行/a.mp3", "流行"},
      {"D:\\歌曲/经典老歌\\a.mp3", "经典老歌"},
      {"D:\\a.mp3", "D:"},
      {"a.mp3", ""},
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(cv::SongFolderOf(c.File), c.Folder) << c.File;
}

// For "2026-12-14 09:30:15:042" the last twelve characters are "09:30:15:042", whose first five
// are "09:30"; strings shorter than five come back whole.
TEST(RequestRows, HourAndMinuteAreFiveCharactersOfTheLastTwelve) {
  EXPECT_EQ(cv::HourMinuteOf("2026-12-14 09:30:15:042"), "09:30");
  EXPECT_EQ(cv::HourMinuteOf("09:30:15:042"), "09:30");
  EXPECT_EQ(cv::HourMinuteOf("9:30"), "9:30");
  EXPECT_EQ(cv::HourMinuteOf(""), "");
}

// Only 0, 1 and 2 have a text; any other number, below or above, gives an empty string.
TEST(RequestRows, CallTypesHaveTheirTextsAndOthersNone) {
  EXPECT_EQ(cv::CallTypeText(0), "呼叫网管");
  EXPECT_EQ(cv::CallTypeText(1), "呼叫服务员");
  EXPECT_EQ(cv::CallTypeText(2), "呼叫技术员");
  EXPECT_EQ(cv::CallTypeText(3), "");
  EXPECT_EQ(cv::CallTypeText(-1), "");
}

}  // namespace
