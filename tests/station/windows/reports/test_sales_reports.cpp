// The three sales reports on a small known week: the detail with its total, the ranking by
// quantity and by amount, the distribution's pie by category and by promotion; and what every
// report shares: the tabs, the periods of the opening day, Esc, and a click on the current tab.
#include "tests/station/windows/reports/report_fixture.h"

#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSlice>

#include <future>

#include "station/windows/reports/sales_detail_report.h"
#include "station/windows/reports/sales_distribution_report.h"
#include "station/windows/reports/sales_ranking_report.h"

namespace rptest {
namespace {

// Sales around Monday 2026-12-14 (the test's today): F1 barcode .. F12 memo, F11 the sale time.
const char* const kSales =
    "INSERT INTO T2(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12) VALUES"
    // today, the first at midnight exactly
    " ('6920', '农夫山泉', '瓶', '2', 1, 2, '饮料类', 'B102', '买一送一', '2026-12-13 23:50:00:000', '2026-12-14 00:00:00:000', ''),"
    " ('', '魔兽点卡', '张', '120', 1, 120, '点卡类', 'A018', '', '2026-12-14 08:00:00:000', '2026-12-14 08:05:09:120', '应付120 实付150 找零30'),"
    " ('6932', '奥利奥', '盒', '5.5', 1, 5.5, '副食类', 'A018', '', '2026-12-14 09:00:00:000', '2026-12-14 09:10:00:000', ''),"
    // tomorrow at midnight: this week, not today
    " ('6911', '康师傅', '碗', '4', 2, 8, '快餐类', 'C003', '', '2026-12-14 23:59:00:000', '2026-12-15 00:00:00:000', ''),"
    // yesterday and the rest of last week, one at another price and one without a category
    " ('6901', '可口可乐', '瓶', '3', 2, 6, '饮料类', 'C003', '', '2026-12-13 23:00:00:000', '2026-12-13 23:59:59:999', ''),"
    " ('6901', '可口可乐', '瓶', '3', 1, 3, '饮料类', 'A018', '', '2026-12-06 23:59:00:000', '2026-12-07 00:00:00:000', ''),"
    " ('6901', '可口可乐', '瓶', '2.5', 4, 10, '饮料类', 'B102', '', '2026-12-10 15:00:00:000', '2026-12-10 15:01:00:000', ''),"
    " ('', '散装瓜子', '包', '1', 1, 1, '', 'B102', '', '2026-12-08 10:00:00:000', '2026-12-08 10:00:01:000', ''),"
    // last month
    " ('6901', '可口可乐', '瓶', '3', 5, 15, '饮料类', 'A001', '', '2026-11-20 12:00:00:000', '2026-11-20 12:00:05:000', '');";

TEST_F(TReportTest, SalesDetailListsThePeriodsSalesInTimeOrderWithTheirTotal) {
  Exec(kSales);
  auto w = Open<TfrmStatSale>();
  EXPECT_EQ(w->windowTitle(), "商品销售明细");
  EXPECT_EQ(w->size(), QSize(688, 429));
  ASSERT_EQ(w->XWSkinTab1->ItemCount(), 4);
  EXPECT_EQ(w->XWSkinTab1->GetTabCaption(3), "上周");
  EXPECT_EQ(Header(w->GrdGood),
            std::vector<std::string>({"时间", "购买机器", "品名", "单位", "价格", "数量", "金额", "备注"}));
  EXPECT_EQ(w->XWSkinTab1->Index(), 0);
  EXPECT_EQ(Shown(w->GrdGood),
            TRows({{"2026-12-14 00:00:00:000", "B102", "农夫山泉", "瓶", "2", "1", "2", ""},
                   {"2026-12-14 08:05:09:120", "A018", "魔兽点卡", "张", "120", "1", "120", "应付120 实付150 找零30"},
                   {"2026-12-14 09:10:00:000", "A018", "奥利奥", "盒", "5.5", "1", "5.5", ""}}));
  EXPECT_EQ(w->Label1->text(), "共计127.50");

  PickTab(*w, 1);
  EXPECT_EQ(Shown(w->GrdGood), TRows({{"2026-12-13 23:59:59:999", "C003", "可口可乐", "瓶", "3", "2", "6", ""}}));
  EXPECT_EQ(w->GrdGood->RowCount(), 2) << "four rows shrank to one";
  EXPECT_EQ(w->Label1->text(), "共计6.00");

  PickTab(*w, 2);
  EXPECT_EQ(w->GrdGood->DataRowCount(), 4);
  EXPECT_EQ(w->GrdGood->Cells(0, 4).toStdString(), "2026-12-15 00:00:00:000");
  EXPECT_EQ(w->Label1->text(), "共计135.50");

  PickTab(*w, 3);
  EXPECT_EQ(w->GrdGood->DataRowCount(), 4);
  EXPECT_EQ(w->GrdGood->Cells(0, 1).toStdString(), "2026-12-07 00:00:00:000");
  EXPECT_EQ(w->Label1->text(), "共计20.00");
  EXPECT_TRUE(Boxes.empty());
  // The label is right-justified: its text ends where the design's caption ended.
  EXPECT_LE(w->Label1->geometry().right(), w->XWSkinTab1->width());
  EXPECT_EQ(w->Label1->textFormat(), Qt::PlainText);
}

TEST_F(TReportTest, AnEmptyPeriodShowsTheHeaderAndOneBlankRow) {
  auto w = Open<TfrmStatSale>();
  EXPECT_EQ(w->GrdGood->RowCount(), 2);
  EXPECT_TRUE(w->GrdGood->IsEmptyList());
  EXPECT_EQ(w->Label1->text(), "共计0.00");
  auto r = Open<TfrmSaleOrder>();
  EXPECT_EQ(r->GrdGood->RowCount(), 2);
  EXPECT_TRUE(r->GrdGood->IsEmptyList());
}

// The strip fires only when another tab becomes current: a click on the current tab runs no
// query, so a sale paid meanwhile shows only once the operator picks the tab again.
TEST_F(TReportTest, AClickOnTheCurrentTabRunsNoQuery) {
  Exec(kSales);
  auto w = Open<TfrmStatSale>();
  ASSERT_EQ(w->GrdGood->DataRowCount(), 3);
  Exec("INSERT INTO T2(F2, F5, F6, F11) VALUES('雪碧', 1, 3, '2026-12-14 09:20:00:000');");
  PickTab(*w, 0);
  EXPECT_EQ(w->GrdGood->DataRowCount(), 3);
  EXPECT_EQ(w->Label1->text(), "共计127.50");
  PickTab(*w, 1);
  PickTab(*w, 0);
  EXPECT_EQ(w->GrdGood->DataRowCount(), 4);
  EXPECT_EQ(w->Label1->text(), "共计130.50");
}

// The periods are those of the day the window opened, also after midnight.
TEST_F(TReportTest, AWindowLeftOpenPastMidnightKeepsTheDayItOpened) {
  Exec(kSales);
  Clock->SetNow({2026, 12, 14, 23, 59, 0, 0, 1});
  auto w = Open<TfrmStatSale>();
  Clock->Advance(2 * 60 * 1000);
  PickTab(*w, 1);
  PickTab(*w, 0);
  EXPECT_EQ(w->GrdGood->DataRowCount(), 3);
  EXPECT_EQ(w->GrdGood->Cells(0, 1).toStdString(), "2026-12-14 00:00:00:000");
}

TEST_F(TReportTest, EscClosesTheSalesWindowsWhereverTheFocusIs) {
  auto detail = Open<TfrmStatSale>();
  detail->GrdGood->setFocus();
  QTest::keyClick(detail->GrdGood, Qt::Key_Escape);
  EXPECT_FALSE(detail->isVisible());
  EXPECT_EQ(detail->result(), QDialog::Rejected);
  auto ranking = Open<TfrmSaleOrder>();
  ranking->RadioButton1->setFocus();
  QTest::keyClick(ranking->RadioButton1, Qt::Key_Escape);
  EXPECT_FALSE(ranking->isVisible());
  auto pie = Open<TfrmuSaleDistribute>();
  QTest::keyClick(pie->chtItem, Qt::Key_Escape);
  EXPECT_FALSE(pie->isVisible());
}

TEST_F(TReportTest, RankingByQuantityAndByAmount) {
  Exec(kSales);
  auto w = Open<TfrmSaleOrder>();
  EXPECT_EQ(w->windowTitle(), "商品销售排行");
  ASSERT_EQ(w->XWSkinTab1->ItemCount(), 6);
  EXPECT_EQ(Header(w->GrdGood), std::vector<std::string>({"品名", "单位", "价格", "数量", "金额"}));
  EXPECT_TRUE(w->RadioButton2->isChecked());
  EXPECT_EQ(w->RadioButton2->text(), "按数量排序");
  EXPECT_EQ(w->RadioButton1->text(), "按金额排序");
  PickTab(*w, 4);  // 本月
  // Two prices of one goods are two rows; equal quantities come by name in the Chinese order.
  const TRows byQuantity = {{"可口可乐", "瓶", "2.5", "4", "10"}, {"可口可乐", "瓶", "3", "3", "9"},
                            {"康师傅", "碗", "4", "2", "8"},      {"奥利奥", "盒", "5.5", "1", "5.5"},
                            {"魔兽点卡", "张", "120", "1", "120"}, {"农夫山泉", "瓶", "2", "1", "2"},
                            {"散装瓜子", "包", "1", "1", "1"}};
  EXPECT_EQ(Shown(w->GrdGood), byQuantity);
  PickOption(w->RadioButton1);
  EXPECT_TRUE(w->RadioButton1->isChecked());
  EXPECT_EQ(w->XWSkinTab1->Index(), 4) << "the option keeps the tab";
  EXPECT_EQ(Shown(w->GrdGood), TRows({{"魔兽点卡", "张", "120", "1", "120"},
                                      {"可口可乐", "瓶", "2.5", "4", "10"},
                                      {"可口可乐", "瓶", "3", "3", "9"},
                                      {"康师傅", "碗", "4", "2", "8"},
                                      {"奥利奥", "盒", "5.5", "1", "5.5"},
                                      {"农夫山泉", "瓶", "2", "1", "2"},
                                      {"散装瓜子", "包", "1", "1", "1"}}));
  PickTab(*w, 5);  // 上月
  EXPECT_TRUE(w->RadioButton1->isChecked()) << "the tab keeps the option";
  EXPECT_EQ(Shown(w->GrdGood), TRows({{"可口可乐", "瓶", "3", "5", "15"}}));
  // A click on the option already chosen changes nothing; the other one re-queries.
  Exec("INSERT INTO T2(F2, F3, F4, F5, F6, F11) VALUES('雪碧', '瓶', '3', 9, 27, '2026-11-02 10:00:00:000');");
  PickOption(w->RadioButton1);
  EXPECT_EQ(w->GrdGood->DataRowCount(), 1);
  PickOption(w->RadioButton2);
  EXPECT_EQ(Shown(w->GrdGood), TRows({{"雪碧", "瓶", "3", "9", "27"}, {"可口可乐", "瓶", "3", "5", "15"}}));
}

TEST_F(TReportTest, DistributionPieByCategoryAndByPromotion) {
  Exec(kSales);
  auto w = Open<TfrmuSaleDistribute>();
  EXPECT_EQ(w->windowTitle(), "商品销售分布");
  ASSERT_EQ(w->XWSkinTab1->ItemCount(), 4);
  EXPECT_EQ(w->XWSkinTab1->GetTabCaption(0), "本周");
  EXPECT_EQ(w->RadioButton2->text(), "按商品类别");
  EXPECT_EQ(w->RadioButton1->text(), "按促销类别");
  // This week, smallest amount first; the biggest is pulled out.
    EXPECT_EQ(Pie(*w), (TPie{{"饮料类", 2}, {"副食类", 5.5}, {"快餐类", 8}, {"点卡类", 120}}));
  const QList<QPieSlice*> slices = w->FSeries->slices();
  ASSERT_EQ(slices.size(), 4);
  EXPECT_EQ(slices[0]->label(), "1.48 %");  // 2 of 135.5
  EXPECT_EQ(slices[3]->label(), "88.56 %");
  EXPECT_DOUBLE_EQ(slices[1]->value(), 5.5);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(slices[i]->isExploded()) << i;
  EXPECT_TRUE(slices[3]->isExploded());
  EXPECT_DOUBLE_EQ(slices[3]->explodeDistanceFactor(), 0.30);
  // The legend names the groups.
  const QList<QLegendMarker*> legend = w->chtItem->chart()->legend()->markers(w->FSeries);
  ASSERT_EQ(legend.size(), 4);
  EXPECT_EQ(legend[0]->label(), "饮料类");
  EXPECT_EQ(legend[3]->label(), "点卡类");

  PickOption(w->RadioButton1);
  EXPECT_EQ(Pie(*w), (TPie{{"买一送一", 2}, {"没有促销", 133.5}}));
  PickTab(*w, 1);  // last week: a sale without a category is a slice without a name
  EXPECT_TRUE(w->RadioButton1->isChecked());
  EXPECT_EQ(Pie(*w), (TPie{{"没有促销", 20}}));
  PickOption(w->RadioButton2);
  EXPECT_EQ(Pie(*w), (TPie{{"", 1}, {"饮料类", 19}}));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(TReportTest, DistributionOfAPeriodWithoutSalesIsAnEmptyPie) {
  auto w = Open<TfrmuSaleDistribute>();
  EXPECT_TRUE(w->Slices().empty());
  EXPECT_EQ(w->FSeries->count(), 0);
  EXPECT_TRUE(w->chtItem->chart()->legend()->markers(w->FSeries).isEmpty());
}

// Names come from the catalogue as typed: Qt Charts reads markup in its labels, so the window
// escapes them and the operator sees the text itself.
TEST_F(TReportTest, GroupNamesInTheLegendAreShownAsTyped) {
  Exec("INSERT INTO T2(F2, F5, F6, F7, F9, F11) VALUES('x', 1, 3, '<b>饮料</b>', '<i>&amp;</i>', '2026-12-14 09:00:00:000');");
  auto w = Open<TfrmuSaleDistribute>();
  const QList<QLegendMarker*> legend = w->chtItem->chart()->legend()->markers(w->FSeries);
  ASSERT_EQ(legend.size(), 1);
  EXPECT_EQ(legend[0]->label(), "&lt;b&gt;饮料&lt;/b&gt;");
  EXPECT_EQ(w->Slices()[0].Name, "<b>饮料</b>");
  PickOption(w->RadioButton1);
  EXPECT_EQ(w->chtItem->chart()->legend()->markers(w->FSeries)[0]->label(), "&lt;i&gt;&amp;amp;&lt;/i&gt;");
}

// A database error ends the refresh with the error shown; the window stays open and usable.
TEST_F(TReportTest, ADatabaseErrorIsShownAndTheWindowStaysOpen) {
  Exec(kSales);
  auto w = Open<TfrmStatSale>();
  ASSERT_EQ(w->GrdGood->DataRowCount(), 3);
  Exec("DROP TABLE T2;");
  PickTab(*w, 1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "no such table: T2") << "the error's own text, nothing added";
  EXPECT_EQ(w->GrdGood->DataRowCount(), 3) << "what was shown stays";
  EXPECT_EQ(w->Label1->text(), "共计127.50");
  EXPECT_TRUE(w->isVisible());
  // The data module's lock was let go: another thread (the service's) gets it.
  EXPECT_TRUE(std::async(std::launch::async, [this] {
                const bool free = Module->try_lock();
                if (free) Module->unlock();
                return free;
              }).get());
}

}  // namespace
}  // namespace rptest
