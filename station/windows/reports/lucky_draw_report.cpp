/*
 * Builds the lucky-draw statistics window: a two-column grid of names and win counts, whose two
 * options switch Refresh between counting T14 rows grouped by F4 and grouped by F2.
 */
#include "station/windows/reports/lucky_draw_report.h"

#include <QRadioButton>

using cv::TReportPeriod;

TfrmStatLuckDraw::TfrmStatLuckDraw(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock)
    : TReportFrame(Owner, DataModule, Clock,
                   {"抽奖统计",
                    {TReportPeriod::ThisWeek, TReportPeriod::LastWeek, TReportPeriod::ThisMonth,
                     TReportPeriod::LastMonth},
                    cv::TBoundForm::DateOnly,
                    false}) {
  setObjectName(QStringLiteral("frmStatLuckDraw"));
  GrdGood = MakeGrid({{"奖品", 252, true}, {"数量", 84}});
  MakeOptions("按奖品", 488, 61, "按获奖会员", 576, 81, QColor(0xE1, 0xE1, 0xE1));
  FormCreate();
}

void TfrmStatLuckDraw::Refresh(const cv::TPeriodBounds& Bounds) {
  // Equal counts come by name in the Chinese order, so the list reads the same every time.
  if (RadioButton2->isChecked()) {
    // The first column's title is reset on every refresh to match the grouping, so switching
    // options also relabels it.
    GrdGood->SetColumnTitle(0, QStringLiteral("奖品"));
    FillGrid(GrdGood, ReadRows("SELECT F4, count(*) FROM T14 WHERE F5 >= ? AND F5 < ? GROUP BY F4"
                               " ORDER BY count(*) DESC, F4 COLLATE PINYIN",
                               Bounds));
  } else {
    GrdGood->SetColumnTitle(0, QStringLiteral("会员卡号"));
    // This grouping counts only rows whose F3 is '会员卡号', so draws among other kinds of entrant are
    // left out.
    FillGrid(GrdGood, ReadRows("SELECT F2, count(*) FROM T14 WHERE F5 >= ? AND F5 < ? AND F3='会员卡号' GROUP BY F2"
                               " ORDER BY count(*) DESC, F2 COLLATE PINYIN",
                               Bounds));
  }
}
