// The consumables report (the plan for the period, the flags and their count, intervals of 0
// and 14 days) and the two lucky-draw reports (detail, counts by prize and by member, no Esc).
#include "tests/station/windows/reports/report_fixture.h"

#include <QLabel>

#include "station/windows/reports/consumables_report.h"
#include "station/windows/reports/lucky_draw_detail_report.h"
#include "station/windows/reports/lucky_draw_report.h"

namespace rptest {
namespace {

// Takings around Monday 2026-12-14: name, unit, quantity, date, planned (F9), interval (F10).
const char* const kTakings =
    "INSERT INTO T11(F1, F2, F3, F4, F5, F6, F7, F9, F10) VALUES"
    " ('', '餐巾纸', '包', 10, '2026-12-14', '小王', '2026-12-14 10:00:00:000', 2, 1),"
    " ('', '餐巾纸', '包', 5, '2026-12-20', '小李', '2026-12-20 10:00:00:000', 2, 1),"
    " ('', '餐巾纸', '包', 9, '2026-12-21', '小李', '2026-12-21 10:00:00:000', 2, 1),"  // next week
    " ('', '垃圾袋', '卷', 3, '2026-12-15', '小王', '2026-12-15 10:00:00:000', 3, 7),"
    " ('', '洗手液', '瓶', 6, '2026-12-02', '小王', '2026-12-02 10:00:00:000', 5, 30),"
    " ('', '拖把', '把', 7, '2026-12-03', '小王', '2026-12-03 10:00:00:000', 3, 14),"
    " ('', '抹布', '块', 100, '2026-12-16', '小王', '2026-12-16 10:00:00:000', 4, 0),"
    " ('', '耳机', '副', 9, '2026-12-16', '小王', '2026-12-16 10:00:00:000', 1, 90),"
    " ('', '鼠标', '个', 2, '2026-11-20', '小王', '2026-11-20 10:00:00:000', 1, 30);";

TEST_F(TReportTest, ConsumablesAgainstTheirPlanForTheWholePeriod) {
  Exec(kTakings);
  auto w = Open<TfrmStatCollar>();
  EXPECT_EQ(w->windowTitle(), "易耗领用统计");
  EXPECT_EQ(Header(w->GrdGood),
            std::vector<std::string>({"品名", "单位", "规定领用间隔", "规定领用数量", "理论领用数量", "实际领用数量"}));
  // This week: daily and weekly items (and one without an interval), by name in the Chinese order.
  EXPECT_EQ(Shown(w->GrdGood), TRows({{"餐巾纸", "包", "每天", "2", "14", "15"},
                                      {"垃圾袋", "卷", "每周", "3", "3", "3"},
                                      {"抹布", "块", "", "4", "", "100"}}));
  auto flags = [&] {
    std::vector<std::string> f;
    for (int r = 1; r < w->GrdGood->RowCount(); ++r) f.push_back(w->GrdGood->Cells(TfrmStatCollar::FlagColumn, r).toStdString());
    return f;
  };
  EXPECT_EQ(flags(), std::vector<std::string>({"1", "", ""}));
  EXPECT_EQ(w->Label1->text(), "共有 1 项物品超出警戒线");
  // Flagged rows are painted red, on the selection bar as well (the grid keeps a row's colour
  // there).
  const auto& red = w->GrdGood->Style().RowTextColor;
  ASSERT_TRUE(red);
  EXPECT_EQ(red(1), QColor(255, 0, 0));
  EXPECT_FALSE(red(2).isValid());

  PickTab(*w, 2);  // 本月, 31 days: monthly items too, and an interval of 14 days, which has no name
  EXPECT_EQ(Shown(w->GrdGood), TRows({{"餐巾纸", "包", "每天", "2", "62", "24"},
                                      {"垃圾袋", "卷", "每周", "3", "13", "3"},
                                      {"抹布", "块", "", "4", "", "100"},
                                      {"拖把", "把", "", "3", "6", "7"},
                                      {"洗手液", "瓶", "每月", "5", "5", "6"}}));
  EXPECT_EQ(flags(), std::vector<std::string>({"", "", "", "1", "1"}));
  EXPECT_EQ(w->Label1->text(), "共有 2 项物品超出警戒线");

  PickTab(*w, 1);  // 上周: nothing taken
  EXPECT_TRUE(w->GrdGood->IsEmptyList());
  EXPECT_EQ(w->Label1->text(), "共有 0 项物品超出警戒线");
  PickTab(*w, 3);  // 上月, 30 days
  EXPECT_EQ(Shown(w->GrdGood), TRows({{"鼠标", "个", "每月", "1", "1", "2"}}));
  EXPECT_EQ(w->Label1->text(), "共有 1 项物品超出警戒线");
  EXPECT_TRUE(Boxes.empty());
  QTest::keyClick(w->GrdGood, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(TReportTest, ConsumablesWithAPlanThatDoesNotReadLeaveTheListAsItWas) {
  Exec(kTakings);
  auto w = Open<TfrmStatCollar>();
  ASSERT_EQ(w->GrdGood->DataRowCount(), 3);
  Exec("UPDATE T11 SET F9 = NULL WHERE F2 = '拖把';");
  PickTab(*w, 2);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "'' is not a valid integer value");
  EXPECT_EQ(w->GrdGood->DataRowCount(), 3);
  EXPECT_EQ(w->Label1->text(), "共有 1 项物品超出警戒线");
}

const char* const kWins =
    "INSERT INTO T14(F1, F2, F3, F4, F5) VALUES"
    " ('特等奖', '88001234', '会员卡号', '液晶显示器', '2026-12-14 20:00:00:000'),"
    " ('一等奖', 'A018', '在线机器', '<i>U盘</i>', '2026-12-14 20:05:00:000'),"
    " ('三等奖', '88009999', '会员卡号', '饮料一瓶', '2026-12-14 00:00:00:000'),"
    " ('一等奖', '88001234', '会员卡号', '机械键盘', '2026-12-10 19:00:00:000'),"
    " ('二等奖', '88005678', '会员卡号', '机械键盘', '2026-12-08 19:00:00:000'),"
    " ('特等奖', '88005678', '会员卡号', '液晶显示器', '2026-12-02 21:00:00:000'),"
    " ('三等奖', 'B102', '在线机器', '饮料一瓶', '2026-12-21 00:00:00:000'),"   // next week
    " ('一等奖', '88001234', '会员卡号', '机械键盘', '2026-11-30 23:59:59:999');";  // last month

TEST_F(TReportTest, LuckyDrawDetailListsEveryWinByDateAwardAndWinner) {
  Exec(kWins);
  auto w = Open<TfrmDetailLuckDraw>();
  EXPECT_EQ(w->windowTitle(), "抽奖明细");
  ASSERT_EQ(w->XWSkinTab1->ItemCount(), 6);
  EXPECT_EQ(Header(w->GrdGood), std::vector<std::string>({"日期", "奖项", "类型", "获奖人", "奖品", "时间"}));
  EXPECT_EQ(Shown(w->GrdGood),
            TRows({{"2026-12-14", "三等奖", "会员卡号", "88009999", "饮料一瓶", "2026-12-14 00:00:00:000"},
                   {"2026-12-14", "特等奖", "会员卡号", "88001234", "液晶显示器", "2026-12-14 20:00:00:000"},
                   {"2026-12-14", "一等奖", "在线机器", "A018", "<i>U盘</i>", "2026-12-14 20:05:00:000"}}));
  PickTab(*w, 3);  // 上周
  EXPECT_EQ(Shown(w->GrdGood),
            TRows({{"2026-12-08", "二等奖", "会员卡号", "88005678", "机械键盘", "2026-12-08 19:00:00:000"},
                   {"2026-12-10", "一等奖", "会员卡号", "88001234", "机械键盘", "2026-12-10 19:00:00:000"}}));
  PickTab(*w, 1);  // 昨日
  EXPECT_TRUE(w->GrdGood->IsEmptyList());
  EXPECT_EQ(w->GrdGood->RowCount(), 2);
  PickTab(*w, 5);  // 上月
  EXPECT_EQ(w->GrdGood->DataRowCount(), 1);
  // Esc does nothing here, wherever the focus is; the caption bar closes it.
  QTest::keyClick(w->GrdGood, Qt::Key_Escape);
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(TReportTest, LuckyDrawCountsByPrizeAndByMember) {
  Exec(kWins);
  auto w = Open<TfrmStatLuckDraw>();
  EXPECT_EQ(w->windowTitle(), "抽奖统计");
  EXPECT_EQ(w->RadioButton2->text(), "按奖品");
  EXPECT_EQ(w->RadioButton1->text(), "按获奖会员");
  EXPECT_EQ(Header(w->GrdGood), std::vector<std::string>({"奖品", "数量"}));
  PickTab(*w, 2);  // 本月: every draw, the one of the 21st included; equal counts by name
  EXPECT_EQ(Shown(w->GrdGood), TRows({{"机械键盘", "2"}, {"液晶显示器", "2"}, {"饮料一瓶", "2"}, {"<i>U盘</i>", "1"}}));
  PickOption(w->RadioButton1);
  EXPECT_EQ(Header(w->GrdGood), std::vector<std::string>({"会员卡号", "数量"}));
  EXPECT_EQ(w->XWSkinTab1->Index(), 2);
  // Only draws among member cards; a card that won twice shows 2.
  EXPECT_EQ(Shown(w->GrdGood), TRows({{"88001234", "2"}, {"88005678", "2"}, {"88009999", "1"}}));
  PickTab(*w, 0);  // 本周 with dates alone: the 14th's draws from midnight on, none of the 21st's
  EXPECT_EQ(Shown(w->GrdGood), TRows({{"88001234", "1"}, {"88009999", "1"}}));
  PickOption(w->RadioButton2);
  EXPECT_EQ(Header(w->GrdGood), std::vector<std::string>({"奖品", "数量"}));
  EXPECT_EQ(w->GrdGood->DataRowCount(), 3);
  PickTab(*w, 3);  // 上月
  EXPECT_EQ(Shown(w->GrdGood), TRows({{"机械键盘", "1"}}));
  QTest::keyClick(w->GrdGood, Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
}  // namespace rptest
