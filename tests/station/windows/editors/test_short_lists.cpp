// The notice and call-problem editors: their lists (newest or oldest first, at most 10), add
// with its empty and full messages, delete by the action word or after a double click's
// question, the input line's length in characters, and the restart note however the window
// closes.
#include "tests/station/windows/editors/editor_fixture.h"

#include <QRadioButton>
#include <QToolButton>

#include "controls/dialog_frame.h"
#include "station/windows/editors/call_problem_editor.h"
#include "station/windows/editors/notice_editor.h"
#include "station/windows/editors/typed_input.h"

namespace edtest {
namespace {

// Fixture for the notice and call-problem editors, which both derive from TShortListEditor.
class TShortListTest : public TEditorTest {
 protected:
  void SeedNotices(int Count) {
    std::string sql = "INSERT INTO T6(F1) VALUES";
    // Builds one INSERT of rows 公告1 to 公告N in that order. For example, Count 2 gives " ('公告1'),
    // ('公告2')", with the comma only before the second and later rows.
    for (int i = 1; i <= Count; ++i) sql += (i > 1 ? "," : "") + std::string(" ('公告") + std::to_string(i) + "')";
    Exec(sql);
  }
  void Add(TShortListEditor& W, const QString& Text) {
    SetText(W.Edit1, Text);
    // SpeedButton1 is the add button.
    QTest::mouseClick(W.SpeedButton1, Qt::LeftButton);
  }
};

TEST_F(TShortListTest, NoticesShowTheTenNewestAndAFullListRefusesToAdd) {
  SeedNotices(12);
  TfrmNoticeSet& w = Open<TfrmNoticeSet>();
  EXPECT_EQ(w.windowTitle(), "公告设置                     最多可以录入10条");
  EXPECT_EQ(w.size(), QSize(579, 318));
  ASSERT_EQ(w.GrdNotice->DataRowCount(), 10);
  // The grid shows the newest first. Its cells are the display number, the text, the word 删除 and a
  // last cell that follows the stored row, not the display number.
  EXPECT_EQ(Values(w.GrdNotice, 1), std::vector<std::string>({"1", "公告12", "删除", "12"}));
  EXPECT_EQ(Values(w.GrdNotice, 10), std::vector<std::string>({"10", "公告3", "删除", "3"}));
  Add(w, QStringLiteral("今晚通宵包机八折"));
  // The list is full at ten shown rows, so the add is refused even though T6 holds 12.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"系统只允许设置10项公告，如有需要增加，请联系客服！"}));
  EXPECT_EQ(Rows("SELECT count(*) FROM T6"), TRows({{"12"}}));

  // Deleting one leaves nine shown; the next older one comes into view only with a loading.
  Click(w.GrdNotice, Word(w.GrdNotice, 2, 1));
  EXPECT_EQ(w.GrdNotice->DataRowCount(), 9);
  EXPECT_EQ(Column(w.GrdNotice, 0), std::vector<std::string>({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  // T6 now holds 11 rows, yet the add succeeds because nine are shown. The limit follows the grid.
  Add(w, QStringLiteral("今晚通宵包机八折"));
  EXPECT_TRUE(Boxes.empty());
  ASSERT_EQ(w.GrdNotice->DataRowCount(), 10);
  EXPECT_EQ(w.GrdNotice->Cells(1, 1), "今晚通宵包机八折");
  // The new notice goes to the top without a reload, so 公告2 does not come into view.
  EXPECT_EQ(w.GrdNotice->Cells(1, 10), "公告3");
  EXPECT_EQ(w.Edit1->text(), "");
  // After an add, the input line is emptied and gets focus back for the next entry.
  EXPECT_TRUE(w.Edit1->hasFocus());
}

TEST_F(TShortListTest, AddingTrimsTheLineAndRefusesAnEmptyOne) {
  TfrmNoticeSet& w = Open<TfrmNoticeSet>();
  EXPECT_TRUE(w.GrdNotice->IsEmptyList());
  Add(w, QStringLiteral("    "));
  // A line of spaces only counts as empty.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"请先输入公告内容，注意：最多允许40个汉字！"}));
  EXPECT_TRUE(w.Edit1->hasFocus());
  EXPECT_TRUE(Rows("SELECT * FROM T6").empty());
  Add(w, QStringLiteral("  欢迎光临 "));
  Add(w, QStringLiteral("禁止吸烟"));
  EXPECT_EQ(Rows("SELECT F1 FROM T6 ORDER BY F0"), TRows({{"欢迎光临"}, {"禁止吸烟"}}));
  // The grid lists the newest first, while the table in its stored order lists the oldest first.
  EXPECT_EQ(Column(w.GrdNotice, 1), std::vector<std::string>({"禁止吸烟", "欢迎光临"}));
}

TEST_F(TShortListTest, AWordDeletesAtOnceAndADoubleClickAsksFirst) {
  SeedNotices(3);
  TfrmNoticeSet& w = Open<TfrmNoticeSet>();
  // Rows: 公告3, 公告2, 公告1. The word of the middle one; the rows below move up renumbered.
  Click(w.GrdNotice, Word(w.GrdNotice, 2, 2));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Rows("SELECT F1 FROM T6 ORDER BY F0"), TRows({{"公告1"}, {"公告3"}}));
  // The renumbered row 2 shows 公告1, and its last cell still says 1.
  EXPECT_EQ(Values(w.GrdNotice, 2), std::vector<std::string>({"2", "公告1", "删除", "1"}));

  Clock->Advance(1000);
  Answers = {cv::IDNO};
  DoubleClick(w.GrdNotice, CellCentre(w.GrdNotice, 1, 1));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "确定要删除本条公告吗？");
  // The double click's question defaults to No, and No keeps both rows.
  EXPECT_EQ(Boxes[0].Flags & 0xFFF, cv::MB_YESNO | cv::MB_ICONQUESTION | cv::MB_DEFBUTTON2);
  EXPECT_EQ(w.GrdNotice->DataRowCount(), 2);
  Boxes.clear();
  Clock->Advance(800);  // a double click answered No is still the grid's gesture for 800 ms
  Answers = {cv::IDYES};
  DoubleClick(w.GrdNotice, CellCentre(w.GrdNotice, 1, 1));
  EXPECT_EQ(Rows("SELECT F1 FROM T6"), TRows({{"公告1"}}));
  EXPECT_EQ(Values(w.GrdNotice, 1), std::vector<std::string>({"1", "公告1", "删除", "1"}));

  // Removing the last entry leaves the one empty row.
  Clock->Advance(1000);
  Click(w.GrdNotice, Word(w.GrdNotice, 2, 1));
  EXPECT_TRUE(w.GrdNotice->IsEmptyList());
  // The list falls back to its one placeholder row.
  EXPECT_EQ(w.GrdNotice->RowCount(), 2);
  // A double click on the empty row asks nothing.
  Boxes.clear();
  Clock->Advance(1000);
  DoubleClick(w.GrdNotice, CellCentre(w.GrdNotice, 1, 1));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(TShortListTest, TheRestartNoteShowsHoweverTheWindowClosesAfterAChangeAndOnlyThen) {
  enum TClose { Escape, CloseBox };
  // Covers both ways of closing, each with and without an add. Only an add makes the note appear.
  for (TClose how : {Escape, CloseBox}) {
    for (bool change : {false, true}) {
      SCOPED_TRACE(std::to_string(int(how)) + (change ? " after a change" : " without a change"));
      TfrmNoticeSet& w = Open<TfrmNoticeSet>();
      if (change) Add(w, QStringLiteral("新到饮料：红牛"));
      Boxes.clear();
      if (how == Escape) {
        QTest::keyClick(w.Edit1, Qt::Key_Escape);
      } else {
        // This point, 14 px from the right and 12 px from the top of the frame, is where the test
        // clicks to close the window.
        const QPoint box(w.width() - 14, 12);
        QTest::mouseMove(w.XWSkinForm1, box);
        QTest::mouseClick(w.XWSkinForm1, Qt::LeftButton, {}, box);
      }
      EXPECT_FALSE(w.isVisible());
      EXPECT_EQ(TakeBoxes(), change ? std::vector<std::string>({cv::kRestartNote}) : std::vector<std::string>());
    }
  }
}

TEST_F(TShortListTest, EnterInTheInputLineAddsNothing) {
  TfrmNoticeSet& w = Open<TfrmNoticeSet>();
  SetText(w.Edit1, QStringLiteral("欢迎光临"));
  // Enter neither adds the line nor closes the window.
  QTest::keyClick(w.Edit1, Qt::Key_Return);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(Rows("SELECT * FROM T6").empty());
  EXPECT_TRUE(Boxes.empty());
}

// The input lines count as the old boxes did, in bytes of code page 936: a Chinese character
// counts two, so the call problems take the 25 Chinese characters their message names. A longer
// paste is cut at the limit.
TEST_F(TShortListTest, TheInputLineCountsChineseCharactersTwice) {
  TfrmServiceSet& problems = Open<TfrmServiceSet>();
  const QString water = QString(26, QChar(0x6C34));  // 水 x 26
  SetText(problems.Edit1, water);
  // Call problems allow 50 bytes, which is 25 Chinese characters at two bytes each, so the 26th is
  // cut.
  EXPECT_EQ(problems.Edit1->text(), water.left(25)) << "最多允许25个汉字";
  Type(problems.Edit1, QStringLiteral("a"));
  // One more byte would make 51, so the letter is refused.
  EXPECT_EQ(problems.Edit1->text(), water.left(25));
  SetText(problems.Edit1, QString(60, QLatin1Char('x')));
  EXPECT_EQ(problems.Edit1->text().size(), 50) << "50 letters";
  SetText(problems.Edit1, QStringLiteral("A区") + water);
  // One more 水 would make 51 bytes, so 23 is where the cut falls.
  EXPECT_EQ(problems.Edit1->text(), QStringLiteral("A区") + water.left(23)) << "1 + 2 + 23 x 2 = 49 bytes";
  QTest::mouseClick(problems.SpeedButton1, Qt::LeftButton);
  // The cut text is stored as it stands.
  EXPECT_EQ(Rows("SELECT F2 FROM T7"), TRows({{(QStringLiteral("A区") + water.left(23)).toStdString()}}));

  TfrmNoticeSet& notices = Open<TfrmNoticeSet>();
  const QString net = QString(60, QChar(0x7F51));  // 网 x 60
  SetText(notices.Edit1, net);
  // Notices allow 100 bytes, which is 50 Chinese characters.
  EXPECT_EQ(notices.Edit1->text(), net.left(50));
  Type(notices.Edit1, QStringLiteral("吧"));
  EXPECT_EQ(notices.Edit1->text(), net.left(50)) << "the 51st character is refused";
}

TEST_F(TShortListTest, CallProblemsShowOldestFirstWithTheirTypes) {
  // F1 is the problem's type: 0 shows 呼叫网管, 1 shows 呼叫服务员 and 2 shows 呼叫技术员. Type 7 has no name
  // and shows an empty cell.
  Exec("INSERT INTO T7(F1, F2) VALUES (0, '电脑死机'), (1, '加开水'), (2, '耳机没有声音'), (7, '旧数据的类型')");
  TfrmServiceSet& w = Open<TfrmServiceSet>();
  EXPECT_EQ(w.windowTitle(), "呼叫问题设置                     最多可以录入10条");
  EXPECT_EQ(w.size(), QSize(579, 336));
  // The cells are the number, the type name, the text, the word, the type and a last cell that
  // follows the stored row. The oldest problem comes first.
  EXPECT_EQ(Values(w.GrdNotice, 1), std::vector<std::string>({"1", "呼叫网管", "电脑死机", "删除", "0", "1"}));
  EXPECT_EQ(Values(w.GrdNotice, 3), std::vector<std::string>({"3", "呼叫技术员", "耳机没有声音", "删除", "2", "3"}));
  EXPECT_EQ(Values(w.GrdNotice, 4), std::vector<std::string>({"4", "", "旧数据的类型", "删除", "7", "4"}));
  EXPECT_TRUE(w.RadioButton1->isChecked());

  QTest::mouseClick(w.RadioButton2, Qt::LeftButton);
  // Choosing a type moves focus to the input line. RadioButton2 stores type 1.
  EXPECT_TRUE(w.Edit1->hasFocus());
  SetText(w.Edit1, QStringLiteral("结账下机"));
  QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
  EXPECT_EQ(Rows("SELECT F1, F2 FROM T7 ORDER BY F0 DESC LIMIT 1"), TRows({{"1", "结账下机"}}));
  EXPECT_EQ(Values(w.GrdNotice, 5), std::vector<std::string>({"5", "呼叫服务员", "结账下机", "删除", "1", "5"}));

  Clock->Advance(1000);
  // Column 3 holds the word. Row 2 is 加开水, which is removed at once.
  Click(w.GrdNotice, Word(w.GrdNotice, 3, 2));
  EXPECT_EQ(Column(w.GrdNotice, 2), std::vector<std::string>({"电脑死机", "耳机没有声音", "旧数据的类型", "结账下机"}));
  Clock->Advance(1000);
  Answers = {cv::IDYES};
  // Row 3 is now 旧数据的类型; Yes to the question removes it.
  DoubleClick(w.GrdNotice, CellCentre(w.GrdNotice, 2, 3));
  EXPECT_EQ(Boxes.back().Text, "确定要删除本条呼叫问题吗？");
  EXPECT_EQ(Rows("SELECT F2 FROM T7 ORDER BY F0"), TRows({{"电脑死机"}, {"耳机没有声音"}, {"结账下机"}}));
  Boxes.clear();
  w.reject();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({cv::kRestartNote}));
}

TEST_F(TShortListTest, NineCallProblemsTakeATenthAndTheTenthRefusesMore) {
  std::string sql = "INSERT INTO T7(F1, F2) VALUES";
  for (int i = 1; i <= 9; ++i) sql += (i > 1 ? "," : "") + std::string(" (0, '问题") + std::to_string(i) + "')";
  Exec(sql);
  TfrmServiceSet& w = Open<TfrmServiceSet>();
  Add(w, QStringLiteral("问题10"));
  // Nine stored problems leave room, so the tenth is added with no message.
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(w.GrdNotice->DataRowCount(), 10);
  EXPECT_EQ(w.GrdNotice->Cells(2, 10), "问题10");
  Add(w, QStringLiteral("问题11"));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"系统只允许设置10项呼叫问题，如有需要增加，请联系客服！"}));
  EXPECT_EQ(Rows("SELECT count(*) FROM T7"), TRows({{"10"}}));
  Add(w, QString());
  // The empty-line message still comes first with a full list, so the empty check runs before the
  // full check.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"请先输入呼叫问题，注意：最多允许25个汉字！"}));
}

}  // namespace
}  // namespace edtest
