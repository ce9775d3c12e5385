#pragma once
// TfrmuSaleDistribute, the sales distribution ("商品销售分布"): how a week's or a month's sales
// amount divides among goods categories ("按商品类别", chosen on opening) or promotions
// ("按促销类别"), as a pie, smallest share first.
//
// Opened modally from the main window's toolbar ("销售分布"). Main (GUI) thread only; the data
// module and the clock must outlive the window.

#include "station/windows/reports/report_charts.h"

class TfrmuSaleDistribute : public TPieReportFrame {
  Q_OBJECT

 public:
  TfrmuSaleDistribute(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock);

 protected:
  void Refresh(const cv::TPeriodBounds& Bounds) override;
};
