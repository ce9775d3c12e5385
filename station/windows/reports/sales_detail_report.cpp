/*
 * Builds the sales detail window on TReportFrame: an eight-column grid and a total label, after
 * which FormCreate runs the first refresh. Each refresh reads the period's sales ordered by F11
 * and sums column 6 into a currency total. Only then does it fill the grid and label, so a
 * conversion error leaves the previous grid and total in place.
 */
#include "station/windows/reports/sales_detail_report.h"

#include <QLabel>

#include "station/windows/reports/report_figures.h"

using cv::TReportPeriod;

TfrmStatSale::TfrmStatSale(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock)
    : TReportFrame(Owner, DataModule, Clock,
                   {"商品销售明细",
                    {TReportPeriod::Today, TReportPeriod::Yesterday, TReportPeriod::ThisWeek, TReportPeriod::LastWeek},
                    cv::TBoundForm::DateAndTime,
                    true}) {
  setObjectName(QStringLiteral("frmStatSale"));
  GrdGood = MakeGrid({{"时间", 145},
                      {"购买机器", 83},
                      {"品名", 117, true},
                      {"单位", 40},
                      {"价格", 39},
                      {"数量", 39},
                      {"金额", 41},
                      {"备注", 138, true}});
  // The width of the design caption fixes where the total's right edge stays as the amount grows.
  MakeLabel(616, 14, "共计0.00");
  FormCreate();
}

void TfrmStatSale::Refresh(const cv::TPeriodBounds& Bounds) {
  const cv::TReportRows rows =
      ReadRows("SELECT F11, F8, F2, F3, F4, F5, F6, F12 FROM T2 WHERE F11 >= ? AND F11 < ? ORDER BY F11", Bounds);
  // The total is summed in the four-decimal currency, as the amounts were stored; a row whose
  // amount does not read ends the refresh before anything changes.
  cv::TCurrency total;
  for (const std::vector<std::string>& r : rows)
    if (!cv::AddCurrency(total, cv::ReportAmount(r[6]), total)) throw cv::EReportConvertError("total out of range");
  FillGrid(GrdGood, rows);
  SetLabel1(QString::fromUtf8("共计") + QString::fromStdString(cv::FormatTwoDecimals(total)));
}
