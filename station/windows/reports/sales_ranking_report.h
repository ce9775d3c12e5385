#pragma once
// TfrmSaleOrder, the sales ranking ("商品销售排行"): the goods sold in a period, one row per
// name, unit and price, largest first by quantity ("按数量排序", chosen on opening) or by amount
// ("按金额排序").
//
// Opened modally from the main window's toolbar ("销售排行"). Main (GUI) thread only; the data
// module and the clock must outlive the window.

#include "station/windows/reports/report_frame.h"

class TfrmSaleOrder : public TReportFrame {
  Q_OBJECT

 public:
  TfrmSaleOrder(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock);

  TListGrid* GrdGood = nullptr;

 protected:
  void Refresh(const cv::TPeriodBounds& Bounds) override;
};
