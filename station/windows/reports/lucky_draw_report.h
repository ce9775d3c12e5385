#pragma once
// TfrmStatLuckDraw, the lucky-draw statistics ("抽奖统计"): the wins of a week or a month
// counted by prize ("按奖品", chosen on opening; every draw) or by winning member card
// ("按获奖会员"; draws among member cards only), most wins first. Esc does not close it; its
// caption bar does.
//
// Opened modally from the main window's toolbar ("抽奖统计"). Main (GUI) thread only; the data
// module and the clock must outlive the window.

#include "station/windows/reports/report_frame.h"

class TfrmStatLuckDraw : public TReportFrame {
  Q_OBJECT

 public:
  TfrmStatLuckDraw(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock);

  TListGrid* GrdGood = nullptr;

 protected:
  void Refresh(const cv::TPeriodBounds& Bounds) override;
};
