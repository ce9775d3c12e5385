// The service-call pie by call type and by problem, and the meter chart: per-day averages
// between readings, a same-day pair, a reading that does not convert, the meter switch.
#include "tests/station/windows/reports/report_fixture.h"

#include <QLegend>
#include <QLegendMarker>
#include <QPieSlice>

#include "station/windows/reports/meter_report.h"
#include "station/windows/reports/service_call_report.h"

namespace rptest {
namespace {

TEST_F(TReportTest, ServiceCallsByTypeAndByProblem) {
  Exec(
      "INSERT INTO T5(F1, F2, F3, F4, F5) VALUES"
      " ('2026-12-14 00:00:00:000', 'A001', 0, '上不了网', 1),"
      " ('2026-12-14 09:00:00:000', 'A002', 0, '上不了网', 1),"
      " ('2026-12-16 20:00:00:000', 'A003', 0, '上不了网', 0),"
      " ('2026-12-14 09:10:00:000', 'B001', 2, '耳机没声音', 0),"
      " ('2026-12-15 10:00:00:000', 'B002', 7, '<b>加开水</b>', 0),"   // a type no seat sends
      " ('2026-12-15 11:00:00:000', 'B003', 7, '<b>加开水</b>', 0),"
      " ('2026-12-21 00:00:00:000', 'C001', 1, '要点餐', 0),"           // next week
      " ('2026-12-13 23:59:59:999', 'C002', 1, '要点餐', 1);");          // last week
  auto w = Open<TfrmStatService>();
  EXPECT_EQ(w->windowTitle(), "呼叫服务统计");
  EXPECT_EQ(w->RadioButton2->text(), "按呼叫类型");
  EXPECT_EQ(w->RadioButton1->text(), "按呼叫问题");
  // Fewest first; a call type outside 0 to 2 has no slice.
  EXPECT_EQ(Pie(*w), (TPie{{"呼叫技术员", 1}, {"呼叫网管", 3}}));
  ASSERT_EQ(w->FSeries->count(), 2);
  EXPECT_EQ(w->FSeries->slices()[0]->label(), "25 %");
  EXPECT_TRUE(w->FSeries->slices()[1]->isExploded());
  EXPECT_EQ(w->chtItem->chart()->legend()->markers(w->FSeries)[1]->label(), "呼叫网管");

  PickOption(w->RadioButton1);
  EXPECT_EQ(Pie(*w), (TPie{{"耳机没声音", 1}, {"<b>加开水</b>", 2}, {"上不了网", 3}}));
  EXPECT_EQ(w->chtItem->chart()->legend()->markers(w->FSeries)[1]->label(), "&lt;b&gt;加开水&lt;/b&gt;");
  EXPECT_TRUE(w->FSeries->slices()[2]->isExploded());
  PickTab(*w, 1);
  EXPECT_EQ(Pie(*w), (TPie{{"要点餐", 1}}));
  PickOption(w->RadioButton2);
  EXPECT_EQ(Pie(*w), (TPie{{"呼叫服务员", 1}}));
  PickTab(*w, 3);  // November: no calls
  EXPECT_EQ(w->FSeries->count(), 0);
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
}

struct TPoint {
  std::string Label;
  double Value;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};
inline void PrintTo(const TPoint& P, std::ostream* Os) { *Os << P.Label << "=" << P.Value; }

// The chart's points in order, each with its category's label.
std::vector<TPoint> Points(const TfrmStatWater& W) {
  std::vector<TPoint> p;
  const QList<QPointF> points = W.FSeries->points();
  const QStringList labels = W.DateAxis->categories();
  for (const QPointF& q : points) {
    EXPECT_EQ(q.x(), double(p.size())) << "points stand one after another";
    p.push_back({labels.value(int(q.x())).toStdString(), q.y()});
  }
  EXPECT_EQ(labels.size(), points.size());
  return p;
}

const char* const kReadings =
    "INSERT INTO T13(F1, F2, F3, F5) VALUES"
    " ('2026-11-30', '900', '2026-11-30 09:00:00:000', 0),"   // before this month
    " ('2026-12-01', '1000', '2026-12-01 09:00:00:000', 0),"
    " ('2026-12-02', '1030', '2026-12-02 09:00:00:000', 0),"
    " ('2026-12-05', '1090', '2026-12-05 09:00:00:000', 0),"
    " ('2026-12-05', '1095', '2026-12-05 18:00:00:000', 0),"  // a second reading of the same day
    " ('2026-12-07', '1130', '2026-12-07 09:00:00:000', 0),"
    " ('2026-12-14', '1500', '2026-12-14 09:00:00:000', 0),"  // this week's only reading
    " ('2026-12-01', '50', '2026-12-01 09:00:00:000', 1),"
    " ('2026-12-03', '56', '2026-12-03 09:00:00:000', 1),"
    " ('2026-12-13', '80', '2026-12-13 09:00:00:000', 1),"
    " ('2026-11-01', '800', '2026-11-01 09:00:00:000', 0),"
    " ('2026-11-02', '820', '2026-11-02 09:00:00:000', 0),"
    " ('2026-11-03', '8 3O', '2026-11-03 09:00:00:000', 0),"  // typed wrong
    " ('2026-11-10', '900', '2026-11-10 09:00:00:000', 0);";

TEST_F(TReportTest, MeterChartShowsTheAverageUsePerDayBetweenReadings) {
  Exec(kReadings);
  auto w = Open<TfrmStatWater>();
  EXPECT_EQ(w->windowTitle(), "水电统计");
  EXPECT_EQ(w->RadioButton2->text(), "电表");
  EXPECT_TRUE(w->RadioButton2->isChecked());
  EXPECT_EQ(w->FSeries->name(), "电表");
  EXPECT_TRUE(Points(*w).empty()) << "this week has one reading: an empty chart";

  PickTab(*w, 2);  // 本月
  // The reading before the month takes no part; the same-day pair adds no point.
  EXPECT_EQ(Points(*w), (std::vector<TPoint>{{"2026-12-02", 30}, {"2026-12-05", 20}, {"2026-12-07", 20},
                                              {"2026-12-14", 370.0 / 7}}));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_GE(w->ValueAxis->max(), 370.0 / 7);
  EXPECT_LE(w->ValueAxis->min(), 0);

  PickOption(w->RadioButton1);
  EXPECT_EQ(w->FSeries->name(), "水表");
  EXPECT_EQ(w->chtItem->chart()->legend()->markers(w->FSeries)[0]->label(), "水表");
  EXPECT_EQ(w->XWSkinTab1->Index(), 2);
  EXPECT_EQ(Points(*w), (std::vector<TPoint>{{"2026-12-03", 3}, {"2026-12-13", 2.4}}));

  PickTab(*w, 1);  // 上周: one water reading
  EXPECT_TRUE(Points(*w).empty());
}

TEST_F(TReportTest, AMeterReadingThatDoesNotConvertStopsTheRefreshAndKeepsThePointsBefore) {
  Exec(kReadings);
  auto w = Open<TfrmStatWater>();
  PickTab(*w, 3);  // 上月
  EXPECT_EQ(Points(*w), (std::vector<TPoint>{{"2026-11-02", 20}}));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "'8 3O' is not a valid integer value");
  // A date that is no date stops it as well; the window goes on working.
  Exec("UPDATE T13 SET F1 = '2026-12-02x' WHERE F2 = '1090';");
  PickTab(*w, 2);
  EXPECT_EQ(Points(*w), (std::vector<TPoint>{{"2026-12-02", 30}}));
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1], "'2026-12-02x' is not a valid date");
  PickTab(*w, 0);
  EXPECT_TRUE(Points(*w).empty());
  EXPECT_EQ(Boxes.size(), 2u);
}

}  // namespace
}  // namespace rptest
