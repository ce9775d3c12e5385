#pragma once
// TfrmStatCollar, the consumables usage report ("易耗领用统计"): for a week or a month, how much
// of each consumable the staff took beside how much its plan allows for the whole period, each
// item taken beyond its plan in red, and their count on the strip ("共有 n 项物品超出警戒线").
// A week lists the items planned per day or per week, a month also those planned per month.
//
// Opened modally from the main window's toolbar ("易耗统计"). Main (GUI) thread only; the data
// module and the clock must outlive the window.

#include "station/windows/reports/report_frame.h"

class TfrmStatCollar : public TReportFrame {
  Q_OBJECT

 public:
  TfrmStatCollar(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock);

  // Columns 0 to 5 are shown; value 6 of a row is its flag, "1" when it is over the plan.
  TListGrid* GrdGood = nullptr;
  static constexpr int FlagColumn = 6;

 protected:
  void Refresh(const cv::TPeriodBounds& Bounds) override;
};
