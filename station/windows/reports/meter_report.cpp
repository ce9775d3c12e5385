/*
 * Builds the meter chart window. The constructor puts one line series on a chart, attached to a
 * category axis of dates and a value axis. Refresh reads the T13 readings of the chosen meter
 * kind, turns them into averages per day with MeterAverages, and replaces the series' points, the
 * date labels and the value range.
 */
#include "station/windows/reports/meter_report.h"

#include <QRadioButton>

#include <algorithm>
#include <cmath>

#include "station/windows/common/station_font.h"
#include "station/windows/reports/report_charts.h"
#include "station/windows/reports/report_figures.h"

using cv::TReportPeriod;

TfrmStatWater::TfrmStatWater(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock)
    : TReportFrame(Owner, DataModule, Clock,
                   {"水电统计",
                    {TReportPeriod::ThisWeek, TReportPeriod::LastWeek, TReportPeriod::ThisMonth,
                     TReportPeriod::LastMonth},
                    cv::TBoundForm::DateOnly,
                    true}) {
  setObjectName(QStringLiteral("frmStatWater"));
  MakeOptions("电表", 488, 61, "水表", 592, 61, QColor(0xE1, 0xE1, 0xE1));
  chtItem = cv::MakeReportChart(this, QRect(8, 58, 673, 364));
  QChart* chart = chtItem->chart();
  FSeries = new QLineSeries();
  FSeries->setObjectName(QStringLiteral("FSeries"));
  FSeries->setName(QStringLiteral("水表"));
  chart->addSeries(FSeries);
  DateAxis = new QBarCategoryAxis();
  DateAxis->setLabelsFont(cv::StationFont(8));
  DateAxis->setLabelsAngle(-90);
  // A month of dates stands upright side by side; Qt Charts would cut them to dots.
  DateAxis->setTruncateLabels(false);
  ValueAxis = new QValueAxis();
  ValueAxis->setLabelsFont(cv::StationFont(8));
  ValueAxis->setLabelFormat(QStringLiteral("%g"));
  chart->addAxis(DateAxis, Qt::AlignBottom);
  chart->addAxis(ValueAxis, Qt::AlignLeft);
  FSeries->attachAxis(DateAxis);
  FSeries->attachAxis(ValueAxis);
  FormCreate();
}

void TfrmStatWater::Refresh(const cv::TPeriodBounds& Bounds) {
  const bool power = RadioButton2->isChecked();
  // F5=0 selects electricity readings and F5=1 water readings; the checked option picks both the
  // query and the series name.
  const std::string sql = power ? "SELECT F1, F2 FROM T13 WHERE F1 >= ? AND F1 < ? AND F5=0 ORDER BY F1"
                                : "SELECT F1, F2 FROM T13 WHERE F1 >= ? AND F1 < ? AND F5=1 ORDER BY F1";
  FSeries->setName(power ? QStringLiteral("电表") : QStringLiteral("水表"));
  // Points and categories are cleared before the read, so a read that throws leaves an empty
  // chart.
  FSeries->clear();
  DateAxis->clear();
  const cv::TReportRows rows = ReadRows(sql, Bounds);
  std::vector<cv::TMeterReading> readings;
  readings.reserve(rows.size());
  for (const std::vector<std::string>& r : rows) readings.push_back({r[0], r[1]});
  const cv::TMeterAverages averages = cv::MeterAverages(readings);

  QStringList dates;
  QList<QPointF> points;
  // low and high start at zero, so the range always includes zero. Values from 3 to 8 give 0 to
  // 8.4 before applyNiceNumbers rounds it.
  double low = 0, high = 0;
  for (const cv::TMeterPoint& p : averages.Points) {
    // x is the point's index, so the nth point sits on the nth date category whatever the gap
    // between readings.
    points.append(QPointF(double(points.size()), p.Value));
    dates.append(cv::ChartText(QString::fromStdString(p.Label)));
    low = std::min(low, p.Value);
    high = std::max(high, p.Value);
  }
  DateAxis->append(dates);
  FSeries->replace(points);
  // The value axis takes in every point and zero, with a little room above the highest.
  ValueAxis->setRange(low, high > low ? high + (high - low) * 0.05 : low + 1);
  ValueAxis->applyNiceNumbers();
  // The error is thrown only after the series and axes are filled, so any points MeterAverages
  // returned with it stay on screen.
  if (!averages.Error.empty()) throw cv::EReportConvertError(averages.Error);
}
