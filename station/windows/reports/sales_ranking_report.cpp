/*
 * Builds the sales ranking grid on TReportFrame with two sort options. Each refresh groups the
 * period's sales by F2, F3 and F4 and sums F5 and F6. It then orders the rows by one of the sums,
 * depending on the option, and fills the grid straight from the rows.
 */
#include "station/windows/reports/sales_ranking_report.h"

#include <QRadioButton>

using cv::TReportPeriod;

TfrmSaleOrder::TfrmSaleOrder(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock)
    : TReportFrame(Owner, DataModule, Clock,
                   {"商品销售排行",
                    {TReportPeriod::Today, TReportPeriod::Yesterday, TReportPeriod::ThisWeek, TReportPeriod::LastWeek,
                     TReportPeriod::ThisMonth, TReportPeriod::LastMonth},
                    cv::TBoundForm::DateAndTime,
                    true}) {
  setObjectName(QStringLiteral("frmSaleOrder"));
  GrdGood = MakeGrid({{"品名", 150, true}, {"单位", 60}, {"价格", 63}, {"数量", 68}, {"金额", 81}});
  MakeOptions("按数量排序", 480, 82, "按金额排序", 584, 81, QColor(0xE1, 0xE1, 0xE1));
  FormCreate();
}

void TfrmSaleOrder::Refresh(const cv::TPeriodBounds& Bounds) {
  // Equal sums come by name in the Chinese order, so a ranking reads the same every time.
  std::string sql =
      "SELECT F2, F3, F4, sum(F5) AS A, sum(F6) AS B FROM T2 WHERE F11 >= ? AND F11 < ? GROUP BY F2, F3, F4\n";
  // RadioButton1 sorts by sum(F6) and RadioButton2, checked on opening, by sum(F5); the newline
  // above keeps ORDER BY apart from the GROUP BY.
  sql += RadioButton1->isChecked() ? "ORDER BY sum(F6) DESC" : "ORDER BY sum(F5) DESC";
  sql += ", F2 COLLATE PINYIN, F3, F4";
  FillGrid(GrdGood, ReadRows(sql, Bounds));
}
