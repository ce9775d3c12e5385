// A database that fails under an editor: the error is shown, nothing is half-written, the grid
// shows only what the database took, and the window stays usable.
#include "tests/station/windows/editors/editor_fixture.h"

#include <sqlite3.h>

#include "base/lock_guard.h"

#include "station/windows/editors/goods_editor.h"
#include "station/windows/editors/meter_readings.h"
#include "station/windows/editors/notice_editor.h"

namespace edtest {
namespace {

// Another program holding the database file's write lock, as a backup tool or a second copy of
// the station would.
// Exclusive: readers are kept out too.
class TFileLock {
 public:
  explicit TFileLock(const std::filesystem::path& Path, bool Exclusive = false) {
    EXPECT_EQ(sqlite3_open_v2(Path.c_str(), &Db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(Db_, Exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~TFileLock() { Release(); }
  void Release() {
    if (Db_ == nullptr) return;
    sqlite3_exec(Db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(Db_);
    Db_ = nullptr;
  }

 private:
  sqlite3* Db_ = nullptr;
};

class TEditorFailureTest : public TEditorTest {
 protected:
  // The station waits a while for a busy file; the test does not.
  void DontWaitForLocks() {
    TBaseDataModule& m = DataModule();
    cv::TLockGuard<TBaseDataModule> lock(m);
    sqlite3_busy_timeout(m.Connection.Handle(), 0);
  }
};

TEST_F(TEditorFailureTest, ALockedDatabaseFileEndsTheOperationAndTheWindowGoesOn) {
  Exec("INSERT INTO T3(F1, F2, F3, F4, F5, F6, F7) VALUES ('6901', '可口可乐', '瓶', '3', '饮料类', '', 0)");
  TfrmGoodSet& w = Open<TfrmGoodSet>();
  DontWaitForLocks();
  TFileLock lock(DbPath());

  SetText(w.Edit2, QStringLiteral("红牛"));
  SetText(w.ComboBox3, QStringLiteral("6"));
  Press(w.LabelButton1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text.rfind("database is locked", 0), 0u) << "the error's own text: " << Boxes[0].Text;
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONERROR);
  EXPECT_EQ(Column(w.GrdGood, cv::gcName), std::vector<std::string>({"可口可乐"}));

  Boxes.clear();
  Click(w.GrdGood, Word(w.GrdGood, cv::gcShelf, 1));
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Values(w.GrdGood, 1), std::vector<std::string>({"6901", "可口可乐", "瓶", "3", "饮料类", "", "下架", "0"}))
      << "the row leaves only when the database took the change";

  // The click chose the row and filled the boxes with it; the operator types the new goods again.
  lock.Release();
  Boxes.clear();
  SetText(w.Edit1, QString());
  SetText(w.Edit2, QStringLiteral("红牛"));
  SetText(w.ComboBox3, QStringLiteral("6"));
  Press(w.LabelButton1);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Rows("SELECT F2, F4, F7 FROM T3 ORDER BY F2"), TRows({{"可口可乐", "3", "0"}, {"红牛", "6", "0"}}));
  EXPECT_EQ(Column(w.GrdGood, cv::gcName), std::vector<std::string>({"可口可乐", "红牛"}));
  w.reject();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({cv::kRestartNote}));
}

TEST_F(TEditorFailureTest, AFailedDeleteKeepsTheRowAndTheRestartNoteStaysAway) {
  Exec("INSERT INTO T6(F1) VALUES ('欢迎光临')");
  TfrmNoticeSet& w = Open<TfrmNoticeSet>();
  DontWaitForLocks();
  {
    TFileLock lock(DbPath());
    Click(w.GrdNotice, Word(w.GrdNotice, 2, 1));
  }
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Values(w.GrdNotice, 1), std::vector<std::string>({"1", "欢迎光临", "删除", "1"}));
  EXPECT_EQ(Rows("SELECT F1 FROM T6"), TRows({{"欢迎光临"}}));
  Boxes.clear();
  w.reject();
  EXPECT_TRUE(Boxes.empty());
}

// Readings that cannot be read leave no day open, so that no day can be recorded twice.
TEST_F(TEditorFailureTest, MeterReadingsThatCannotBeReadOpenNoDay) {
  Exec("INSERT INTO T13(F1, F2, F3, F5) VALUES ('2026-12-12', '1500', '2026-12-12 20:00:00:000', 1)");
  DontWaitForLocks();
  TFileLock lock(DbPath(), /*Exclusive=*/true);
  TfrmRecWater& w = Open<TfrmRecWater>();
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text.find("操作失败"), std::string::npos) << "the error's own text: " << Boxes[0].Text;
  for (TListGrid* grid : {w.GrdWater, w.GrdAmmeter})
    for (int r = 1; r <= cv::kMeterDays; ++r) {
      EXPECT_EQ(grid->Cells(cv::mcLock, r), "1");
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, cv::mcReading, r));
      EXPECT_FALSE(w.Edit1->isVisible());
    }
}

}  // namespace
}  // namespace edtest
