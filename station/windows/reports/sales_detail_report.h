#pragma once
// TfrmStatSale, the sales detail report ("商品销售明细"): every sale of today, yesterday, this
// week or last week in order of sale time, with the period's total amount on the strip.
//
// Opened modally from the main window's toolbar ("销售明细"). Main (GUI) thread only; the data
// module and the clock must outlive the window.

#include "station/windows/reports/report_frame.h"

class TfrmStatSale : public TReportFrame {
  Q_OBJECT

 public:
  TfrmStatSale(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock);

  TListGrid* GrdGood = nullptr;

 protected:
  void Refresh(const cv::TPeriodBounds& Bounds) override;
};
