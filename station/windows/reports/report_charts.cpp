#include "station/windows/reports/report_charts.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QPieLegendMarker>
#include <QPieSlice>

#include "station/windows/common/station_font.h"

namespace cv {

QChartView* MakeReportChart(QWidget* Parent, const QRect& Bounds) {
  auto* chart = new QChart();
  chart->setTitle(QString());
  chart->setBackgroundBrush(QColor(0xC9, 0xC9, 0xC9));
  chart->setBackgroundRoundness(0);
  chart->setPlotAreaBackgroundBrush(Qt::white);
  chart->setPlotAreaBackgroundVisible(true);
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->setFont(StationFont(9));
  // The chart fills its view: no lighter band of the view around the grey.
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  auto* view = new QChartView(chart, Parent);
  view->setObjectName(QStringLiteral("chtItem"));
  view->setBackgroundBrush(QColor(0xC9, 0xC9, 0xC9));
  view->setRenderHint(QPainter::Antialiasing);
  view->setFrameShape(QFrame::NoFrame);
  view->setGeometry(Bounds);
  return view;
}

QString ChartText(const QString& Text) { return Text.toHtmlEscaped(); }

QString PercentMark(double Share) {
  QString t = QString::number(Share * 100.0, 'f', 2);
  while (t.endsWith(QLatin1Char('0'))) t.chop(1);
  if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  if (t == QLatin1String("-0")) t = QStringLiteral("0");
  return t + QStringLiteral(" %");
}

}  // namespace cv

TPieReportFrame::TPieReportFrame(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock, cv::TReportSetup Setup)
    : TReportFrame(Owner, DataModule, Clock, std::move(Setup)) {
  chtItem = cv::MakeReportChart(this, QRect(80, 58, 529, 364));
  FSeries = new QPieSeries();
  FSeries->setObjectName(QStringLiteral("FSeries"));
  // Room around the disc for the percentage marks, which Qt Charts cuts at the plot's edge.
  FSeries->setPieSize(0.62);
  chtItem->chart()->addSeries(FSeries);
  chtItem->chart()->legend()->setAlignment(Qt::AlignRight);
}

std::vector<cv::TPieSlice> TPieReportFrame::Slices() const { return FSlices; }

void TPieReportFrame::ClearPie() {
  FSeries->clear();
  FSlices.clear();
}

void TPieReportFrame::ShowPie(const std::vector<cv::TPieSlice>& Slices) {
  ClearPie();
  FSlices = Slices;
  double total = 0;
  for (const cv::TPieSlice& s : Slices) total += s.Value;
  QPieSlice* biggest = nullptr;
  for (const cv::TPieSlice& s : Slices) {
    QPieSlice* slice = FSeries->append(QString(), s.Value);
    slice->setLabel(cv::PercentMark(total != 0 ? s.Value / total : 0));
    slice->setLabelVisible(true);
    slice->setLabelFont(cv::StationFont(9));
    if (biggest == nullptr || s.Value > biggest->value()) biggest = slice;
  }
  if (biggest != nullptr) {
    biggest->setExploded(true);
    biggest->setExplodeDistanceFactor(0.30);
  }
  // The legend names the groups; its markers follow the slices in order.
  const QList<QLegendMarker*> markers = chtItem->chart()->legend()->markers(FSeries);
  QLegend* legend = chtItem->chart()->legend();
  const QFontMetrics metrics(legend->font());
  int widest = 0;
  for (qsizetype i = 0; i < markers.size() && size_t(i) < Slices.size(); ++i) {
    markers[i]->setLabel(cv::ChartText(Slices[size_t(i)].Name));
    widest = std::max(widest, metrics.horizontalAdvance(Slices[size_t(i)].Name));
  }
  // Qt Charts gives a legend on the right only the width it asks for and shortens longer names
  // with "..."; ask for the longest name's width beside its marker, up to half the chart, so a
  // call problem's whole text shows.
  const int marker = metrics.height();
  legend->setMinimumWidth(std::min<qreal>(widest + 2 * marker + 16, chtItem->width() / 2));
}
