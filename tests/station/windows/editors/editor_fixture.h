#pragma once
// The station's editors driven as an operator drives them, offscreen: a temporary program folder
// with a fresh database (seeded by the test before the window opens), the station's data module
// opened on it, a fake clock (2026-12-14 09:30:15.042, tick one million), and message boxes
// recorded and answered by the test (never shown).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <deque>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/message_box.h"
#include "controls/label_button.h"
#include "controls/skin_pictures.h"
#include "station/db/data_module.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/editors/editor_dialog.h"
#include "tests/station/db/db_fixture.h"
#include "tests/station/windows/common/grid_clicks.h"
#include "tests/station/windows/common/window_fixture.h"

inline void PrintTo(const QString& S, std::ostream* Os) { *Os << S.toStdString(); }

namespace edtest {

using wintest::TBox;

using TRows = std::vector<std::vector<std::string>>;

inline cv::TLocalTime TestNow() { return {2026, 12, 14, 9, 30, 15, 42, 1}; }

class TEditorTest : public wintest::TStationWindowTest {
 protected:
  TEditorTest() : TStationWindowTest(TestNow()) {}

  void SetUp() override {
    TStationWindowTest::SetUp();
    // The staff list the café keeps beside the station; a test without it removes it.
    std::ofstream(ProgramDir() / "员工.txt", std::ios::binary) << "张三\r\n";
    Answer = [this](const TBox& Box) {
      if (Answers.empty()) return cv::DefaultButtonOf(Box.Flags);
      const int a = Answers.front();
      Answers.pop_front();
      return a;
    };
  }

  void TearDown() override {
    Window.reset();
    TStationWindowTest::TearDown();
  }

  // Makes the window TWindow(nullptr, DataModule(), Args...) and shows it.
  template <class TWindow, class... TArgs>
  TWindow& Open(TArgs&&... Args) {
    Window.reset();
    auto w = std::make_unique<TWindow>(nullptr, DataModule(), std::forward<TArgs>(Args)...);
    TWindow& ref = *w;
    Window = std::move(w);
    Window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    return ref;
  }

  static void Press(TLabelButton* Button) { QTest::mouseClick(Button, Qt::LeftButton); }
  // Replaces a box's text as a paste would, past the key filter.
  static void SetText(QLineEdit* Edit, const QString& Text) {
    Edit->selectAll();
    Edit->insert(Text);
  }
  static void SetText(QComboBox* Box, const QString& Text) { SetText(Box->lineEdit(), Text); }
  // Types Text key by key, as a keyboard or an input method delivers it (any character).
  static void Type(QWidget* Box, const QString& Text) {
    for (const QChar c : Text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(Box, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(Box, &release);
    }
  }

  // A click and a double click on a grid cell, as the mouse delivers them.
  static QPoint CellCentre(TListGrid* Grid, int Col, int Row) { return Grid->CellRect(Col, Row).center(); }
  static void Click(TListGrid* Grid, QPoint At) { wintest::Click(Grid, At); }
  static void DoubleClick(TListGrid* Grid, QPoint At) { wintest::DoubleClick(Grid, At); }
  static QPoint Word(TListGrid* Grid, int Col, int Row) { return wintest::Word(Grid, Col, Row); }
  static std::vector<std::string> Values(TListGrid* Grid, int Row) { return wintest::Values(Grid, Row); }
  static std::vector<std::string> Column(TListGrid* Grid, int Col) {
    std::vector<std::string> v;
    for (int r = 1; r < Grid->RowCount(); ++r) v.push_back(Grid->Cells(Col, r).toStdString());
    return v;
  }

  std::deque<int> Answers;  // answers to the next boxes; then each box's default button
  std::unique_ptr<TEditorDialog> Window;
};

}  // namespace edtest
