/*
 * Builds the lucky-draw detail window: a six-column grid that each refresh fills with every T14
 * row whose F5 lies in the period's half-open range.
 */
#include "station/windows/reports/lucky_draw_detail_report.h"

using cv::TReportPeriod;

TfrmDetailLuckDraw::TfrmDetailLuckDraw(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock)
    : TReportFrame(Owner, DataModule, Clock,
                   {"抽奖明细",
                    {TReportPeriod::Today, TReportPeriod::Yesterday, TReportPeriod::ThisWeek, TReportPeriod::LastWeek,
                     TReportPeriod::ThisMonth, TReportPeriod::LastMonth},
                    cv::TBoundForm::DateAndTime,
                    false}) {
  setObjectName(QStringLiteral("frmDetailLuckDraw"));
  GrdGood = MakeGrid({{"日期", 98}, {"奖项", 68}, {"类型", 74}, {"获奖人", 96}, {"奖品", 124, true}, {"时间", 184}});
  FormCreate();
}

void TfrmDetailLuckDraw::Refresh(const cv::TPeriodBounds& Bounds) {
  // The first column and the first sort key are the first ten characters of F5. Rows then sort by
  // award and winner in Chinese order, and finally by the full F5.
  FillGrid(GrdGood, ReadRows("SELECT substr(F5, 1, 10), F1, F3, F2, F4, F5 FROM T14 WHERE F5 >= ? AND F5 < ?"
                             " ORDER BY substr(F5, 1, 10), F1 COLLATE PINYIN, F2 COLLATE PINYIN, F5",
                             Bounds));
}
