#pragma once
// TReportFrame, what the station's eight report windows share: the 688 x 429 tool dialog with
// its caption bar, the strip of period tabs with at most two option buttons and a summary
// label at its right end, the moment the window was opened (every period is computed from it),
// the refresh that a tab or an option click runs, and the reading of one statement's rows for
// the current period. Each report window derives from it, makes its grid or chart and says
// what its refresh queries and shows.
//
// A refresh computes the period, reads the rows of its statement under the data module's lock
// (one statement; the rows are copied out and the lock let go before anything is shown), then
// fills the grid or chart. An error (the database, a field that does not convert) ends that
// refresh: what was shown before the error stays, and the operator sees the error's own text;
// the window stays usable. The window never writes to the database.
//
// Main (GUI) thread only. The data module and the clock must outlive the window.

#include <QColor>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/reports/report_periods.h"

class QKeyEvent;
class QLabel;
class QRadioButton;
class TBaseDataModule;
class TXWSkinForm;
class TXWSkinTab;

namespace cv {

// The rows of a statement, each field as the database layer writes it as text (NULL empty).
using TReportRows = std::vector<std::vector<std::string>>;

struct TReportSetup {
  const char* Caption = "";
  std::vector<TReportPeriod> Tabs;  // in the strip's order; index 0 is current on opening
  TBoundForm Form = TBoundForm::DateAndTime;
  bool EscCloses = true;
};

// A grid column of a report: its caption and width, and whether its text is left-aligned.
struct TReportColumn {
  const char* Title;
  int Width;
  bool Left = false;
};

}  // namespace cv

class TReportFrame : public QDialog {
  Q_OBJECT

 public:
  ~TReportFrame() override;

  // The refresh: a tab click (the strip fires it only when another tab becomes current), an
  // option click and the window's creation run it with the strip's current tab.
  void XWSkinTab1TabChangeEvent(QObject* Sender, int Index);

  const cv::TLocalTime& OpenedAt() const { return FOpenedAt; }
  // The bounds of the current tab's period.
  cv::TPeriodBounds CurrentBounds() const;
  cv::TReportPeriod CurrentPeriod() const;

  TXWSkinForm* XWSkinForm1 = nullptr;
  TXWSkinTab* XWSkinTab1 = nullptr;
  QLabel* Label1 = nullptr;              // windows with a summary label
  QRadioButton* RadioButton1 = nullptr;  // windows with options; RadioButton2 is checked first
  QRadioButton* RadioButton2 = nullptr;

 protected:
  TReportFrame(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock, cv::TReportSetup Setup);

  // The last step of a window's creation, once its content is made: adds the tabs, notes the
  // opening time and refreshes with the first tab.
  void FormCreate();
  // What a refresh queries and shows for the period Bounds. Throws to end the refresh.
  virtual void Refresh(const cv::TPeriodBounds& Bounds) = 0;

  // Reads every row of Sql, whose first two parameters are the period's bounds A and B.
  cv::TReportRows ReadRows(const std::string& Sql, const cv::TPeriodBounds& Bounds);

  // The summary label, right-aligned so that its text ends where the design's caption ended
  // (Left + the width of DesignCaption), and the pair of options (RadioButton2 checked).
  void MakeLabel(int Left, int Top, const char* DesignCaption, const QColor& Colour = QColor());
  void SetLabel1(const QString& Text);
  void MakeOptions(const char* Caption2, int Left2, int Width2, const char* Caption1, int Left1, int Width1,
                   const QColor& Colour);
  // GrdGood at 18, 54, 650 x 354 with the report's columns and Hidden values riding along.
  TListGrid* MakeGrid(const std::vector<cv::TReportColumn>& Columns, int Hidden = 0,
                      std::function<QColor(int Row)> RowTextColor = {});
  // Shows Rows in the grid: the header and one blank row when there are none.
  static void FillGrid(TListGrid* Grid, const cv::TReportRows& Rows);

  void keyPressEvent(QKeyEvent* Event) override;

 private:
  TBaseDataModule& FDataModule;
  cv::IClock& FClock;
  cv::TReportSetup FSetup;
  cv::TLocalTime FOpenedAt;
  int FLabelRight = 0;
};
