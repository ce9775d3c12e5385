/*
 * Builds the service call pie on TPieReportFrame. Each refresh counts the period's T5 rows grouped
 * by F4 or by F3, depending on the checked option, and shows one slice per group, fewest first.
 * Problem groups are named by their own text; type groups are read as numbers 0 to 2 and named
 * from a fixed table.
 */
#include "station/windows/reports/service_call_report.h"

#include <QRadioButton>

#include "protocol/text_numbers.h"
#include "station/windows/reports/report_figures.h"

using cv::TReportPeriod;

TfrmStatService::TfrmStatService(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock)
    : TPieReportFrame(Owner, DataModule, Clock,
                      {"呼叫服务统计",
                       {TReportPeriod::ThisWeek, TReportPeriod::LastWeek, TReportPeriod::ThisMonth,
                        TReportPeriod::LastMonth},
                       cv::TBoundForm::DateAndTime,
                       true}) {
  setObjectName(QStringLiteral("frmStatService"));
  MakeOptions("按呼叫类型", 480, 82, "按呼叫问题", 584, 81, QColor(227, 226, 226));
  FormCreate();
}

void TfrmStatService::Refresh(const cv::TPeriodBounds& Bounds) {
  // RadioButton1 groups by F4; RadioButton2, checked on opening, groups by F3.
  const bool byProblem = RadioButton1->isChecked();
  const std::string sql =
      byProblem ? "SELECT F4, count(F4) AS A FROM T5 WHERE F1 >= ? AND F1 < ? GROUP BY F4 ORDER BY count(F4)"
                : "SELECT F3, count(F3) AS A FROM T5 WHERE F1 >= ? AND F1 < ? GROUP BY F3 ORDER BY count(F3)";
  ClearPie();
  const cv::TReportRows rows = ReadRows(sql, Bounds);
  std::vector<cv::TPieSlice> slices;
  for (const std::vector<std::string>& r : rows) {
    if (byProblem) {
      // Each problem text, an empty one included, becomes its own slice.
      slices.push_back({QString::fromStdString(r[0]), cv::ReportAmount(r[1]).ToDouble()});
      continue;
    }
    // A type the seats do not send (or none at all) has no name to show: it adds no slice.
    static const char* const kTypes[] = {"呼叫网管", "呼叫服务员", "呼叫技术员"};
    int type = -1;
    // Example: an F3 of "1" takes the table's second name. "3", "-1" or text that does not convert
    // is skipped, while a count that does not convert still throws through ReportInteger.
    if (!cv::TextToInt(r[0], type) || type < 0 || type > 2) continue;
    slices.push_back({QString::fromUtf8(kTypes[type]), double(cv::ReportInteger(r[1]))});
  }
  ShowPie(slices);
}
