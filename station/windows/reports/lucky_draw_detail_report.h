#pragma once
// TfrmDetailLuckDraw, the lucky-draw detail ("抽奖明细"): every win of a period, by date, award
// and winner: the date, award, kind of draw, winner, prize and the full time of the draw.
// Esc does not close it; its caption bar does.
//
// Opened modally from the main window's toolbar ("抽奖明细"). Main (GUI) thread only; the data
// module and the clock must outlive the window.

#include "station/windows/reports/report_frame.h"

class TfrmDetailLuckDraw : public TReportFrame {
  Q_OBJECT

 public:
  TfrmDetailLuckDraw(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock);

  TListGrid* GrdGood = nullptr;

 protected:
  void Refresh(const cv::TPeriodBounds& Bounds) override;
};
