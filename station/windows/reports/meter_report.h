#pragma once
// TfrmStatWater, the meter chart ("水电统计"): the average use per day of electricity ("电表",
// chosen on opening) or water ("水表") between consecutive readings of a week or a month, as a
// line whose points stand one after another, each labelled with its later reading's date.
//
// Opened modally from the main window's toolbar ("水电统计"). Main (GUI) thread only; the data
// module and the clock must outlive the window.

#include <QBarCategoryAxis>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>

#include "station/windows/reports/report_frame.h"

class TfrmStatWater : public TReportFrame {
  Q_OBJECT

 public:
  TfrmStatWater(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock);

  QChartView* chtItem = nullptr;
  QLineSeries* FSeries = nullptr;  // owned by the chart; x is the point's place, 0, 1, 2, ...
  QBarCategoryAxis* DateAxis = nullptr;
  QValueAxis* ValueAxis = nullptr;

 protected:
  void Refresh(const cv::TPeriodBounds& Bounds) override;
};
