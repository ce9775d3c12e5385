#pragma once
// Lays out the main window's toolbar: for each page an ordered row of controls (buttons and
// separator pictures). Showing a page hides the previous page's controls and places the new
// page's left to right. Not a widget.
//
// Tags (the widget property "Tag", see SetTag) with a meaning here: 10000 marks a separator the
// manager made and owns; 99999 a control that keeps its place in the row but is never shown.
//
// Main (GUI) thread only. Controls passed in stay the caller's; separators are the manager's
// (tracked by QPointer, so a parent that deletes them first leaves nothing dangling).

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <vector>

namespace cv {

constexpr int SeparatorTag = 10000;
constexpr int HiddenTag = 99999;

int GetTag(const QWidget* w);
void SetTag(QWidget* w, int tag);

struct TToolbarItem {
  int Width;
  int Tag;
};
struct TToolbarPlace {
  int Left;
  int Top;
  bool Visible;
  friend bool operator==(const TToolbarPlace&, const TToolbarPlace&) = default;
};
// Places of a page's controls: from leftStart, gap between neighbours; separators at
// separatorTop, others at buttonTop; tag 99999 keeps its place but stays hidden.
std::vector<TToolbarPlace> ToolbarLayout(const std::vector<TToolbarItem>& items, int leftStart = 10,
                                         int buttonTop = 38, int separatorTop = 29, int gap = 5);

}  // namespace cv

class TXWBtnPageMgr {
 public:
  // max(pageCount, 1) empty pages; the template (not owned) is hidden and gives every separator
  // its picture and parent.
  TXWBtnPageMgr(int pageCount, QLabel* separatorTemplate);
  ~TXWBtnPageMgr();
  TXWBtnPageMgr(const TXWBtnPageMgr&) = delete;
  TXWBtnPageMgr& operator=(const TXWBtnPageMgr&) = delete;

  int Count() const { return int(FPages.size()); }
  // Sets page `index`'s controls in display order, nullptr standing for a separator; replaces
  // (and frees) the page's earlier separators. Out-of-range pages are ignored.
  void AddPage(int index, std::initializer_list<QWidget*> controls);
  void AddPage(int index, const std::vector<QWidget*>& controls);
  // Hides the current page's controls and places page `index`'s. Out of range: nothing.
  void ShowPage(int index);
  int CurrentPage() const { return FCurrentPage; }
  // Controls of a page (separators included); null entries are separators already deleted.
  std::vector<QWidget*> PageControls(int index) const;

  int LeftStart = 10;
  int ButtonTop = 38;
  int SeparatorTop = 29;
  int Gap = 5;

 private:
  void FreeSeparators(std::vector<QPointer<QWidget>>& page);

  std::vector<std::vector<QPointer<QWidget>>> FPages;
  QPointer<QLabel> FSeparatorTemplate;
  int FCurrentPage = -1;
};
