// The meter readings window: seven days of both meters with fixed and open days, the editor laid
// over a reading cell and moved by Enter and the arrows, and saving as one transaction.
#include "tests/station/windows/editors/editor_fixture.h"

#include "station/windows/editors/meter_readings.h"

namespace edtest {
namespace {

// Fixture for the meter readings window. Table T13 holds one row per saved reading: F1 the day, F2
// the reading as text, F3 a time stamp and F5 the meter, where 1 means water and 0 the ammeter.
class TMeterTest : public TEditorTest {
 protected:
  TfrmRecWater& OpenMeters() { return Open<TfrmRecWater>(); }

  // Presses the reading cell of Row, as the operator does to type there.
  static void PressReading(TListGrid* Grid, int Row) {
    // The press goes to the viewport, where the grid's cells are drawn.
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, CellCentre(Grid, cv::mcReading, Row));
  }
  // A lock cell is "1" for a fixed day and empty for an open one.
  static std::vector<std::string> Locks(TListGrid* Grid) { return Column(Grid, cv::mcLock); }
};

TEST_F(TMeterTest, SevenDaysEndingTodayWithTheDaysUpToTheLatestReadingFixed) {
  // Today is 2026-12-14 on the fixture's clock. The 12-01 reading lies outside the seven days and
  // is not shown.
  Exec(
      "INSERT INTO T13(F1, F2, F3, F5) VALUES"
      " ('2026-12-01', '1000', '2026-12-01 20:00:00:000', 1),"
      " ('2026-12-12', '001530', '2026-12-12 20:00:00:000', 1),"
      " ('2026-12-09', '88120', '2026-12-09 20:00:00:000', 0),"
      " ('2026-12-11', '88190', '2026-12-11 20:00:00:000', 0);");
  TfrmRecWater& w = OpenMeters();
  EXPECT_EQ(w.windowTitle(), "水电度数记录");
  EXPECT_EQ(w.size(), QSize(569, 343));
  // Row 0 is the header. Data rows 1 to 7 run from 2026-12-08 to today.
  EXPECT_EQ(w.GrdWater->Cells(cv::mcReading, 0), "水表度数");
  EXPECT_EQ(w.GrdAmmeter->Cells(cv::mcReading, 0), "电表度数");
  const std::vector<std::string> days = {"2026-12-08", "2026-12-09", "2026-12-10", "2026-12-11",
                                         "2026-12-12", "2026-12-13", "2026-12-14"};
  EXPECT_EQ(Column(w.GrdWater, cv::mcDate), days);
  EXPECT_EQ(Column(w.GrdAmmeter, cv::mcDate), days);
  // The latest water reading, 12-12, fixes rows 1 to 5. Fixed days without a reading show "-", and
  // 001530 keeps its leading zeros.
  EXPECT_EQ(Column(w.GrdWater, cv::mcReading), std::vector<std::string>({"-", "-", "-", "-", "001530", "", ""}));
  EXPECT_EQ(Locks(w.GrdWater), std::vector<std::string>({"1", "1", "1", "1", "1", "", ""}));
  EXPECT_EQ(Column(w.GrdAmmeter, cv::mcReading), std::vector<std::string>({"-", "88120", "-", "88190", "", "", ""}));
  // The latest ammeter reading, 12-11, fixes only rows 1 to 4.
  EXPECT_EQ(Locks(w.GrdAmmeter), std::vector<std::string>({"1", "1", "1", "1", "", "", ""}));
  EXPECT_FALSE(w.Edit1->isVisible());
}

TEST_F(TMeterTest, TheEditorOpensOnOpenDaysOnlyAndMovesBetweenThem) {
  Exec("INSERT INTO T13(F1, F2, F3, F5) VALUES ('2026-12-11', '500', '2026-12-11 20:00:00:000', 1)");
  TfrmRecWater& w = OpenMeters();
  // Row 4 is 12-11, fixed by the water reading seeded above.
  PressReading(w.GrdWater, 4);  // fixed
  EXPECT_FALSE(w.Edit1->isVisible());
  PressReading(w.GrdWater, 5);
  ASSERT_TRUE(w.Edit1->isVisible());
  EXPECT_TRUE(w.Edit1->hasFocus());
  EXPECT_EQ(w.EditedGrid(), w.GrdWater);
  EXPECT_EQ(w.Edit1->geometry().topLeft(),
            w.GrdWater->viewport()->mapTo(w.Edit1->parentWidget(), w.GrdWater->CellRect(cv::mcReading, 5).topLeft()));
  QTest::keyClicks(w.Edit1, QStringLiteral("5a1.2"));
  // The text goes straight into the grid cell as it is typed.
  EXPECT_EQ(w.GrdWater->Cells(cv::mcReading, 5), "512") << "the key filter takes digits, & and ( only";
  QTest::keyClick(w.Edit1, Qt::Key_Up);  // the row above is fixed
  EXPECT_EQ(w.EditedRow(), 5);
  QTest::keyClick(w.Edit1, Qt::Key_Return);
  EXPECT_EQ(w.EditedRow(), 6);
  QTest::keyClicks(w.Edit1, QStringLiteral("530"));
  QTest::keyClick(w.Edit1, Qt::Key_Down);
  EXPECT_EQ(w.EditedRow(), 7);
  QTest::keyClicks(w.Edit1, QStringLiteral("541"));
  // On the last row, Enter neither saves nor closes the window.
  QTest::keyClick(w.Edit1, Qt::Key_Enter);  // the last row: the editor stays, the window too
  EXPECT_EQ(w.EditedRow(), 7);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(Boxes.empty());
  QTest::keyClick(w.Edit1, Qt::Key_Up);
  EXPECT_EQ(w.EditedRow(), 6);
  EXPECT_EQ(w.Edit1->text(), "530");
  // Moving back to a row shows its cell's text, all selected.
  EXPECT_EQ(w.Edit1->selectedText(), "530");
  EXPECT_EQ(Column(w.GrdWater, cv::mcReading), std::vector<std::string>({"-", "-", "-", "500", "512", "530", "541"}));

  // A press on the date column or on the window hides the editor; the cell keeps the text.
  QTest::mouseClick(w.GrdWater->viewport(), Qt::LeftButton, {}, CellCentre(w.GrdWater, cv::mcDate, 6));
  EXPECT_FALSE(w.Edit1->isVisible());
  PressReading(w.GrdAmmeter, 1);
  EXPECT_EQ(w.EditedGrid(), w.GrdAmmeter);
  QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, w.height() - 5));
  EXPECT_FALSE(w.Edit1->isVisible());
  // Typing alone stores nothing; only the save button writes to T13.
  EXPECT_TRUE(Rows("SELECT * FROM T13 WHERE F1 > '2026-12-11'").empty());
}

TEST_F(TMeterTest, SavingAsksFirstAndStoresEveryFilledOpenDayAsTyped) {
  TfrmRecWater& w = OpenMeters();
  PressReading(w.GrdWater, 6);
  QTest::keyClicks(w.Edit1, QStringLiteral("007"));
  QTest::keyClick(w.Edit1, Qt::Key_Return);
  QTest::keyClicks(w.Edit1, QStringLiteral("0012"));
  PressReading(w.GrdAmmeter, 7);
  QTest::keyClicks(w.Edit1, QStringLiteral("123456789"));

  Answers = {cv::IDNO};
  QTest::mouseClick(w.LabelButton1, Qt::LeftButton);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "已确认您录入的数字没有问题吗？");
  // The question defaults to No. Answering No keeps the window open, hides the editor and stores
  // nothing.
  EXPECT_EQ(Boxes[0].Flags & 0xFFF, cv::MB_YESNO | cv::MB_ICONQUESTION | cv::MB_DEFBUTTON2);
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.Edit1->isVisible());
  EXPECT_TRUE(Rows("SELECT * FROM T13").empty());

  Clock->Advance(60000);
  Answers = {cv::IDYES};
  QTest::mouseClick(w.LabelButton1, Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Accepted);
  // Every row of one saving gets the same time stamp and an empty F4. The readings keep their
  // leading zeros, and F5 tells the water row from the ammeter row.
  EXPECT_EQ(Rows("SELECT F1, F2, F3, F4, F5 FROM T13 ORDER BY F5 DESC, F1"),
            TRows({{"2026-12-13", "007", "2026-12-14 09:31:15:042", "<null>", "1"},
                   {"2026-12-14", "0012", "2026-12-14 09:31:15:042", "<null>", "1"},
                   {"2026-12-14", "123456789", "2026-12-14 09:31:15:042", "<null>", "0"}}));

  // The next opening shows those days fixed: today's water reading fixes the whole grid, an
  // open day left empty before a saved one shows "-".
  TfrmRecWater& again = OpenMeters();
  // A water reading for today makes every day up to today fixed. Open days left empty before a
  // saved day show "-".
  EXPECT_EQ(Locks(again.GrdWater), std::vector<std::string>(7, "1"));
  EXPECT_EQ(Column(again.GrdWater, cv::mcReading), std::vector<std::string>({"-", "-", "-", "-", "-", "007", "0012"}));
}

TEST_F(TMeterTest, NothingTypedSavesNothingAndEscClosesWithoutSaving) {
  TfrmRecWater& w = OpenMeters();
  QTest::mouseClick(w.LabelButton1, Qt::LeftButton);  // No, the default
  EXPECT_TRUE(w.isVisible());
  Answers = {cv::IDYES};
  // Saving with nothing typed closes the window and stores no rows.
  QTest::mouseClick(w.LabelButton1, Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(Rows("SELECT * FROM T13").empty());

  TfrmRecWater& other = OpenMeters();
  PressReading(other.GrdWater, 7);
  QTest::keyClicks(other.Edit1, QStringLiteral("99"));
  // Escape in the editor closes the whole window without saving.
  QTest::keyClick(other.Edit1, Qt::Key_Escape);
  EXPECT_FALSE(other.isVisible());
  EXPECT_TRUE(Rows("SELECT * FROM T13").empty());
}

// A failure in the middle of a saving stores none of its rows; saving again stores each once.
TEST_F(TMeterTest, ASavingIsOneTransaction) {
  // The trigger aborts only ammeter rows (F5 = 0), so the water row is written first and then the
  // failure comes.
  Exec(
      "CREATE TRIGGER meter_fails BEFORE INSERT ON T13 WHEN NEW.F5 = 0"
      " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;");
  TfrmRecWater& w = OpenMeters();
  PressReading(w.GrdWater, 7);
  QTest::keyClicks(w.Edit1, QStringLiteral("1530"));
  PressReading(w.GrdAmmeter, 7);
  QTest::keyClicks(w.Edit1, QStringLiteral("88200"));
  Answers = {cv::IDYES};
  QTest::mouseClick(w.LabelButton1, Qt::LeftButton);
  // The first box is the confirmation and the second is the error.
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1].Text, "disk I/O error") << "the error's own text, nothing added";
  // The window stays open with its typed values, so a second save can store both rows.
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(Rows("SELECT * FROM T13").empty()) << "the water row before the failure is not kept";

  Exec("DROP TRIGGER meter_fails");
  Answers = {cv::IDYES};
  QTest::mouseClick(w.LabelButton1, Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(Rows("SELECT F2, F5 FROM T13 ORDER BY F5"), TRows({{"88200", "0"}, {"1530", "1"}}));
}

}  // namespace
}  // namespace edtest
