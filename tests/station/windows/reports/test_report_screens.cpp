// Pictures of the eight report windows for a person to look at (build/screens/report_*.png),
// each on a busy month of a café: long and short Chinese names, a flagged consumable, a
// selected row, a pie with a pulled-out slice, a month of meter readings.
#include "tests/station/windows/reports/report_fixture.h"

#include <QFontDatabase>

#include <fmt/format.h>

#include "station/windows/reports/consumables_report.h"
#include "station/windows/reports/lucky_draw_detail_report.h"
#include "station/windows/reports/lucky_draw_report.h"
#include "station/windows/reports/meter_report.h"
#include "station/windows/reports/sales_detail_report.h"
#include "station/windows/reports/sales_distribution_report.h"
#include "station/windows/reports/sales_ranking_report.h"
#include "station/windows/reports/service_call_report.h"
#include "tests/station/windows/common/screen_shots.h"

namespace rptest {
namespace {

void Save(QWidget& W, const char* Name) {
  // Charts lay out their legend and labels on posted events, as the running station does.
  QCoreApplication::processEvents();
  cvtest::SaveScreen(W.grab().toImage(), QLatin1String(Name));
}

struct TGoods {
  const char *Name, *Unit, *Price, *Category, *Promotion;
};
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

// A busy December up to Monday the 14th, and the end of November.
std::string CafeMonth() {
  std::string sql = "BEGIN;";
  int n = 0;
  for (int day = 20; day <= 44; ++day) {
    const int month = day <= 30 ? 11 : 12, dom = day <= 30 ? day : day - 30;
    for (int k = 0; k < 6 + day % 5; ++k, ++n) {
      const TGoods& g = kGoods[(uint32_t(n) * 2654435761u >> 9) % 8];
      const int qty = 1 + (n % 5 == 0) * 2;
      const double amount = std::stod(g.Price) * qty;
      const std::string t = fmt::format("2026-{:02}-{:02} {:02}:{:02}:{:02}:{:03}", month, dom, 8 + k * 2 % 15,
                                        (n * 13) % 60, (n * 7) % 60, n % 1000);
      sql += fmt::format(
          "INSERT INTO T2(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12) VALUES('', '{}', '{}', '{}', {}, {}, '{}', "
          "'{}', '{}', '{}', '{}', '{}');",
          g.Name, g.Unit, g.Price, qty, amount, g.Category, n % 4 ? fmt::format("A{:03}", n % 60) : "VIP-08",
          g.Promotion, t, t, n % 3 == 0 ? fmt::format("应付{} 实付100 找零{}", amount, 100 - amount) : "");
    }
    static const char* const kProblems[][2] = {{"0", "上不了网，游戏一直掉线"}, {"1", "加开水"}, {"1", "要一份餐巾纸"},
                                               {"2", "耳机没有声音，麦克风也不能用"}, {"0", "要续费"}};
    for (int k = 0; k < 1 + day % 4; ++k) {
      const auto& p = kProblems[(day + k * 3) % 5];
      sql += fmt::format("INSERT INTO T5(F1, F2, F3, F4, F5) VALUES('2026-{:02}-{:02} {:02}:15:00:000', 'B{:03}', {}, '{}', 1);",
                         month, dom, 10 + k, day * 3 % 80, p[0], p[1]);
    }
    sql += fmt::format("INSERT INTO T13(F1, F2, F3, F5) VALUES('2026-{:02}-{:02}', '{}', '', 0), ('2026-{:02}-{:02}', '{}', '', 1);",
                       month, dom, 230000 + day * 610 + (day * 7 % 5) * 45, month, dom, 15000 + day * 8 + (day * 3 % 4) * 2);
  }
  sql +=
      "INSERT INTO T11(F2, F3, F4, F5, F9, F10) VALUES"
      " ('餐巾纸', '包', 20, '2026-12-14', 2, 1), ('一次性纸杯（200只装）', '条', 2, '2026-12-14', 1, 7),"
      " ('垃圾袋', '卷', 3, '2026-12-14', 5, 7), ('洗手液', '瓶', 1, '2026-12-14', 2, 30),"
      " ('耳机', '副', 4, '2026-12-14', 1, 7), ('键盘清洁剂', '瓶', 1, '2026-12-14', 1, 14);"
      "INSERT INTO T14(F1, F2, F3, F4, F5) VALUES"
      " ('特等奖', '88001234', '会员卡号', '液晶显示器（27英寸）', '2026-12-14 20:00:00:000'),"
      " ('一等奖', 'A018', '在线机器', '机械键盘', '2026-12-14 20:05:00:000'),"
      " ('二等奖', 'VIP-08', '在线机器', '游戏鼠标', '2026-12-14 20:10:00:000'),"
      " ('三等奖', '88005678', '会员卡号', '可乐一箱', '2026-12-14 20:15:00:000'),"
      " ('三等奖', '88001234', '会员卡号', '可乐一箱', '2026-12-12 20:15:00:000'),"
      " ('三等奖', '88009999', '会员卡号', '上网时长2小时', '2026-12-10 20:15:00:000');"
      "COMMIT;";
  return sql;
}

TEST_F(TReportTest, ScreenshotsOfTheEightReportsOnABusyMonth) {
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) << "no font for Chinese text";
  Exec(CafeMonth());
  Clock->SetNow({2026, 12, 14, 21, 30, 0, 0, 1});
  {
    auto w = Open<TfrmStatSale>();
    PickTab(*w, 2);
    w->GrdGood->SetRow(3);
    Save(*w, "report_sales_detail");
  }
  {
    auto w = Open<TfrmSaleOrder>();
    PickTab(*w, 4);
    Save(*w, "report_sales_ranking");
  }
  {
    auto w = Open<TfrmuSaleDistribute>();
    PickTab(*w, 2);
    Save(*w, "report_sales_distribution");
  }
  {
    auto w = Open<TfrmStatService>();
    PickTab(*w, 2);
    PickOption(w->RadioButton1);
    Save(*w, "report_service_calls");
  }
  {
    auto w = Open<TfrmStatWater>();
    PickTab(*w, 2);
    Save(*w, "report_meters");
  }
  {
    auto w = Open<TfrmStatCollar>();
    w->GrdGood->SetRow(1);
    Save(*w, "report_consumables");
  }
  {
    auto w = Open<TfrmDetailLuckDraw>();
    PickTab(*w, 2);
    Save(*w, "report_lucky_draw_detail");
  }
  {
    auto w = Open<TfrmStatLuckDraw>();
    PickTab(*w, 2);
    PickOption(w->RadioButton1);
    Save(*w, "report_lucky_draw_counts");
  }
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
}  // namespace rptest
