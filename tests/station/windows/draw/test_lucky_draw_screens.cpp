// The lucky draw for a person to look at (build/screens/lucky_draw.png): an evening draw among
// the seats online, rolling, with winners of two awards listed; and what it must show: its own
// captions, every seat loaded, the winners as they were stored, a seat's name on the rolling
// display.
#include "tests/station/windows/draw/lucky_draw_fixture.h"

#include <QFontDatabase>

#include <algorithm>

#include "tests/station/windows/common/screen_shots.h"

namespace drawtest {
namespace {

TEST_F(TLuckyDrawTest, ScreenshotDuringARoll) {
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) << "no font for Chinese text";
  std::ofstream(ProgramDir() / "奖品.txt", std::ios::binary) << "网费50元\r\n可乐一瓶\r\n罗技G102游戏鼠标（有线，黑色）\r\n";
  const char* seats[][2] = {{"A001", "18:02"}, {"A002", "18:05"}, {"A018", "18:40"}, {"B102", "19:11"},
                            {"B103", "19:12"}, {"VIP-08", "19:30"}, {"包间-贵宾3号机", "19:48"}, {"C007", "20:01"}};
  for (const auto& s : seats) Online(s[0], s[1]);
  Open();
  LoadCandidates();
  SetAward("三等奖");
  TypeCount("2");
  Window->ComboBox3->setCurrentIndex(1);
  Start();
  Roll(Window->Roll().AutoStopTicks() * 2);  // two winners of the third prize
  SetAward("二等奖");
  TypeCount("3");
  Window->ComboBox3->setCurrentIndex(2);
  Start();
  Roll(Window->Roll().AutoStopTicks());
  Roll(17);
  ASSERT_TRUE(Window->Drawing());
  ASSERT_EQ(Window->GrdWinner->DataRowCount(), 3);
  Window->GrdCom->SetRow(3);

  cvtest::SaveScreen(*Window, QStringLiteral("lucky_draw"),
                     cvtest::StationCheck({"网吧抽奖", "加载在线机器", "共8台机器", "机器", "登录时间", "删除", "对象：", "在线机器",
                                           "会员卡号", "奖项：", "名额：", "奖品：", "方式：", "自动停止", "手动停止", "开始", "停止",
                                           "获奖列表：", "奖项", "获奖者", "类型", "奖品", "时间"}));
  EXPECT_EQ(Window->windowTitle(), "网吧抽奖");
  // Every seat online, as loaded.
  EXPECT_EQ(cvtest::ShownHeader(*Window->GrdCom), (std::vector<std::string>{"机器", "登录时间", "删除"}));
  std::vector<std::vector<std::string>> online;
  for (const auto& s : seats) online.push_back({s[0], s[1], "删除"});
  std::vector<std::vector<std::string>> shown = cvtest::GridRows(*Window->GrdCom);
  std::sort(shown.begin(), shown.end());
  std::sort(online.begin(), online.end());
  EXPECT_EQ(shown, online);
  EXPECT_EQ(Window->Label7->text(), "共8台机器");
  EXPECT_EQ(Window->GrdCom->Row(), 3);
  // The winners as stored, with the prize of each award.
  EXPECT_EQ(cvtest::ShownHeader(*Window->GrdWinner), (std::vector<std::string>{"奖项", "获奖者", "类型", "奖品", "时间"}));
  const std::vector<std::vector<std::string>> winners = cvtest::GridRows(*Window->GrdWinner);
  EXPECT_EQ(winners, Winners());
  ASSERT_EQ(winners.size(), 3u);
  const std::vector<std::string> awards{"三等奖", "三等奖", "二等奖"};
  const std::vector<std::string> prizes{"可乐一瓶", "可乐一瓶", "罗技G102游戏鼠标（有线，黑色）"};
  for (size_t i = 0; i < winners.size(); ++i) {
    EXPECT_EQ(winners[i][0], awards[i]);
    EXPECT_NE(std::find_if(std::begin(seats), std::end(seats), [&](const auto& s) { return winners[i][1] == s[0]; }),
              std::end(seats))
        << winners[i][1];
    EXPECT_EQ(winners[i][2], "在线机器");
    EXPECT_EQ(winners[i][3], prizes[i]);
  }
  // The roll shows one of the seats; the settings wait for the draw to end.
  const std::string rolling = Window->Panel1->text().toStdString();
  EXPECT_NE(std::find_if(std::begin(seats), std::end(seats), [&](const auto& s) { return rolling == s[0]; }),
            std::end(seats))
      << rolling;
  EXPECT_EQ(Window->ComboBox1->currentText(), "二等奖");
  EXPECT_EQ(Window->ComboBox3->currentText(), "罗技G102游戏鼠标（有线，黑色）");
  EXPECT_TRUE(SettingsDisabled());
}

}  // namespace
}  // namespace drawtest
