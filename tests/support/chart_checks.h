#pragma once
// Checks of what a Qt Charts view shows, beside screen_checks.h, for the tests of windows with
// charts (their programs link Qt Charts; the screen checks themselves do not): the texts a chart
// draws for its characters, and the texts as Qt Charts lays them out on screen, where a legend
// name too long for its room is shortened with "...".
//
// Main (GUI) thread only.

#include <QAbstractAxis>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QStringList>
#include <QTextDocument>

#include <vector>

#include "tests/support/screen_checks.h"

namespace cvtest {

// Chart texts may be markup; what shows is their plain text.
inline QString ChartPlain(const QString& Text) {
  QTextDocument doc;
  doc.setHtml(Text);
  return doc.toPlainText();
}

// The texts a chart draws: its title, the names in its legend, the marks of its slices and the
// names on its category axes, each in its own font. Where Qt Charts puts them is its own
// business: only their characters are checked here (see DrawnChartTexts for the rest).
inline bool ReadChart(const QWidget& Widget, std::vector<TShownText>& Texts) {
  const auto* view = qobject_cast<const QChartView*>(&Widget);
  if (view == nullptr || view->chart() == nullptr) return false;
  const QChart& chart = *view->chart();
  const auto add = [&](const QString& Text, const QFont& Font) {
    if (!Text.isEmpty()) Texts.push_back({&Widget, ChartPlain(Text), Font, QRect(), 0, QRect(), true});
  };
  add(chart.title(), chart.titleFont());
  if (chart.legend()->isVisible())
    for (const QLegendMarker* m : chart.legend()->markers()) add(m->label(), m->font());
  for (const QAbstractSeries* s : chart.series())
    if (const auto* pie = qobject_cast<const QPieSeries*>(s))
      for (const QPieSlice* slice : pie->slices())
        if (slice->isLabelVisible()) add(slice->label(), slice->labelFont());
  for (const QAbstractAxis* axis : chart.axes())
    if (const auto* categories = qobject_cast<const QBarCategoryAxis*>(axis))
      // categories() reads only, but Qt declares it without const.
      for (const QString& c : const_cast<QBarCategoryAxis*>(categories)->categories()) add(c, axis->labelsFont());
  return true;
}

// The texts Qt Charts has laid out in the view's scene (legend names, axis labels, the title),
// as they show: a name shortened to fit ends in "...".
inline QStringList DrawnChartTexts(const QChartView& View) {
  QStringList texts;
  if (View.scene() == nullptr) return texts;
  for (const QGraphicsItem* item : View.scene()->items()) {
    if (!item->isVisible()) continue;
    if (const auto* t = dynamic_cast<const QGraphicsTextItem*>(item))
      texts << t->toPlainText();
    else if (const auto* s = dynamic_cast<const QGraphicsSimpleTextItem*>(item))
      texts << s->text();
  }
  return texts;
}

// The names the legend shows, in marker order.
inline QStringList LegendNames(const QChartView& View) {
  QStringList names;
  for (const QLegendMarker* m : View.chart()->legend()->markers()) names << ChartPlain(m->label());
  return names;
}

}  // namespace cvtest
