// The report page of the main window's toolbar: each button opens its report, modally, on the
// station's own database, and the window goes when it is closed.
#include "tests/station/windows/main/main_window_fixture.h"

#include <QDialog>
#include <QTimer>

#include "station/windows/common/picture_button.h"
#include "station/windows/reports/report_frame.h"

namespace mwtest {
namespace {

// Puts one sale row in the station's database before opening, so the sales detail report has
// exactly one row of the station's own to show.
TEST_F(TMainWindowTest, EveryReportButtonOpensItsReportModally) {
  Exec("INSERT INTO T2(F2, F5, F6, F11) VALUES('可口可乐', 2, 6, '2026-12-14 08:00:00:000');");
  Open();
  // Switches the toolbar to page 1, the one holding the report buttons; each button must be
  // visible there or the loop fails at once.
  Window->XWSkinPage1PageChangeEvent(Window->XWSkinPage1, 1);
  const std::pair<const char*, const char*> buttons[] = {
      {"PNGStatLuckDraw", "抽奖统计"},    {"PNGDetailLuckDraw", "抽奖明细"}, {"PNGStatSale", "商品销售明细"},
      {"PNGSaleOrder", "商品销售排行"},   {"PNGSaleDistribute", "商品销售分布"}, {"PNGStatWater", "水电统计"},
      {"PNGStatCollar", "易耗领用统计"}, {"PNGStatService", "呼叫服务统计"}};
  for (const auto& [name, caption] : buttons) {
    SCOPED_TRACE(name);
    auto* button = Window->findChild<TPNGButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QString seen;
    bool modal = false;
    QPointer<QWidget> opened;
    // The click runs the report's modal loop and returns only when the dialog closes, so the
    // checks go on a zero-delay timer that fires inside that loop; if no modal widget is active it
    // records nothing and the caption check below fails.
    QTimer::singleShot(0, [&] {
      opened = QApplication::activeModalWidget();
      if (opened == nullptr) return;
      seen = opened->windowTitle();
      modal = opened->isModal() && opened->parentWidget() == Window.get();
      if (auto* sale = qobject_cast<TReportFrame*>(opened.data()); sale && seen == QStringLiteral("商品销售明细")) {
        EXPECT_EQ(sale->findChild<TListGrid*>(QStringLiteral("GrdGood"))->DataRowCount(), 1) << "the station's rows";
      }
      // Rejecting the dialog ends its modal loop, which lets the mouse click return and the loop
      // move on to the next button.
      static_cast<QDialog*>(opened.data())->reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(seen.toStdString(), caption);
    EXPECT_TRUE(modal);
    // A QPointer turns null when its widget is deleted, so this tells a report freed on close from
    // one merely hidden.
    EXPECT_TRUE(opened.isNull()) << "freed when closed";
  }
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
}  // namespace mwtest
