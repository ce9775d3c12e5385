#pragma once
// The charts of the station's reports, over Qt Charts: the chart view every chart window shows
// (grey background, white plot area, no title, the station's font), and TPieReportFrame, the
// frame of the two pie windows (sales distribution, service calls) with its one pie series.
//
// A pie here is flat (Qt Charts draws no tilted disc). Each slice has one label, which Qt Charts
// shows both beside the slice and in the legend; the slice shows its share in percent and the
// legend's marker is given the group's name, so both are on screen. Names from the database
// (goods categories, promotions, problem texts) are escaped before Qt Charts sees them, because
// its labels read markup: they always show as typed.
//
// Main (GUI) thread only.

#include <QChart>
#include <QChartView>
#include <QPieSeries>
#include <QString>

#include <vector>

#include "station/windows/reports/report_frame.h"

namespace cv {

// A chart view at Bounds of Parent, named "chtItem", in the reports' look.
QChartView* MakeReportChart(QWidget* Parent, const QRect& Bounds);

// Text for a Qt Charts label that shows Text as typed.
QString ChartText(const QString& Text);

// A share (0..1) as a pie mark: percent with at most two decimals, "35.25 %", "50 %".
QString PercentMark(double Share);

struct TPieSlice {
  QString Name;
  double Value = 0;
};

}  // namespace cv

class TPieReportFrame : public TReportFrame {
  Q_OBJECT

 public:
  QChartView* chtItem = nullptr;
  QPieSeries* FSeries = nullptr;  // owned by the chart

  // The groups shown, in slice order, as the operator reads them in the legend (unescaped).
  std::vector<cv::TPieSlice> Slices() const;

 protected:
  TPieReportFrame(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock, cv::TReportSetup Setup);

  // Empties the pie; a refresh does it before it reads, so a failed read leaves an empty chart.
  void ClearPie();
  // Adds Slices in order; the biggest is pulled out by 30% of the radius.
  void ShowPie(const std::vector<cv::TPieSlice>& Slices);

 private:
  std::vector<cv::TPieSlice> FSlices;
};
