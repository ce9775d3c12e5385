#pragma once
// TfrmStatService, the service-call statistics ("呼叫服务统计"): a week's or a month's calls
// from the seats as a pie, by call type ("按呼叫类型", chosen on opening: network
// administrator, waiter, technician) or by the problem text the seat sent ("按呼叫问题"),
// fewest calls first.
//
// Opened modally from the main window's toolbar ("呼叫统计"). Main (GUI) thread only; the data
// module and the clock must outlive the window.

#include "station/windows/reports/report_charts.h"

class TfrmStatService : public TPieReportFrame {
  Q_OBJECT

 public:
  TfrmStatService(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock);

 protected:
  void Refresh(const cv::TPeriodBounds& Bounds) override;
};
