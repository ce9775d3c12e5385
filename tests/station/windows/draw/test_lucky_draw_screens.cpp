// The lucky draw for a person to look at (build/screens/lucky_draw.png): an evening draw among
// the seats online, rolling, with winners of two awards listed.
#include "tests/station/windows/draw/lucky_draw_fixture.h"

#include <QFontDatabase>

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

  cvtest::SaveScreen(Window->grab().toImage(), QStringLiteral("lucky_draw"));
}

}  // namespace
}  // namespace drawtest
