/*
 * Builds the sales distribution pie on TPieReportFrame; two options choose whether sales are
 * grouped by F9 or by F7. Each refresh clears the pie, reads the period's grouped sums and shows
 * one slice per group, in ascending order of sum.
 */
#include "station/windows/reports/sales_distribution_report.h"

#include <QRadioButton>

#include "station/windows/reports/report_figures.h"

using cv::TReportPeriod;

TfrmuSaleDistribute::TfrmuSaleDistribute(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock)
    : TPieReportFrame(Owner, DataModule, Clock,
                      {"商品销售分布",
                       {TReportPeriod::ThisWeek, TReportPeriod::LastWeek, TReportPeriod::ThisMonth,
                        TReportPeriod::LastMonth},
                       cv::TBoundForm::DateAndTime,
                       true}) {
  setObjectName(QStringLiteral("frmuSaleDistribute"));
  MakeOptions("按商品类别", 480, 82, "按促销类别", 584, 81, QColor(227, 226, 226));
  FormCreate();
}

void TfrmuSaleDistribute::Refresh(const cv::TPeriodBounds& Bounds) {
  // RadioButton1 is the F9 grouping; RadioButton2, checked first by MakeOptions, gives the F7
  // grouping.
  const bool byPromotion = RadioButton1->isChecked();
  const std::string sql =
      byPromotion ? "SELECT F9, sum(F6) AS A FROM T2 WHERE F11 >= ? AND F11 < ? GROUP BY F9 ORDER BY sum(F6)"
                  : "SELECT F7, sum(F6) AS A FROM T2 WHERE F11 >= ? AND F11 < ? GROUP BY F7 ORDER BY sum(F6)";
  // ClearPie runs before the read, so if the read or a conversion throws, ShowPie is not reached
  // for this period.
  ClearPie();
  const cv::TReportRows rows = ReadRows(sql, Bounds);
  std::vector<cv::TPieSlice> slices;
  for (const std::vector<std::string>& r : rows) {
    QString name = QString::fromStdString(r[0]);
    // Sales with an empty F9 form one group and get a fixed caption instead of a blank slice name.
    if (byPromotion && name.isEmpty()) name = QStringLiteral("没有促销");
    slices.push_back({name, cv::ReportAmount(r[1]).ToDouble()});
  }
  ShowPie(slices);
}
