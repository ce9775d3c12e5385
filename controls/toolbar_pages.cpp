/*
 * Keeps one ordered list of QPointer-tracked controls for each toolbar page. AddPage fills a page
 * and creates labels for separators; ShowPage hides the previous page and moves the new page's
 * live controls to places from ToolbarLayout. Tags stored as a widget property mark separators and
 * hidden controls.
 */
#include "controls/toolbar_pages.h"

#include <QVariant>

#include <algorithm>

namespace cv {

// A null widget, or one without the property, gives 0.
int GetTag(const QWidget* w) { return w != nullptr ? w->property("Tag").toInt() : 0; }

void SetTag(QWidget* w, int tag) { w->setProperty("Tag", tag); }

std::vector<TToolbarPlace> ToolbarLayout(const std::vector<TToolbarItem>& items, int leftStart,
                                         int buttonTop, int separatorTop, int gap) {
  std::vector<TToolbarPlace> places;
  int x = leftStart;
  for (const TToolbarItem& it : items) {
    // Hidden controls still move x on; e.g. widths 40, 2, 40 tagged 0, 10000, 99999, from 10 with
    // gap 5, give (10, 38, shown), (55, 29, shown), (62, 38, hidden).
    places.push_back({x, it.Tag == SeparatorTag ? separatorTop : buttonTop, it.Tag != HiddenTag});
    x += it.Width + gap;
  }
  return places;
}

}  // namespace cv

TXWBtnPageMgr::TXWBtnPageMgr(int pageCount, QLabel* separatorTemplate)
    : FPages(size_t(std::max(pageCount, 1))), FSeparatorTemplate(separatorTemplate) {
  if (separatorTemplate != nullptr) separatorTemplate->setVisible(false);
}

TXWBtnPageMgr::~TXWBtnPageMgr() {
  // Frees only the separators the manager made; the caller's controls are left alone.
  for (auto it = FPages.rbegin(); it != FPages.rend(); ++it) FreeSeparators(*it);
}

void TXWBtnPageMgr::FreeSeparators(std::vector<QPointer<QWidget>>& page) {
  for (auto it = page.rbegin(); it != page.rend(); ++it)
    // The manager made the separators (on the toolbar): a page it rebuilds or its own end removes
    // them; QPointer skips one the toolbar already destroyed.
    if (*it && cv::GetTag(*it) == cv::SeparatorTag) delete it->data();
}

void TXWBtnPageMgr::AddPage(int index, std::initializer_list<QWidget*> controls) {
  AddPage(index, std::vector<QWidget*>(controls));
}

void TXWBtnPageMgr::AddPage(int index, const std::vector<QWidget*>& controls) {
  if (index < 0 || index >= Count()) return;
  auto& page = FPages[size_t(index)];
  // Earlier separators are freed before the list is cleared; otherwise nothing would still reach
  // them.
  FreeSeparators(page);
  page.clear();
  for (QWidget* c : controls) {
    if (c != nullptr) {
      c->setVisible(false);
      page.emplace_back(c);
      continue;
    }
    // A separator takes the template's parent and picture and is sized to fit; without a template
    // it has no parent.
    auto* sep = new QLabel(FSeparatorTemplate ? FSeparatorTemplate->parentWidget() : nullptr);
    if (FSeparatorTemplate) sep->setPixmap(FSeparatorTemplate->pixmap());
    sep->adjustSize();
    sep->setVisible(false);
    cv::SetTag(sep, cv::SeparatorTag);
    page.emplace_back(sep);
  }
}

void TXWBtnPageMgr::ShowPage(int index) {
  if (index < 0 || index >= Count()) return;
  if (FCurrentPage >= 0)
    for (auto& c : FPages[size_t(FCurrentPage)])
      if (c) c->setVisible(false);
  FCurrentPage = index;
  std::vector<QWidget*> live;
  std::vector<cv::TToolbarItem> items;
  // Deleted controls are skipped, so they take no room; widths are read at this moment.
  for (auto& c : FPages[size_t(index)]) {
    if (!c) continue;
    live.push_back(c);
    items.push_back({c->width(), cv::GetTag(c)});
  }
  const auto places = cv::ToolbarLayout(items, LeftStart, ButtonTop, SeparatorTop, Gap);
  for (size_t i = 0; i < live.size(); ++i) {
    live[i]->move(places[i].Left, places[i].Top);
    live[i]->setVisible(places[i].Visible);
  }
}

std::vector<QWidget*> TXWBtnPageMgr::PageControls(int index) const {
  std::vector<QWidget*> out;
  if (index < 0 || index >= Count()) return out;
  for (const auto& c : FPages[size_t(index)]) out.push_back(c.data());
  return out;
}
