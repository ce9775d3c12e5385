#pragma once
// The report windows on a fresh database (from station/db/schema.sql, seeded by the test), the
// station's data module opened on it, a fake clock at Monday 2026-12-14 09:30:15, and recorded
// message boxes (never shown). Windows are shown offscreen and driven with the mouse and keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/message_box.h"
#include "controls/page_strips.h"
#include "station/db/data_module.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/reports/report_charts.h"
#include "station/windows/reports/report_frame.h"
#include "tests/station/db/db_fixture.h"

inline void PrintTo(const QString& S, std::ostream* Os) { *Os << S.toStdString(); }

namespace rptest {

using TRows = std::vector<std::vector<std::string>>;
using TPie = std::vector<std::pair<std::string, double>>;

// The groups of a pie window and their values, in slice order.
inline TPie Pie(const TPieReportFrame& W) {
  TPie s;
  for (const cv::TPieSlice& p : W.Slices()) s.emplace_back(p.Name.toStdString(), p.Value);
  return s;
}

inline cv::TLocalTime TestNow() { return {2026, 12, 14, 9, 30, 15, 42, 1}; }

class TReportTest : public cv::test::TDbFixture {
 protected:
  void SetUp() override {
    TDbFixture::SetUp();
    Clock = std::make_unique<cv::TFakeClock>(1000000, TestNow());
    cv::SetMessageBoxBackEnd([this](const std::string& Text, const std::string&, uint32_t Flags) {
      Boxes.push_back(Text);
      return cv::DefaultButtonOf(Flags);
    });
  }
  void TearDown() override {
    cv::SetMessageBoxBackEnd({});
    Module.reset();
  }

  // Opens the data module (after the test's rows are in) and shows a report window on it.
  template <class TWindow>
  std::unique_ptr<TWindow> Open() {
    if (!Module) {
      Module = std::make_unique<TBaseDataModule>();
      EXPECT_TRUE(Module->Open(DbPath().string()));
    }
    auto w = std::make_unique<TWindow>(nullptr, *Module, *Clock);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
  }

  // Picks a tab with the mouse, as the operator does.
  static void PickTab(TReportFrame& W, int Tab) {
    TXWSkinTab* tabs = W.XWSkinTab1;
    const TXWSkinPageItem& item = tabs->Item(Tab);
    const QPoint at(item.Left + item.Width / 2, tabs->height() / 2);
    // Qt drops a move to where the pointer already is (as after the same pick in an earlier
    // window), and the strip acts only on a caption the pointer moved onto: leave it first.
    QTest::mouseMove(tabs, QPoint(1, 1));
    QTest::mouseMove(tabs, at);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, at);
    ASSERT_EQ(tabs->Index(), Tab);
  }
  static void PickOption(QRadioButton* Option) { QTest::mouseClick(Option, Qt::LeftButton, {}, QPoint(6, Option->height() / 2)); }

  // The shown columns of every data row; the empty list gives no rows.
  static TRows Shown(TListGrid* Grid) {
    TRows rows;
    for (int r = Grid->FixedRows(); r < Grid->RowCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < int(Grid->Style().Columns.size()); ++c) row.push_back(Grid->Cells(c, r).toStdString());
      rows.push_back(std::move(row));
    }
    if (Grid->IsEmptyList()) rows.clear();
    return rows;
  }
  static std::vector<std::string> Header(TListGrid* Grid) {
    std::vector<std::string> h;
    for (int c = 0; c < int(Grid->Style().Columns.size()); ++c) h.push_back(Grid->Cells(c, 0).toStdString());
    return h;
  }

  std::unique_ptr<cv::TFakeClock> Clock;
  std::unique_ptr<TBaseDataModule> Module;
  std::vector<std::string> Boxes;
};

}  // namespace rptest
