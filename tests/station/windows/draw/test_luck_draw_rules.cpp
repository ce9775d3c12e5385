// The lucky draw's rules without a window: card numbers of member-file lines, the spoken files
// of a winner, the automatic stop and the roll from "开始" to the last winner.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "station/windows/draw/luck_draw_rules.h"

namespace {

using Strings = std::vector<std::string>;

TEST(MemberFile, CardNumberIsTheFirstFieldOfTheDelimitedLine) {
  struct TCase {
    const char* Line;
    const char* Card;
  };
  const TCase cases[] = {
      {"1001\t张三", "1001"},                 // tab-separated, as the member files are
      {"1001 张三 13800000000", "1001"},      // a blank ends the field too
      {"  \t1002\t李四", "1002"},             // blanks and tabs before it are skipped
      {"1003", "1003"},                       // nothing after it
      {"\"10 04\"\t王五", "10 04"},           // a quoted field keeps its blanks
      {"\"10\"\"05\" x", "10\"05"},           // "" inside quotes is one quote
      {"\"1006", "1006"},                     // an open quote runs to the end of the line
      {"VIP-007,张三", "VIP-007,张三"},       // commas are no delimiter
      {"", ""},                               // an empty line has no field
      {" \t  ", ""},                          // nor has a line of blanks
      {"\"\"\t1008", ""},                     // an empty quoted field is no card
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(cv::MemberCardOf(c.Line), c.Card);
  }
}

TEST(MemberFile, LinesWithoutACardAreSkippedAndNotCounted) {
  EXPECT_EQ(cv::MemberCards({"1001\t张三", "", "   ", "1002 李四", "\t", "1003"}), Strings({"1001", "1002", "1003"}));
  EXPECT_TRUE(cv::MemberCards({"", " ", "\t\t"}).empty());
}

TEST(WinnerVoice, SeatNumberOrFullNameThenTheAward) {
  struct TCase {
    const char* Name;
    bool Full;
    Strings Files;
  };
  const TCase cases[] = {
      {"A018B123", false, {"0.wav", "1.wav", "8.wav", "一等奖.wav"}},
      {"A018B123", true, {"A.wav", "0.wav", "1.wav", "8.wav", "B.wav", "1.wav", "2.wav", "3.wav", "一等奖.wav"}},
      {"12", false, {"1.wav", "2.wav", "一等奖.wav"}},
      {"VIP", false, {"一等奖.wav"}},  // no digits: only the award is spoken
      // One file per character as the operator sees it (the code page made each of these one
      // byte, or two for a Chinese character); separators never leave the sound folder.
      {"网吧7号", true, {"网.wav", "吧.wav", "7.wav", "号.wav", "一等奖.wav"}},
      {"a/..\\1", true, {"a.wav", "..wav", "..wav", "1.wav", "一等奖.wav"}},
      // Bytes that are not UTF-8 (a stray continuation byte after a separator) never smuggle
      // a separator into a file name.
      {"1\xad/\xad", true, {"1\xad.wav", "一等奖.wav"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + (c.Full ? " full" : " number"));
    EXPECT_EQ(cv::WinnerVoiceFiles(c.Name, false, c.Full, "一等奖"), c.Files);
  }
}

TEST(WinnerVoice, CardChainStartsWithTheCongratulationAndSpeaksEveryCharacter) {
  for (bool full : {false, true})
    EXPECT_EQ(cv::WinnerVoiceFiles("A0705", true, full, "幸运奖"),
              Strings({"恭喜会员卡号为.wav", "A.wav", "0.wav", "7.wav", "0.wav", "5.wav", "幸运奖.wav"}));
}

TEST(AutoStop, TicksAreUniformFrom840To2519At25Ms) {
  // The generator's bounds reach the ends of the range.
  EXPECT_EQ(cv::AutoStopTicksFor([](int) { return 0; }, 25), 840);
  EXPECT_EQ(cv::AutoStopTicksFor([](int Range) { return Range - 1; }, 25), 2519);
  int asked = 0;
  cv::AutoStopTicksFor([&](int Range) { return asked = Range, 0; }, 25);
  EXPECT_EQ(asked, 2520 - 840);
  // A seeded generator stays inside and repeats itself.
  cv::TRandomFn a = cv::SeededRandom(7), b = cv::SeededRandom(7);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    const int t = cv::AutoStopTicksFor(a, 25);
    ASSERT_GE(t, 840);
    ASSERT_LE(t, 2519);
    EXPECT_EQ(t, cv::AutoStopTicksFor(b, 25));
    seen.insert(t);
  }
  EXPECT_GT(seen.size(), 150u) << "spread over the range";
}

TEST(Roll, AutomaticStopEveryNTicksUntilTheLastWinner) {
  cv::TLuckDrawRoll roll(cv::SeededRandom(1));
  roll.Start({"A01", "A02", "A03"}, 2, 3);
  ASSERT_TRUE(roll.Running());
  std::vector<int> winsAt;
  for (int t = 1; t <= 9 && roll.Running(); ++t) {
    const cv::TLuckDrawRoll::TTick tick = roll.Tick();
    EXPECT_NE(std::set<std::string>({"A01", "A02", "A03"}).count(tick.Name), 0u);
    if (tick.Wins) {
      winsAt.push_back(t);
      roll.CountWinner();
    }
  }
  EXPECT_EQ(winsAt, std::vector<int>({3, 6})) << "every further winner after the same number of ticks";
  EXPECT_FALSE(roll.Running());
  EXPECT_EQ(roll.DrawnCount(), 2);
}

TEST(Roll, ManualDrawNeverStopsByItselfAndAWinnerStaysACandidate) {
  cv::TLuckDrawRoll roll(cv::SeededRandom(2));
  roll.Start({"8888"}, 3, 0);
  for (int t = 0; t < 5000; ++t) ASSERT_FALSE(roll.Tick().Wins);
  EXPECT_EQ(roll.RollTicks(), 0);
  for (int w = 1; w <= 3; ++w) {
    EXPECT_EQ(roll.Pick(), "8888");
    EXPECT_EQ(roll.CountWinner(), w == 3);
  }
  EXPECT_FALSE(roll.Running());
  EXPECT_EQ(roll.Candidates(), Strings({"8888"}));
}

}  // namespace
