/*
 * Builds the consumables usage report. The constructor sets up a six-column grid whose rows turn
 * red when their hidden seventh value is "1". Refresh queries T11 for the period, works out each
 * group's plan with ConsumablePlan, then loads the grid and the over-plan count together.
 */
#include "station/windows/reports/consumables_report.h"

#include <QLabel>

#include "station/windows/reports/report_figures.h"

using cv::TReportPeriod;

TfrmStatCollar::TfrmStatCollar(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock)
    : TReportFrame(Owner, DataModule, Clock,
                   {"易耗领用统计",
                    {TReportPeriod::ThisWeek, TReportPeriod::LastWeek, TReportPeriod::ThisMonth,
                     TReportPeriod::LastMonth},
                    cv::TBoundForm::DateOnly,
                    true}) {
  setObjectName(QStringLiteral("frmStatCollar"));
  GrdGood = MakeGrid({{"品名", 161, true},
                      {"单位", 49},
                      {"规定领用间隔", 101},
                      {"规定领用数量", 103},
                      {"理论领用数量", 102},
                      {"实际领用数量", 128}},
                     1, [this](int Row) {
                       // Reads the flag that Refresh stores as each row's seventh value; any other
                       // text keeps the default color.
                       return GrdGood->Cells(FlagColumn, Row) == QLatin1String("1") ? QColor(255, 0, 0) : QColor();
                     });
  MakeLabel(629, 12, "Label1", QColor(0, 0, 128));
  FormCreate();
}

void TfrmStatCollar::Refresh(const cv::TPeriodBounds& Bounds) {
  // The chosen period picks the filter: a week keeps rows whose F10 is at most 7, a month those at
  // most 30.
  const bool week = CurrentPeriod() == TReportPeriod::ThisWeek || CurrentPeriod() == TReportPeriod::LastWeek;
  const std::string sql =
      std::string("SELECT F2, F3, F10, F9, sum(F4) FROM T11 WHERE F5 >= ? AND F5 < ? AND ") +
      (week ? "F10<=7" : "F10<=30") + " GROUP BY F2, F3, F10, F9 ORDER BY F2 COLLATE PINYIN, F3, F10, F9";
  const cv::TReportRows rows = ReadRows(sql, Bounds);
  // Every row is worked out before the grid changes: a field that does not convert leaves the
  // grid and the count as they were.
  std::vector<QStringList> shown;
  int over = 0;
  for (const std::vector<std::string>& r : rows) {
    const cv::TConsumablePlan plan =
        cv::ConsumablePlan(cv::ReportInteger(r[3]), cv::ReportInteger(r[2]), Bounds.Days, cv::ReportInteger(r[4]));
    if (plan.Over) ++over;
    shown.push_back({QString::fromStdString(r[0]), QString::fromStdString(r[1]), QString::fromStdString(plan.IntervalText),
                     QString::fromStdString(r[3]),
                     plan.Theoretical ? QString::number(*plan.Theoretical) : QString(), QString::fromStdString(r[4]),
                     plan.Over ? QStringLiteral("1") : QString()});
  }
  GrdGood->LoadRows(std::move(shown));
  // The count is of grouped rows over their plan, not of units taken.
  SetLabel1(QStringLiteral("共有 %1 项物品超出警戒线").arg(over));
}
