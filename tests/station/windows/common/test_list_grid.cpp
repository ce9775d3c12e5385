// The station's list grid: the click guard, the selection bar's colours, the word hit areas,
// rows and their removal, painting, the hand pointer, row actions and the double-click gesture.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <set>
#include <vector>

#include "base/clock.h"
#include "controls/skin_pictures.h"
#include "station/windows/common/click_guard.h"
#include "station/windows/common/list_grid.h"
#include "tests/controls/widget_util.h"

namespace {

using cvtest::Pixel;

// ---------------------------------------------------------------- pure parts

TEST(ClickGuard, LetsAnActionThroughOnly800MsAfterTheLastModulo2To32) {
  struct TCase {
    uint32_t Tag, Now;
    bool Pass;
  };
  const TCase cases[] = {
      {0, 0, false},                         // at start, within the first 800 ms of the tick
      {0, 799, false},                       //
      {0, 800, true},                        //
      {100000, 100799, false},               //
      {100000, 100800, true},                //
      {0xFFFFFF00u, 0x21Fu, false},          // 799 ms across the wrap of the tick
      {0xFFFFFF00u, 0x220u, true},           // 800 ms across the wrap
      {100000, 99999, true},                 // a tick before Tag is 2^32 - 1 ms later
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Tag << " -> " << c.Now);
    cv::TClickGuard g;
    g.Tag = c.Tag;
    EXPECT_EQ(g.Pass(c.Now), c.Pass);
    EXPECT_EQ(g.Tag, c.Pass ? c.Now : c.Tag) << "a refused action leaves no trace";
  }
}

TEST(ListGridColours, DarkenColorTakesRedAndBlueDownAndGreenTwoLess) {
  EXPECT_EQ(cv::DarkenColor(QColor(0, 128, 255), 3), QColor(0, 127, 252));
  EXPECT_EQ(cv::DarkenColor(QColor(0, 108, 195), 25), QColor(0, 85, 170));
  EXPECT_EQ(cv::DarkenColor(QColor(1, 0, 250), 3), QColor(0, 0, 247)) << "clamped at 0";
  EXPECT_EQ(cv::DarkenColor(QColor(255, 254, 255), -5), QColor(255, 255, 255)) << "clamped at 255";
}

TEST(ListGridColours, SelectionBarOfATwentyPixelCell) {
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  cv::PaintSelectionBar(p, QRect(5, 0, 20, 20));
  p.end();
  EXPECT_EQ(Pixel(img, 5, 0), qRgb(0, 127, 252) & 0xFFFFFF);
  EXPECT_EQ(Pixel(img, 24, 1), qRgb(0, 126, 249) & 0xFFFFFF);
  EXPECT_EQ(Pixel(img, 10, 19), qRgb(0, 108, 195) & 0xFFFFFF);
  for (int y = 2; y < 20; y += 2) EXPECT_EQ(Pixel(img, 12, y), qRgb(0, 85, 170) & 0xFFFFFF) << y;
  EXPECT_EQ(Pixel(img, 4, 5), 0u) << "nothing left of the cell";
  EXPECT_EQ(Pixel(img, 25, 5), 0u) << "nothing right of the cell";
}

TEST(ListGridGeometry, HitAreaIsTheWordCentredWithHalvesRoundedDown) {
  const QFont f = QApplication::font();
  const QFontMetrics fm(f);
  const QString word = QStringLiteral("已付款");
  const QRect cell(100, 40, 57, 20);
  const QRect hit = cv::ActionHitRect(cell, fm, word);
  EXPECT_EQ(hit.width(), fm.horizontalAdvance(word));
  EXPECT_EQ(hit.height(), fm.height());
  EXPECT_EQ(hit.left(), 100 + (57 - fm.horizontalAdvance(word)) / 2);
  EXPECT_EQ(hit.top(), 40 + (20 - fm.height()) / 2);
}

// ---------------------------------------------------------------- a grid on screen

// Three shown columns (the last an action), two hidden values, key column 0.
cv::TListGridStyle TestStyle(int Renumber = -1) {
  cv::TListGridStyle s;
  cv::TListColumn name;
  name.Title = QStringLiteral("名称");
  name.Width = 100;
  name.Align = cv::TCellAlign::Left;
  cv::TListColumn qty;
  qty.Title = QStringLiteral("数量");
  qty.Width = 50;
  qty.Color = QColor(255, 0, 0);
  cv::TListColumn act;
  act.Title = QStringLiteral("操作");
  act.Width = 80;
  act.Action = true;
  s.Columns = {name, qty, act};
  s.ValuesPerRow = 5;
  s.RenumberColumn = Renumber;
  return s;
}

QStringList Row(const QString& Name, const QString& Hidden = QString()) {
  return {Name, QStringLiteral("2"), QStringLiteral("删除"), Hidden, QStringLiteral("x")};
}

class ListGridTest : public ::testing::Test {
 protected:
  void Make(cv::TListGridStyle Style) {
    grid = std::make_unique<TListGrid>(std::move(Style));
    grid->resize(260, 200);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  }
  void SetUp() override {
    clock = std::make_unique<cv::TFakeClock>(1000000);
    clockGuard = std::make_unique<cv::TClockOverride>(*clock);
  }
  void TearDown() override {
    grid.reset();
    clockGuard.reset();
  }
  QPoint WordCentre(int Col, int Row) { return grid->ActionHitArea(Col, Row, grid->Cells(Col, Row)).center(); }
  void Release(QPoint At) {
    cvtest::SendMouse(grid->viewport(), QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
    cvtest::SendMouse(grid->viewport(), QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
  }
  // What a double click delivers: press, release, double click, release.
  void DoubleClick(QPoint At) {
    Release(At);
    cvtest::SendMouse(grid->viewport(), QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton);
    cvtest::SendMouse(grid->viewport(), QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
  }
  std::vector<QString> Names() {
    std::vector<QString> n;
    for (int r = grid->FixedRows(); r < grid->RowCount(); ++r) n.push_back(grid->Cells(0, r));
    return n;
  }

  std::unique_ptr<cv::TFakeClock> clock;
  std::unique_ptr<cv::TClockOverride> clockGuard;
  std::unique_ptr<TListGrid> grid;
};

TEST_F(ListGridTest, RowsCarryTheirHiddenValuesAndTheEmptyListIsOneEmptyRow) {
  Make(TestStyle());
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_TRUE(grid->IsEmptyList());
  EXPECT_EQ(grid->DataRowCount(), 0);
  EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("名称")) << "row 0 is the header";

  grid->AppendRows({Row(QStringLiteral("可乐"), QStringLiteral("id7"))});
  EXPECT_EQ(grid->RowCount(), 2) << "the empty list's row is filled first";
  EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("id7"));
  grid->AppendRows({Row(QStringLiteral("雪碧")), Row(QStringLiteral("红茶"))});
  EXPECT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->DataRowCount(), 3);
  EXPECT_EQ(grid->model()->columnCount(), 3) << "hidden values are no columns";
  EXPECT_EQ(grid->RowValues(3).size(), 5);

  grid->SetRowValues(2, {QStringLiteral("短")});
  EXPECT_EQ(grid->RowValues(2), QStringList({QStringLiteral("短"), "", "", "", ""})) << "padded to the row's values";
  grid->LoadRows({});
  EXPECT_TRUE(grid->IsEmptyList());
}

TEST_F(ListGridTest, RemovingARowMovesTheRowsBelowUpAndKeepsTheSelectionInPlace) {
  struct TCase {
    int Rows, Remove, Selected;
    std::vector<QString> Left;
    int SelectionAfter;
  };
  const TCase cases[] = {
      {1, 1, 1, {QString()}, 1},                          // the only row: emptied, not removed
      {5, 3, 3, {"r1", "r2", "r4", "r5"}, 3},             // the row below moves into its place
      {3, 3, 3, {"r1", "r2"}, 2},                         // the last row: selection to the new last
      {3, 1, 3, {"r2", "r3"}, 1},                         //
  };
  Make(TestStyle());
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rows << " rows, remove " << c.Remove);
    std::vector<QStringList> rows;
    for (int i = 1; i <= c.Rows; ++i) rows.push_back(Row(QStringLiteral("r%1").arg(i), QStringLiteral("h%1").arg(i)));
    grid->LoadRows(rows);
    grid->SetRow(c.Selected);
    grid->RemoveRow(c.Remove);
    EXPECT_EQ(Names(), c.Left);
    EXPECT_EQ(grid->Row(), c.SelectionAfter);
    if (c.Rows > c.Remove) {
      EXPECT_EQ(grid->Cells(3, c.Remove), QStringLiteral("h%1").arg(c.Remove + 1)) << "hidden values move too";
    }
  }
  grid->RemoveRow(0);
  grid->RemoveRow(7);
  EXPECT_EQ(grid->RowCount(), 3) << "rows outside the data rows are left alone";
}

TEST_F(ListGridTest, RemovingARowRenumbersTheRunningNumbers) {
  Make(TestStyle(1));
  grid->LoadRows({Row("a"), Row("b"), Row("c"), Row("d")});
  for (int r = 1; r <= 4; ++r) grid->SetCells(1, r, QString::number(r));
  grid->RemoveRow(2);
  EXPECT_EQ(Names(), std::vector<QString>({"a", "c", "d"}));
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(grid->Cells(1, r), QString::number(r));
}

TEST_F(ListGridTest, ARangeGridSelectsARunOfRowsAndRemovesItAtOnce) {
  cv::TListGridStyle style = TestStyle(1);
  style.RangeSelect = true;
  Make(style);
  grid->LoadRows({Row("a"), Row("b"), Row("c"), Row("d"), Row("e")});
  for (int r = 1; r <= 5; ++r) grid->SetCells(1, r, QString::number(r));
  const auto at = [&](int R) { return grid->CellRect(0, R).center(); };
  Release(at(2));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(4));
  int top = 0, bottom = 0;
  grid->Selection(top, bottom);
  EXPECT_EQ(top, 2);
  EXPECT_EQ(bottom, 4);
  grid->RemoveRows(top, bottom);
  EXPECT_EQ(Names(), std::vector<QString>({"a", "e"}));
  EXPECT_EQ(grid->Cells(1, 2), "2") << "renumbered";
  EXPECT_EQ(grid->Row(), 2);
  grid->RemoveRows(1, 2);
  EXPECT_TRUE(grid->IsEmptyList()) << "removing every row leaves the empty list";
  EXPECT_EQ(grid->RowCount(), 2);

  // Without RangeSelect the selection is the current row, whatever the modifiers.
  Make(TestStyle());
  grid->LoadRows({Row("a"), Row("b"), Row("c")});
  Release(at(1));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(3));
  grid->Selection(top, bottom);
  EXPECT_EQ(top, 3);
  EXPECT_EQ(bottom, 3);
}

TEST_F(ListGridTest, PaintsTheBarOnTheSelectedRowButNotOnItsActionWord) {
  Make(TestStyle());
  grid->LoadRows({Row("a"), Row("b")});
  grid->SetRow(1);
  const QImage shot = cvtest::Grab(grid->viewport());
  const QRect name = grid->CellRect(0, 1), action = grid->CellRect(2, 1), other = grid->CellRect(0, 2);
  EXPECT_EQ(Pixel(shot, name.right() - 2, name.top()), qRgb(0, 127, 252) & 0xFFFFFF) << "bar in a shown column";
  EXPECT_EQ(Pixel(shot, action.left() + 1, action.top() + 1), 0xFFFFFFu) << "the action cell of an occupied row stays white";
  EXPECT_EQ(Pixel(shot, other.right() - 2, other.top() + 1), 0xFFFFFFu) << "unselected rows are white";
  EXPECT_EQ(Pixel(shot, name.right() + 1, name.top() + 5), qRgb(192, 192, 192) & 0xFFFFFF) << "grid line";

  // The empty list's row: the bar covers the action column as well.
  grid->LoadRows({});
  const QImage empty = cvtest::Grab(grid->viewport());
  const QRect a = grid->CellRect(2, 1);
  EXPECT_EQ(Pixel(empty, a.left() + 1, a.top()), qRgb(0, 127, 252) & 0xFFFFFF);
}

TEST_F(ListGridTest, HeaderIsPaintedFromTheHeaderPicture) {
  Make(TestStyle());
  const QImage header = cvtest::Grab(grid->horizontalHeader());
  // Rows of the picture, stretched over a 20-pixel cell: the greys 222 on top, 129 in the middle.
  EXPECT_EQ(Pixel(header, 2, 0), qRgb(222, 222, 222) & 0xFFFFFF);
  EXPECT_EQ(Pixel(header, 2, 10), qRgb(129, 129, 129) & 0xFFFFFF);
  EXPECT_EQ(Pixel(header, 2, 19), qRgb(207, 207, 207) & 0xFFFFFF);
}

TEST_F(ListGridTest, HandPointerOnlyOverTheWordOfAnOccupiedRow) {
  Make(TestStyle());
  grid->LoadRows({Row("a"), QStringList{QString(), "", "删除"}});
  auto cursorAt = [&](QPoint p) {
    cvtest::SendMouse(grid->viewport(), QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    return grid->viewport()->cursor().shape();
  };
  EXPECT_EQ(cursorAt(WordCentre(2, 1)), Qt::PointingHandCursor);
  const QRect hit = grid->ActionHitArea(2, 1, QStringLiteral("删除"));
  EXPECT_EQ(cursorAt(QPoint(hit.left() - 3, hit.center().y())), Qt::ArrowCursor) << "beside the word";
  EXPECT_EQ(cursorAt(WordCentre(2, 2)), Qt::ArrowCursor) << "a row without its key value";
  EXPECT_EQ(cursorAt(grid->CellRect(0, 1).center()), Qt::ArrowCursor) << "not an action column";
}

TEST_F(ListGridTest, ReleaseOnTheWordActsAndBesideItDoesNothing) {
  Make(TestStyle());
  grid->LoadRows({Row("a"), Row("b"), QStringList{QString(), "", "删除"}});
  QSignalSpy actions(grid.get(), &TListGrid::ActionReleased);
  const QRect hit = grid->ActionHitArea(2, 2, QStringLiteral("删除"));
  Release(QPoint(hit.left() - 2, hit.center().y()));
  Release(grid->CellRect(1, 2).center());
  Release(WordCentre(2, 3));
  EXPECT_EQ(actions.count(), 0);
  Release(WordCentre(2, 2));
  ASSERT_EQ(actions.count(), 1);
  EXPECT_EQ(actions[0][0].toInt(), 2);
  EXPECT_EQ(actions[0][1].toInt(), 2);
}

TEST_F(ListGridTest, EveryGridDropsARowActionWithin800MsOfTheLast) {
  Make(TestStyle());
  grid->LoadRows({Row("a"), Row("b")});
  QSignalSpy actions(grid.get(), &TListGrid::ActionReleased);
  Release(WordCentre(2, 1));
  clock->Advance(799);
  Release(WordCentre(2, 2));
  EXPECT_EQ(actions.count(), 1);
  clock->Advance(1);
  Release(WordCentre(2, 2));
  EXPECT_EQ(actions.count(), 2);
}

// A double click on an action word whose first release removed its row: the row below has
// moved up under the pointer, and nothing may happen to it.
TEST_F(ListGridTest, DoubleClickOnAnActionWordActsOnce) {
  Make(TestStyle());
  grid->LoadRows({Row("a"), Row("b"), Row("c")});
  std::vector<QString> acted;
  QObject::connect(grid.get(), &TListGrid::ActionReleased, [&](int, int R) {
    acted.push_back(grid->Cells(0, R));
    grid->RemoveRow(R);
  });
  QSignalSpy doubles(grid.get(), &TListGrid::DoubleClicked);
  DoubleClick(WordCentre(2, 1));
  EXPECT_EQ(acted, std::vector<QString>({"a"}));
  EXPECT_EQ(doubles.count(), 0) << "within 800 ms of the row action";
  EXPECT_EQ(Names(), std::vector<QString>({"b", "c"}));

  // Later, a double click outside the action column is a double click on the current row.
  clock->Advance(800);
  DoubleClick(grid->CellRect(0, 2).center());
  EXPECT_EQ(acted.size(), 1u);
  ASSERT_EQ(doubles.count(), 1);
  EXPECT_EQ(doubles[0][0].toInt(), 2);
}

// One action per grid per 800 ms, whatever the mouse delivers. Each gesture comes on the
// action word of row 1 (or on the name, for the double clicks outside the word) without the
// clock moving; the owner removes the row it acts on, as the request lists do, and acts on a
// double click at once, as the service list does.
TEST_F(ListGridTest, OneActionPerGridWhateverMixOfClicksArrives) {
  using TEvents = std::vector<std::pair<QEvent::Type, bool>>;  // event, on the word (else the name)
  const auto press = QEvent::MouseButtonPress, release = QEvent::MouseButtonRelease,
             dbl = QEvent::MouseButtonDblClick;
  struct TCase {
    const char* Gesture;
    TEvents Events;
  };
  const TCase cases[] = {
      // Three fast clicks, or a double click and a click: Qt turns the second press into the
      // double click and leaves the third a press.
      {"three clicks", {{press, true}, {release, true}, {dbl, true}, {release, true},
                        {press, true}, {release, true}}},
      {"three clicks, the third taken for a double click too", {{press, true}, {release, true}, {dbl, true},
                                                               {release, true}, {dbl, true}, {release, true}}},
      {"two clicks far enough apart for no double click", {{press, true}, {release, true},
                                                           {press, true}, {release, true}}},
      {"double click beside the word, then click on it", {{press, false}, {release, false}, {dbl, false},
                                                          {release, false}, {press, true}, {release, true}}},
      {"click on the word, then double click beside it", {{press, true}, {release, true}, {press, false},
                                                           {release, false}, {dbl, false}, {release, false}}},
  };
  Make(TestStyle());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Gesture);
    grid->LoadRows({Row("a"), Row("b"), Row("c"), Row("d")});
    clock->Advance(800);
    std::vector<QString> acted;
    const QMetaObject::Connection a = QObject::connect(grid.get(), &TListGrid::ActionReleased, [&](int, int R) {
      acted.push_back(grid->Cells(0, R));
      grid->RemoveRow(R);
    });
    const QMetaObject::Connection d = QObject::connect(grid.get(), &TListGrid::DoubleClicked, [&](int R) {
      acted.push_back(grid->Cells(0, R));
      grid->RemoveRow(R);
    });
    for (const auto& [type, onWord] : c.Events) {
      const QPoint at = onWord ? WordCentre(2, 1) : grid->CellRect(0, 1).center();
      cvtest::SendMouse(grid->viewport(), type, at, Qt::LeftButton,
                        type == release ? Qt::NoButton : Qt::LeftButton);
    }
    EXPECT_EQ(acted, std::vector<QString>({"a"}));
    QObject::disconnect(a);
    QObject::disconnect(d);
  }
}

// An owner that asks before acting on a double click takes the answer through the guard; the
// grid does not count the double click a second time, and a refused answer does nothing.
TEST_F(ListGridTest, AnOwnerThatAsksFirstTakesItsAnswerThroughTheGuard) {
  Make(TestStyle());
  grid->LoadRows({Row("a"), Row("b")});
  int answered = 0, acted = 0;
  QObject::connect(grid.get(), &TListGrid::DoubleClicked, [&](int) {
    ++answered;
    clock->Advance(2000);  // the operator reads the question
    if (grid->Guard().Pass(cv::GetTickCount())) ++acted;
  });
  QSignalSpy actions(grid.get(), &TListGrid::ActionReleased);
  DoubleClick(grid->CellRect(0, 1).center());
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(acted, 1);
  Release(WordCentre(2, 2));
  EXPECT_EQ(actions.count(), 0) << "within 800 ms of the answer";
  clock->Advance(800);
  Release(WordCentre(2, 2));
  EXPECT_EQ(actions.count(), 1);
}

// Names and memos come from seats: a text that does not fit shows its beginning, and its tool
// tip shows the whole text as typed, markup included.
TEST_F(ListGridTest, TextsThatDoNotFitShowWholeAndAsTypedInTheirToolTip) {
  Make(TestStyle());
  const QString markup = QStringLiteral("<b>康师傅红烧牛肉面（大桶装）加蛋加肠</b><img src=x>");
  grid->LoadRows({Row(markup), Row(QStringLiteral("可乐"))});
  const QString tip = grid->CellToolTip(0, 1);
  EXPECT_TRUE(tip.startsWith(QStringLiteral("<qt>")));
  EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;康师傅")));
  EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
  EXPECT_EQ(grid->CellToolTip(0, 2), QString()) << "a text that fits needs none";
}

TEST_F(ListGridTest, GridWithoutHeaderCountsRowsFromZero) {
  cv::TListGridStyle s = TestStyle();
  s.HeaderRow = false;
  Make(s);
  EXPECT_FALSE(grid->horizontalHeader()->isVisible());
  EXPECT_EQ(grid->RowCount(), 1);
  grid->AppendRows({Row("a"), Row("b")});
  EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("a"));
  EXPECT_EQ(grid->RowCount(), 2);
  QSignalSpy actions(grid.get(), &TListGrid::ActionReleased);
  Release(WordCentre(2, 0));
  ASSERT_EQ(actions.count(), 1);
  EXPECT_EQ(actions[0][1].toInt(), 0);
}

// Reports flag whole rows: every text of a flagged row takes the row's colour, on the selection
// bar as well, while the other rows keep their columns' colours.
TEST_F(ListGridTest, AFlaggedRowKeepsItsColourOnTheSelectionBar) {
  cv::TListGridStyle s = TestStyle();
  s.RowTextColor = [this](int Row) {
    return grid->Cells(3, Row) == QLatin1String("1") ? QColor(255, 0, 0) : QColor();
  };
  Make(s);
  const QString wide = QStringLiteral("■■■■");
  grid->LoadRows({Row(wide, QStringLiteral("1")), Row(wide), Row(wide, QStringLiteral("1"))});
  grid->SetRow(1);
  const QImage shot = cvtest::Grab(grid->viewport());
  auto inks = [&](int Row) {
    std::set<QRgb> found;
    const QRect c = grid->CellRect(0, Row);
    for (int y = c.top(); y <= c.bottom(); ++y)
      for (int x = c.left(); x <= c.right(); ++x) found.insert(Pixel(shot, x, y));
    return found;
  };
  const QRgb red = qRgb(255, 0, 0) & 0xFFFFFF, white = 0xFFFFFF, black = 0;
  EXPECT_TRUE(inks(1).count(red)) << "flagged and selected";
  EXPECT_FALSE(inks(1).count(white)) << "no white text on the bar";
  EXPECT_TRUE(inks(3).count(red)) << "flagged";
  EXPECT_TRUE(inks(2).count(black)) << "not flagged: the column's colour";
  EXPECT_FALSE(inks(2).count(red));
}

// A column with a colour of its own (the purchase list's red quantity) keeps it on the bar;
// the other columns of the selected row are white there.
TEST_F(ListGridTest, AColumnColourHoldsOnTheSelectionBar) {
  Make(TestStyle());
  const QString wide = QStringLiteral("■■");
  grid->LoadRows({{wide, wide, QStringLiteral("删除")}, {wide, wide, QStringLiteral("删除")}});
  grid->SetRow(1);
  const QImage shot = cvtest::Grab(grid->viewport());
  auto inks = [&](int Col, int Row) {
    std::set<QRgb> found;
    const QRect c = grid->CellRect(Col, Row);
    for (int y = c.top(); y <= c.bottom(); ++y)
      for (int x = c.left(); x <= c.right(); ++x) found.insert(Pixel(shot, x, y));
    return found;
  };
  const QRgb red = qRgb(255, 0, 0) & 0xFFFFFF, white = 0xFFFFFF;
  EXPECT_TRUE(inks(1, 1).count(red)) << "on the bar";
  EXPECT_FALSE(inks(1, 1).count(white));
  EXPECT_TRUE(inks(1, 2).count(red)) << "off the bar";
  EXPECT_TRUE(inks(0, 1).count(white)) << "a column without a colour: white on the bar";
}

TEST_F(ListGridTest, ColumnTitleCanBeReplaced) {
  Make(TestStyle());
  grid->SetColumnTitle(0, QStringLiteral("会员卡号"));
  grid->SetColumnTitle(9, QStringLiteral("x"));
  EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("会员卡号"));
  EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("会员卡号"));
  EXPECT_EQ(grid->Cells(1, 0), QStringLiteral("数量"));
}

}  // namespace
