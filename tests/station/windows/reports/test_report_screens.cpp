// Pictures of the eight report windows for a person to look at (build/screens/report_*.png),
// each on a busy month of a café: long and short Chinese names, a flagged consumable, a
// selected row, a pie with a pulled-out slice, a month of meter readings. Each picture must show
// the report's own captions (title, period tabs, options, column titles) and what the café's
// rows make of the period: the grid's rows and totals, the pie's groups and their amounts, the
// meter line's points, every name whole in a font that has it. Each report is
// a test of its own, so that one report's fault hides none of the others'.
#include "tests/station/windows/reports/report_fixture.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <tuple>

#include "station/windows/reports/consumables_report.h"
#include "station/windows/reports/lucky_draw_detail_report.h"
#include "station/windows/reports/lucky_draw_report.h"
#include "station/windows/reports/meter_report.h"
#include "station/windows/reports/sales_detail_report.h"
#include "station/windows/reports/sales_distribution_report.h"
#include "station/windows/reports/sales_ranking_report.h"
#include "station/windows/reports/service_call_report.h"
#include "tests/station/windows/common/screen_shots.h"
#include "tests/support/chart_checks.h"

namespace rptest {
namespace {

// Price stays text so it reaches the SQL and the expected grid cells exactly as written; it is
// turned into a number only to work out a sale's amount.
struct TGoods {
  const char *Name, *Unit, *Price, *Category, *Promotion;
};
// Eight goods, the count the sales loop's modulo 8 picks from; the names mix short ones, long
// ones, full-width brackets and angle brackets.
const TGoods kGoods[] = {
    {"可口可乐", "瓶", "3", "饮料类", ""},
    {"农夫山泉矿泉水", "瓶", "2", "饮料类", "买一送一"},
    {"康师傅红烧牛肉面（大桶装）", "桶", "5", "快餐类", ""},
    {"中华（软）香烟", "包", "45", "香烟类", ""},
    {"魔兽世界点卡（30元）", "张", "30", "点卡类", ""},
    {"奥利奥饼干", "盒", "6.5", "副食类", "第二件半价"},
    {"鸡腿饭套餐加可乐", "份", "15", "快餐类", "午餐特惠"},
    {"<散装>瓜子", "包", "1.5", "副食类", ""},
};

// Amount is the price times Qty; Memo is filled for every third sale and empty otherwise.
struct TSale {
  std::string Time, Seat;
  const TGoods* Goods;
  int Qty;
  double Amount;
  std::string Memo;
};
// Type is the number stored in the call table; Problem is the text the service-call pie groups by.
struct TCall {
  std::string Time, Seat;
  int Type;
  std::string Problem;
};
// One day's readings; each becomes two rows of the meter table, told apart by a last column of 0
// for Power and 1 for Water.
struct TReading {
  std::string Date;
  long Power, Water;
};
// Planned is the quantity allowed per Days days; Consumables below expects rows only for intervals
// of 1 and 7.
struct TTaking {
  std::string Name, Unit;
  int Qty;
  std::string Date;
  int Planned, Days;
};
// Kind tells a member card from an online machine; only member-card wins are counted by member.
struct TWin {
  std::string Award, Winner, Kind, Prize, Time;
};

// A busy December up to Monday the 14th, and the end of November.
struct TCafeMonth {
  // Sales, calls and readings are filled by the constructor day by day; takings and wins are fixed
  // lists.
  std::vector<TSale> Sales;
  std::vector<TCall> Calls;
  std::vector<TReading> Readings;
  // Every taking is on the 14th, inside the week the consumables picture shows, so which of them
  // appear depends only on their interval.
  std::vector<TTaking> Takings{{"餐巾纸", "包", 20, "2026-12-14", 2, 1},     {"一次性纸杯（200只装）", "条", 2, "2026-12-14", 1, 7},
                               {"垃圾袋", "卷", 3, "2026-12-14", 5, 7},       {"洗手液", "瓶", 1, "2026-12-14", 2, 30},
                               {"耳机", "副", 4, "2026-12-14", 1, 7},         {"键盘清洁剂", "瓶", 1, "2026-12-14", 1, 14}};
  // Four wins fall on the 14th and one each on the 12th and 10th, before that week; December's
  // member-card counts are 88001234 twice, 88005678 and 88009999 once each.
  std::vector<TWin> Wins{{"特等奖", "88001234", "会员卡号", "液晶显示器（27英寸）", "2026-12-14 20:00:00:000"},
                         {"一等奖", "A018", "在线机器", "机械键盘", "2026-12-14 20:05:00:000"},
                         {"二等奖", "VIP-08", "在线机器", "游戏鼠标", "2026-12-14 20:10:00:000"},
                         {"三等奖", "88005678", "会员卡号", "可乐一箱", "2026-12-14 20:15:00:000"},
                         {"三等奖", "88001234", "会员卡号", "可乐一箱", "2026-12-12 20:15:00:000"},
                         {"三等奖", "88009999", "会员卡号", "上网时长2小时", "2026-12-10 20:15:00:000"}};

  TCafeMonth() {
    int n = 0;
    // One counter runs across the month's turn: 20 to 30 are 20 to 30 November, 31 to 44 are 1 to
    // 14 December, so day 35 is 5 December.
    for (int day = 20; day <= 44; ++day) {
      const int month = day <= 30 ? 11 : 12, dom = day <= 30 ? day : day - 30;
      // Each day has 6 + day % 5 sales, 6 to 10; n counts sales across all days and drives every
      // field that varies, so the month comes out the same on every run.
      for (int k = 0; k < 6 + day % 5; ++k, ++n) {
        // Multiplying n by a fixed constant, shifting and taking modulo 8 scatters the goods over
        // the sales while keeping the choice fixed for each n.
        const TGoods& g = kGoods[(uint32_t(n) * 2654435761u >> 9) % 8];
        // Each sale whose n is a multiple of 5 is of three items, every other sale of one.
        const int qty = 1 + (n % 5 == 0) * 2;
        const double amount = std::stod(g.Price) * qty;
        // The milliseconds are n % 1000; with about 200 sales in all, every time text is distinct,
        // so sorting the week by time gives one order only.
        Sales.push_back({fmt::format("2026-{:02}-{:02} {:02}:{:02}:{:02}:{:03}", month, dom, 8 + k * 2 % 15, (n * 13) % 60,
                                     (n * 7) % 60, n % 1000),
                         n % 4 ? fmt::format("A{:03}", n % 60) : "VIP-08", &g, qty, amount,
                         n % 3 == 0 ? fmt::format("应付{} 实付100 找零{}", amount, 100 - amount) : ""});
      }
      // Static, so the table of problems and their types is built once for all days.
      static const char* const kProblems[][2] = {{"0", "上不了网，游戏一直掉线"}, {"1", "加开水"}, {"1", "要一份餐巾纸"},
                                                 {"2", "耳机没有声音，麦克风也不能用"}, {"0", "要续费"}};
      // Each day has 1 + day % 4 calls, an hour apart from 10:15, the problem picked as (day + 3k)
      // % 5.
      for (int k = 0; k < 1 + day % 4; ++k) {
        const auto& p = kProblems[(day + k * 3) % 5];
        Calls.push_back({fmt::format("2026-{:02}-{:02} {:02}:15:00:000", month, dom, 10 + k), fmt::format("B{:03}", day * 3 % 80),
                         std::stoi(p[0]), p[1]});
      }
      // Power rises 610 a day plus a wobble: day 31 (1 December) gives 230000 + 18910 + 2 × 45 =
      // 249000, day 32 gives 249700.
      Readings.push_back({fmt::format("2026-{:02}-{:02}", month, dom), 230000 + day * 610 + (day * 7 % 5) * 45,
                          15000 + day * 8 + (day * 3 % 4) * 2});
    }
  }

  // Builds the whole month as one script inside one transaction; text values are quoted, numbers
  // go in bare, and a sale's time fills two columns.
  std::string Sql() const {
    std::string sql = "BEGIN;";
    for (const TSale& s : Sales)
      sql += fmt::format(
          "INSERT INTO T2(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12) VALUES('', '{}', '{}', '{}', {}, {}, '{}', "
          "'{}', '{}', '{}', '{}', '{}');",
          s.Goods->Name, s.Goods->Unit, s.Goods->Price, s.Qty, s.Amount, s.Goods->Category, s.Seat, s.Goods->Promotion,
          s.Time, s.Time, s.Memo);
    for (const TCall& c : Calls)
      sql += fmt::format("INSERT INTO T5(F1, F2, F3, F4, F5) VALUES('{}', '{}', {}, '{}', 1);", c.Time, c.Seat, c.Type, c.Problem);
    for (const TReading& r : Readings)
      sql += fmt::format("INSERT INTO T13(F1, F2, F3, F5) VALUES('{}', '{}', '', 0), ('{}', '{}', '', 1);", r.Date, r.Power,
                         r.Date, r.Water);
    for (const TTaking& t : Takings)
      sql += fmt::format("INSERT INTO T11(F2, F3, F4, F5, F9, F10) VALUES('{}', '{}', {}, '{}', {}, {});", t.Name, t.Unit, t.Qty,
                         t.Date, t.Planned, t.Days);
    for (const TWin& w : Wins)
      sql += fmt::format("INSERT INTO T14(F1, F2, F3, F4, F5) VALUES('{}', '{}', '{}', '{}', '{}');", w.Award, w.Winner,
                         w.Kind, w.Prize, w.Time);
    return sql + "COMMIT;";
  }
};

// The periods the pictures show: the week of Monday 2026-12-14, and December.
bool InWeek(const std::string& Time) { return Time >= "2026-12-14" && Time < "2026-12-21"; }
// Dates and full time texts are fixed-width, so plain string comparison works: "2026-12-14 20:00"
// is at least "2026-12-14", and nothing of the 21st is below "2026-12-21".
bool InMonth(const std::string& Time) { return Time >= "2026-12-01" && Time < "2027-01-01"; }

// std::stod throws on a cell that does not start with a number, which fails the test.
double Number(const std::string& Text) { return std::stod(Text); }

// Returns a sorted copy, to compare rows where the report's order is not what is being checked.
template <class T>
std::vector<T> Sorted(std::vector<T> V) {
  std::sort(V.begin(), V.end());
  return V;
}

// A pie's groups and values, in slice order, against the expected ones; each group's name shows
// whole in the legend, but for KnownCuts (faults of the window, each named where it is given).
void ExpectPie(const TPieReportFrame& W, const std::map<std::string, double>& Expected,
               const std::set<std::string>& KnownCuts = {}) {
  // Checking the size first makes a missing or extra group fail before the values are compared.
  const TPie pie = Pie(W);
  ASSERT_EQ(pie.size(), Expected.size());
  for (size_t i = 0; i < pie.size(); ++i) {
    const auto e = Expected.find(pie[i].first);
    ASSERT_NE(e, Expected.end()) << pie[i].first;
    EXPECT_NEAR(pie[i].second, e->second, 1e-6) << pie[i].first;
    if (i > 0) {
      // Slices must not decrease: equal values may sit in either order.
      EXPECT_LE(pie[i - 1].second, pie[i].second) << "the slices go from the smallest";
    }
  }
  EXPECT_EQ(W.FSeries->count(), int(pie.size()));
  // A legend name counts as whole only if exactly that text is among the texts drawn on the chart.
  const QStringList drawn = cvtest::DrawnChartTexts(*W.chtItem);
  const QStringList legend = cvtest::LegendNames(*W.chtItem);
  ASSERT_EQ(legend.size(), qsizetype(pie.size()));
  for (size_t i = 0; i < pie.size(); ++i) {
    EXPECT_EQ(legend[qsizetype(i)].toStdString(), pie[i].first);
    // Names in KnownCuts skip only the whole-text check; their value and place are still checked
    // above.
    if (KnownCuts.count(pie[i].first) == 0) {
      EXPECT_TRUE(drawn.contains(legend[qsizetype(i)]))
          << pie[i].first << " is not whole in the legend: " << drawn.join(QLatin1Char('|')).toStdString();
    }
  }
  // Each slice is marked with its share.
  for (const QPieSlice* s : W.FSeries->slices()) {
    EXPECT_TRUE(s->isLabelVisible());
    EXPECT_TRUE(s->label().endsWith(QStringLiteral(" %"))) << s->label().toStdString();
  }
}

// A report window shown on the café's month, checked against the month's rows.
class ReportScreens;
// Name is also the test's name, given by the generator at the instantiation below.
struct TReport {
  const char* Name;  // of its picture, build/screens/<Name>.png
  void (*Show)(ReportScreens& T, const TCafeMonth& Cafe);
};
// Lets gtest print a parameter as its name instead of its bytes.
void PrintTo(const TReport& R, std::ostream* Os) { *Os << R.Name; }

// Each report a test of its own, on the same month of the café, Monday 2026-12-14 in the evening.
class ReportScreens : public TReportTest, public ::testing::WithParamInterface<TReport> {
 public:
  using TReportTest::Open;
  using TReportTest::PickOption;
  using TReportTest::PickTab;
  QLatin1String Name() const { return QLatin1String(GetParam().Name); }
  // Built once for all parameters; the constructor is deterministic, so every test sees the same
  // month.
  static const TCafeMonth& Cafe() {
    static const TCafeMonth cafe;
    return cafe;
  }

 protected:
  // The font check comes before the inserts so a missing font fails at once; the clock is then
  // fixed on Monday 14 December, 21:30, which puts the tabs on that week and December.
  void SetUp() override {
    TReportTest::SetUp();
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) << "no font for Chinese text";
    Exec(Cafe().Sql());
    Clock->SetNow({2026, 12, 14, 21, 30, 0, 0, 1});
  }
};

// The captions of a report: its period tabs, then the rest.
const std::vector<QString> kDaysAndWeeks{"今日", "昨日", "本周", "上周"};
// PickTab indexes count within the list a report uses: index 2 is 本月 in this list but 本周 in
// kDaysAndWeeks and kAllPeriods, where 本月 is index 4.
const std::vector<QString> kWeeksAndMonths{"本周", "上周", "本月", "上月"};
const std::vector<QString> kAllPeriods{"今日", "昨日", "本周", "上周", "本月", "上月"};
// Takes Tabs by value, so the shared lists are never changed.
std::vector<QString> Captions(std::vector<QString> Tabs, std::initializer_list<QString> More) {
  Tabs.insert(Tabs.end(), More.begin(), More.end());
  return Tabs;
}

// Hands the window, the picture's name and the captions it must show to SaveScreen, together with
// the grid and chart readers.
void Save(QWidget& W, QLatin1String Name, std::vector<QString> Captions) {
  cvtest::SaveScreen(W, Name, {{cvtest::ReadListGrid, cvtest::ReadChart}, {}, std::move(Captions)});
}

// Tab 2 is 本周; row 3 is selected before the picture is taken, and the last check makes sure taking
// it kept the selection.
void SalesDetail(ReportScreens& T, const TCafeMonth& Cafe) {
  auto w = T.Open<TfrmStatSale>();
  T.PickTab(*w, 2);
  w->GrdGood->SetRow(3);
  Save(*w, T.Name(), Captions(kDaysAndWeeks, {"商品销售明细", "时间", "购买机器", "品名", "单位", "价格", "数量", "金额", "备注"}));
  EXPECT_EQ(w->windowTitle(), "商品销售明细");
  // Every sale of the week in time order, with the week's total.
  std::vector<TSale> week;
  for (const TSale& s : Cafe.Sales)
    if (InWeek(s.Time)) week.push_back(s);
  std::sort(week.begin(), week.end(), [](const TSale& A, const TSale& B) { return A.Time < B.Time; });
  const TRows rows = cvtest::GridRows(*w->GrdGood);
  ASSERT_EQ(rows.size(), week.size());
  double total = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TSale& s = week[i];
    // The quantity and amount cells are compared to themselves here and checked as numbers below,
    // because the test does not fix their text form.
    EXPECT_EQ(rows[i], (std::vector<std::string>{s.Time, s.Seat, s.Goods->Name, s.Goods->Unit, s.Goods->Price, rows[i][5],
                                                 rows[i][6], s.Memo}));
    EXPECT_EQ(Number(rows[i][5]), s.Qty) << s.Time;
    EXPECT_NEAR(Number(rows[i][6]), s.Amount, 1e-9) << s.Time;
    total += s.Amount;
  }
  // The expected total is formatted from the sum of the week's amounts, with two decimals.
  EXPECT_EQ(w->Label1->text().toStdString(), fmt::format("共计{:.2f}", total));
  EXPECT_EQ(w->GrdGood->Row(), 3);
}

// Tab 4 of kAllPeriods is 本月; the window opens ordered by quantity.
void SalesRanking(ReportScreens& T, const TCafeMonth& Cafe) {
  auto w = T.Open<TfrmSaleOrder>();
  T.PickTab(*w, 4);
  Save(*w, T.Name(), Captions(kAllPeriods, {"商品销售排行", "按数量排序", "按金额排序", "品名", "单位", "价格", "数量", "金额"}));
  EXPECT_EQ(w->windowTitle(), "商品销售排行");
  EXPECT_TRUE(w->RadioButton2->isChecked());
  EXPECT_EQ(w->RadioButton2->text(), "按数量排序");
  EXPECT_EQ(w->RadioButton1->text(), "按金额排序");
  // December's goods, by name, unit and price, the most sold first.
  std::map<std::tuple<std::string, std::string, std::string>, std::pair<int, double>> sums;
  for (const TSale& s : Cafe.Sales)
    if (InMonth(s.Time)) {
      auto& sum = sums[{s.Goods->Name, s.Goods->Unit, s.Goods->Price}];
      sum.first += s.Qty;
      sum.second += s.Amount;
    }
  const TRows rows = cvtest::GridRows(*w->GrdGood);
  ASSERT_EQ(rows.size(), sums.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto sum = sums.find({rows[i][0], rows[i][1], rows[i][2]});
    ASSERT_NE(sum, sums.end()) << rows[i][0];
    EXPECT_EQ(Number(rows[i][3]), sum->second.first) << rows[i][0];
    EXPECT_NEAR(Number(rows[i][4]), sum->second.second, 1e-9) << rows[i][0];
    if (i > 0) {
      // Quantities must not increase down the grid; ties may come in either order.
      EXPECT_GE(Number(rows[i - 1][3]), Number(rows[i][3])) << rows[i][0];
    }
  }
}

// Tab 2 is 本月; the pie groups December's amounts by goods category.
void SalesDistribution(ReportScreens& T, const TCafeMonth& Cafe) {
  auto w = T.Open<TfrmuSaleDistribute>();
  T.PickTab(*w, 2);
  Save(*w, T.Name(), Captions(kWeeksAndMonths, {"商品销售分布", "按商品类别", "按促销类别"}));
  EXPECT_EQ(w->windowTitle(), "商品销售分布");
  EXPECT_TRUE(w->RadioButton2->isChecked());
  EXPECT_EQ(w->RadioButton2->text(), "按商品类别");
  // December's amount by goods category.
  std::map<std::string, double> byCategory;
  for (const TSale& s : Cafe.Sales)
    if (InMonth(s.Time)) byCategory[s.Goods->Category] += s.Amount;
  ExpectPie(*w, byCategory);
}

// RadioButton1 is picked before the picture so it shows the calls grouped by problem.
void ServiceCalls(ReportScreens& T, const TCafeMonth& Cafe) {
  auto w = T.Open<TfrmStatService>();
  T.PickTab(*w, 2);
  T.PickOption(w->RadioButton1);
  Save(*w, T.Name(), Captions(kWeeksAndMonths, {"呼叫服务统计", "按呼叫问题", "按呼叫类型"}));
  EXPECT_EQ(w->windowTitle(), "呼叫服务统计");
  EXPECT_TRUE(w->RadioButton1->isChecked());
  EXPECT_EQ(w->RadioButton1->text(), "按呼叫问题");
  // December's calls by the problem the seat sent.
  std::map<std::string, double> byProblem;
  // Each call counts 1 towards its problem.
  for (const TCall& c : Cafe.Calls)
    if (InMonth(c.Time)) byProblem[c.Problem] += 1;
  // The longest problem, "耳机没有声音，麦克风也不能用", shows whole in the legend too.
  ExpectPie(*w, byProblem);
}

// Tab 2 is 本月; the electricity meter is shown by default.
void Meters(ReportScreens& T, const TCafeMonth& Cafe) {
  auto w = T.Open<TfrmStatWater>();
  T.PickTab(*w, 2);
  Save(*w, T.Name(), Captions(kWeeksAndMonths, {"水电统计", "电表", "水表"}));
  EXPECT_EQ(w->windowTitle(), "水电统计");
  EXPECT_TRUE(w->RadioButton2->isChecked());
  EXPECT_EQ(w->FSeries->name(), "电表");
  EXPECT_TRUE(cvtest::DrawnChartTexts(*w->chtItem).contains(QStringLiteral("电表")));
  // One point a day after December's first reading: the electricity used since the day before,
  // each under its date.
  std::vector<TReading> month;
  for (const TReading& r : Cafe.Readings)
    if (InMonth(r.Date)) month.push_back(r);
  // Two readings at least are needed for one difference.
  ASSERT_GE(month.size(), 2u);
  const QList<QPointF> points = w->FSeries->points();
  const QStringList dates = w->DateAxis->categories();
  // December's first reading has none before it, so 14 readings give 13 points.
  ASSERT_EQ(points.size(), qsizetype(month.size() - 1));
  ASSERT_EQ(dates.size(), points.size());
  for (size_t i = 1; i < month.size(); ++i) {
    EXPECT_EQ(dates[qsizetype(i - 1)].toStdString(), month[i].Date);
    // Readings are on consecutive days, so each day's average is just the difference, e.g. 249700
    // − 249000 = 700 under 2026-12-02.
    EXPECT_DOUBLE_EQ(points[qsizetype(i - 1)].y(), double(month[i].Power - month[i - 1].Power)) << month[i].Date;
  }
}

// No tab is picked: the window opens on this week; row 1, the first data row, is selected for the
// picture.
void Consumables(ReportScreens& T, const TCafeMonth& Cafe) {
  auto w = T.Open<TfrmStatCollar>();
  w->GrdGood->SetRow(1);
  Save(*w, T.Name(), Captions(kWeeksAndMonths, {"易耗领用统计", "品名", "单位", "规定领用间隔", "规定领用数量", "理论领用数量", "实际领用数量"}));
  EXPECT_EQ(w->windowTitle(), "易耗领用统计");
  EXPECT_EQ(cvtest::ShownHeader(*w->GrdGood),
            (std::vector<std::string>{"品名", "单位", "规定领用间隔", "规定领用数量", "理论领用数量", "实际领用数量"}));
  // This week's daily and weekly items against their plan for seven days; those over it in red.
  static const std::map<int, std::pair<const char*, int>> kIntervals{{1, {"每天", 7}}, {7, {"每周", 1}}};
  TRows expected;
  std::set<std::string> over;
  for (const TTaking& t : Cafe.Takings) {
    const auto interval = kIntervals.find(t.Days);
    if (!InWeek(t.Date) || interval == kIntervals.end()) continue;
    // Serviettes: 2 × 7 = 14 against 20 taken, over; paper cups 1 against 2 and headphones 1
    // against 4, over; bin bags 5 against 3, not, so the label counts 3.
    const int theoretical = t.Planned * interval->second.second;
    expected.push_back({t.Name, t.Unit, interval->second.first, std::to_string(t.Planned), std::to_string(theoretical),
                        std::to_string(t.Qty)});
    // Quantities are whole numbers, so taking at least 1 more than planned means taking more than
    // planned.
    if (t.Qty - theoretical >= 1) over.insert(t.Name);
  }
  EXPECT_EQ(Sorted(cvtest::GridRows(*w->GrdGood)), Sorted(expected));
  EXPECT_EQ(w->Label1->text().toStdString(), fmt::format("共有 {} 项物品超出警戒线", over.size()));
  const auto& red = w->GrdGood->Style().RowTextColor;
  ASSERT_TRUE(red);
  for (int row = 1; row < w->GrdGood->RowCount(); ++row) {
    // Item names are unique among the takings, so column 0 identifies a row.
    const bool flagged = over.count(w->GrdGood->Cells(0, row).toStdString()) == 1;
    // A row is painted red exactly when its item is over the plan.
    EXPECT_EQ(red(row) == QColor(255, 0, 0), flagged) << w->GrdGood->Cells(0, row).toStdString();
  }
}

// Tab 2 of kAllPeriods is 本周, so only the four wins of the 14th are expected.
void LuckyDrawDetail(ReportScreens& T, const TCafeMonth& Cafe) {
  auto w = T.Open<TfrmDetailLuckDraw>();
  T.PickTab(*w, 2);
  Save(*w, T.Name(), Captions(kAllPeriods, {"抽奖明细", "日期", "奖项", "类型", "获奖人", "奖品", "时间"}));
  EXPECT_EQ(w->windowTitle(), "抽奖明细");
  EXPECT_EQ(cvtest::ShownHeader(*w->GrdGood), (std::vector<std::string>{"日期", "奖项", "类型", "获奖人", "奖品", "时间"}));
  // This week's wins.
  TRows expected;
  for (const TWin& win : Cafe.Wins)
    if (InWeek(win.Time)) expected.push_back({win.Time.substr(0, 10), win.Award, win.Kind, win.Winner, win.Prize, win.Time});
  EXPECT_EQ(Sorted(cvtest::GridRows(*w->GrdGood)), Sorted(expected));
}

// Tab 2 is 本月 and RadioButton1 counts by member card, so the grid has 88001234 with 2 and two
// cards with 1.
void LuckyDrawCounts(ReportScreens& T, const TCafeMonth& Cafe) {
  auto w = T.Open<TfrmStatLuckDraw>();
  T.PickTab(*w, 2);
  T.PickOption(w->RadioButton1);
  Save(*w, T.Name(), Captions(kWeeksAndMonths, {"抽奖统计", "按获奖会员", "按奖品", "会员卡号", "数量"}));
  EXPECT_EQ(w->windowTitle(), "抽奖统计");
  EXPECT_EQ(w->RadioButton1->text(), "按获奖会员");
  EXPECT_EQ(cvtest::ShownHeader(*w->GrdGood), (std::vector<std::string>{"会员卡号", "数量"}));
  // December's wins of each member card, the most first.
  std::map<std::string, int> wins;
  for (const TWin& win : Cafe.Wins)
    if (InMonth(win.Time) && win.Kind == "会员卡号") ++wins[win.Winner];
  const TRows rows = cvtest::GridRows(*w->GrdGood);
  TRows expected;
  for (const auto& [card, count] : wins) expected.push_back({card, std::to_string(count)});
  EXPECT_EQ(Sorted(rows), Sorted(expected));
  // Counts must not increase down the grid; cards with equal counts may come in either order.
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(Number(rows[i - 1][1]), Number(rows[i][1]));
}

// Each name is both the picture's file name and the test's name, and holds only letters and
// underscores, as gtest names require.
const TReport kReports[] = {
    {"report_sales_detail", SalesDetail},
    {"report_sales_ranking", SalesRanking},
    {"report_sales_distribution", SalesDistribution},
    {"report_service_calls", ServiceCalls},
    {"report_meters", Meters},
    {"report_consumables", Consumables},
    {"report_lucky_draw_detail", LuckyDrawDetail},
    {"report_lucky_draw_counts", LuckyDrawCounts},
};

// An empty Boxes means the report showed no message box while it was opened and checked.
TEST_P(ReportScreens, ShowTheCafesRowsOfThePeriodWhole) {
  GetParam().Show(*this, Cafe());
  EXPECT_TRUE(Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportScreens, ::testing::ValuesIn(kReports),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace rptest
