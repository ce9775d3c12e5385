// The consumables catalogue editor and the taking window: add, modify and delete with their
// checks, the intervals the list does not offer, the search and the saving of a taking that
// copies the plan from the catalogue, and the employee file in either encoding.
#include "tests/station/windows/editors/editor_fixture.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QLabel>

#include <filesystem>
#include <fstream>

#include "station/windows/editors/consumables_editor.h"
#include "station/windows/editors/consumables_taking.h"

namespace edtest {
namespace {

class TConsumablesTest : public TEditorTest {
 protected:
  // Six items in mixed order, three with empty barcodes; the barcodes 1201, 3312 and 8812 all
  // contain "12" for the search test. The last value is the days between takings: 1, 30, 7, 90 and
  // 360 each have a name in the grid, and 45 has none.
  void SeedCatalogue() {
    Exec(
        "INSERT INTO T10(F1, F2, F3, F4, F5) VALUES"
        " ('1201', '纸巾', '包', 20, 1),"
        " ('', '洗洁精', '瓶', 2, 30),"
        " ('3312', '垃圾袋', '卷', 3, 7),"
        " ('', '拖把', '把', 1, 90),"
        " ('8812', '灭火器', '个', 1, 360),"
        " ('', '鼠标垫', '张', 5, 45);");
  }

  // Leaves the interval box alone, so the caller either picks an interval or keeps whatever a
  // clicked row left in it.
  static void Fill(TfrmCollarSet& W, const char* Barcode, const char* Name, const char* Unit, const char* Quantity) {
    SetText(W.Edit1, QString::fromUtf8(Barcode));
    SetText(W.Edit2, QString::fromUtf8(Name));
    SetText(W.ComboBox1, QString::fromUtf8(Unit));
    SetText(W.ComboBox3, QString::fromUtf8(Quantity));
  }
};

TEST_F(TConsumablesTest, TheCatalogueShowsInChineseOrderWithItsIntervals) {
  SeedCatalogue();
  TfrmCollarSet& w = Open<TfrmCollarSet>();
  EXPECT_EQ(w.windowTitle(), "易耗品定义");
  EXPECT_EQ(w.size(), QSize(696, 445));
  // Pinyin order (la, mie, shu, tuo, xi, zhi), not the order the rows were inserted.
  EXPECT_EQ(Column(w.GrdGood, cv::ccName),
            std::vector<std::string>({"垃圾袋", "灭火器", "鼠标垫", "拖把", "洗洁精", "纸巾"}));
  // The 45-day row shows an empty cell because no interval name matches it.
  EXPECT_EQ(Column(w.GrdGood, cv::ccInterval), std::vector<std::string>({"每周", "每年", "", "每季", "每月", "每天"}));
  // Row 2 is 灭火器. The cells run barcode, name, unit, interval name, quantity.
  EXPECT_EQ(Values(w.GrdGood, 2), std::vector<std::string>({"8812", "灭火器", "个", "每年", "1"}));
}

TEST_F(TConsumablesTest, AnIntervalTheListDoesNotOfferIsKeptByModifyAndRefusedByAdd) {
  SeedCatalogue();
  TfrmCollarSet& w = Open<TfrmCollarSet>();
  // In pinyin order row 4 is 拖把. Its 90 days show as 每季 in the grid, but the interval box has no
  // matching entry, so it stays at -1.
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::ccBarcode, 4));  // 拖把, 90 days
  EXPECT_EQ(w.Edit2->text(), "拖把");
  EXPECT_EQ(w.ComboBox2->currentIndex(), -1);
  SetText(w.ComboBox3, QStringLiteral("2"));
  // Modify with no interval chosen changes only the quantity; the stored 90 days survive.
  Press(w.LabelButton2);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Rows("SELECT F4, F5 FROM T10 WHERE F2='拖把'"), TRows({{"2", "90"}}));
  EXPECT_EQ(Values(w.GrdGood, 4), std::vector<std::string>({"", "拖把", "把", "每季", "2"}));

  // Add uses whatever the click put in the boxes: an empty barcode, unit 张 and quantity 5. Only
  // the name is typed.
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::ccBarcode, 3));  // 鼠标垫, 45 days: named by nothing
  EXPECT_EQ(w.ComboBox2->currentIndex(), -1);
  SetText(w.Edit2, QStringLiteral("水桶"));
  Press(w.LabelButton1);
  // Add refuses an empty interval choice, puts focus on the interval box and inserts nothing.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({cv::kIntervalMessage}));
  EXPECT_TRUE(w.ComboBox2->hasFocus());
  EXPECT_TRUE(Rows("SELECT * FROM T10 WHERE F2='水桶'").empty());
  w.ComboBox2->setCurrentIndex(1);
  Press(w.LabelButton1);
  // Entry 1 of the interval box stores 7 days. The unit and quantity came from the clicked 鼠标垫
  // row.
  EXPECT_EQ(Rows("SELECT F1, F3, F4, F5 FROM T10 WHERE F2='水桶'"), TRows({{"", "张", "5", "7"}}));
  // The new row goes to the end and becomes current instead of being sorted into place, so 拖把
  // stays at row 4 below.
  EXPECT_EQ(w.GrdGood->Row(), 7);
  EXPECT_EQ(Values(w.GrdGood, 7), std::vector<std::string>({"", "水桶", "张", "每周", "5"}));

  // A chosen interval replaces the stored one.
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::ccBarcode, 4));
  w.ComboBox2->setCurrentIndex(2);
  Press(w.LabelButton2);
  // Entry 2 stores 30 days, which replaces the unlisted 90.
  EXPECT_EQ(Rows("SELECT F5 FROM T10 WHERE F2='拖把'"), TRows({{"30"}}));
  EXPECT_EQ(w.GrdGood->Cells(cv::ccInterval, 4), "每月");
}

TEST_F(TConsumablesTest, AddModifyAndDeleteWithTheirMessagesAndNoRestartNote) {
  TfrmCollarSet& w = Open<TfrmCollarSet>();
  Fill(w, "1201", "纸巾", "包", "20");
  Press(w.LabelButton1);
  EXPECT_TRUE(TakeBoxes().empty());
  // The first entry of an empty catalogue fills row 1.
  EXPECT_EQ(w.GrdGood->RowCount(), 2);
  // No interval was chosen, yet the row reads 每天. In a freshly opened window the interval box
  // starts on an entry that stores one day, unlike after clicking a row with an unlisted interval.
  EXPECT_EQ(Values(w.GrdGood, 1), std::vector<std::string>({"1201", "纸巾", "包", "每天", "20"}));

  Fill(w, "1201", "餐巾纸", "包", "20");
  Press(w.LabelButton1);
  // The barcode check runs even though the name differs.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"您录入的条码已存在，请重新录入！"}));
  Fill(w, "", "纸巾", "包", "20");
  Press(w.LabelButton1);
  // With an empty barcode, the name check still catches a duplicate.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"您录入的品名已存在，请重新录入！"}));
  Fill(w, "", "  ", "包", "20");
  Press(w.LabelButton1);
  // A name of spaces only counts as empty, so the name is trimmed before it is checked.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"请输入物品名称！"}));
  Fill(w, "", "洗洁精", " ", "20");
  Press(w.LabelButton1);
  // The unit is trimmed in the same way.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"请输入或选择物品单位！"}));
  Fill(w, "", "洗洁精", "瓶", "2");
  w.ComboBox2->setCurrentIndex(2);
  Press(w.LabelButton1);
  EXPECT_EQ(Rows("SELECT F1, F2, F3, F4, F5 FROM T10 ORDER BY F2"),
            TRows({{"", "洗洁精", "瓶", "2", "30"}, {"1201", "纸巾", "包", "20", "1"}}));
  // Appended after 纸巾 and made current, like the row added in the interval test.
  EXPECT_EQ(w.GrdGood->Row(), 2);

  // Renaming to its own name in another case passes; the takings keep their own copies.
  Exec("INSERT INTO T11(F1, F2, F3, F4, F5, F9, F10) VALUES ('1201', '纸巾', '包', 1, '2026-12-13', 20, 1)");
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::ccBarcode, 1));
  Fill(w, "1201", "纸巾", "提", "30");
  Press(w.LabelButton2);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Rows("SELECT F3, F4 FROM T10 WHERE F2='纸巾'"), TRows({{"提", "30"}}));
  EXPECT_EQ(Rows("SELECT F3, F9 FROM T11"), TRows({{"包", "20"}}));
  EXPECT_EQ(Values(w.GrdGood, 1), std::vector<std::string>({"1201", "纸巾", "提", "每天", "30"}));

  // The queued answer serves the first confirmation box only.
  Answers = {cv::IDNO};
  DoubleClick(w.GrdGood, CellCentre(w.GrdGood, cv::ccUnit, 2));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"确定要删除【洗洁精】？"}));
  EXPECT_EQ(Rows("SELECT count(*) FROM T10"), TRows({{"2"}}));
  // With no answer queued, the box returns its default.
  DoubleClick(w.GrdGood, CellCentre(w.GrdGood, cv::ccUnit, 2));  // Yes, the default
  EXPECT_EQ(Rows("SELECT F2 FROM T10"), TRows({{"纸巾"}}));
  // The button deletes the current row, after its own confirmation. That confirmation is taken
  // away unchecked below.
  Press(w.LabelButton3);
  EXPECT_TRUE(Rows("SELECT F2 FROM T10").empty());
  EXPECT_TRUE(w.GrdGood->IsEmptyList());
  TakeBoxes();
  w.reject();
  EXPECT_TRUE(Boxes.empty()) << "the catalogue stays in the station: no restart note";
}

class TTakingTest : public TConsumablesTest {
 protected:
  // Binary mode writes the bytes exactly as given, with no line-end translation, and replaces any
  // earlier file.
  void WriteEmployees(const std::string& Bytes) {
    std::ofstream f(ProgramDir() / cv::kEmployeeFile, std::ios::binary);
    f << Bytes;
  }
  // The window looks for the employee file in the folder it is given.
  TfrmTakeCollar& OpenTaking() { return Open<TfrmTakeCollar>(ProgramDir().string()); }
  // Return in the search box is what starts the search.
  static void Search(TfrmTakeCollar& W, const char* Text) {
    SetText(W.Edit1, QString::fromUtf8(Text));
    QTest::keyClick(W.Edit1, Qt::Key_Return);
  }
};

TEST_F(TTakingTest, EnterInTheSearchBoxChoosesTheFirstMatchAndDoesNothingElse) {
  SeedCatalogue();
  TfrmTakeCollar& w = OpenTaking();
  EXPECT_EQ(w.windowTitle(), "领用易耗品");
  EXPECT_EQ(w.size(), QSize(411, 300));
  EXPECT_TRUE(w.Edit1->hasFocus());
  // The items come in the same pinyin order as in the editor, and nothing is chosen yet.
  ASSERT_EQ(w.ComboBox1->count(), 6);
  EXPECT_EQ(w.ComboBox1->itemText(0), "垃圾袋");
  EXPECT_EQ(w.ComboBox1->currentIndex(), -1);
  EXPECT_EQ(w.Label5->text(), "瓶");

  // "12" is in the barcodes of 垃圾袋 (3312), 灭火器 (8812) and 纸巾 (1201): the first in the
  // list's order is chosen, and the unit shown is its own.
  Search(w, " 12 ");
  // The search trims the box's own text as well as the term it looks for.
  EXPECT_EQ(w.Edit1->text(), "12");
  EXPECT_EQ(w.ComboBox1->currentText(), "垃圾袋");
  EXPECT_EQ(w.Label5->text(), "卷");
  // A hit moves focus to the quantity box.
  EXPECT_TRUE(w.ComboBox2->hasFocus());
  Search(w, "洗洁");
  EXPECT_EQ(w.ComboBox1->currentText(), "洗洁精");
  Search(w, "电池");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"没找到您找的物品！"}));
  EXPECT_TRUE(w.Edit1->hasFocus());
  // A miss leaves the earlier choice as it was.
  EXPECT_EQ(w.ComboBox1->currentText(), "洗洁精");
  // A blank term shows no box and saves nothing: Return here never acts as a save button.
  Search(w, "   ");
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(Rows("SELECT * FROM T11").empty());
}

TEST_F(TTakingTest, SavingCopiesThePlanFromTheCatalogueAndSaveAndContinueStartsAgain) {
  SeedCatalogue();
  WriteEmployees("张三\r\n李四\r\n");
  TfrmTakeCollar& w = OpenTaking();
  // The date starts on the test clock's day.
  EXPECT_EQ(w.DateTimePicker1->text(), "2026-12-14");
  Search(w, "垃圾");
  // The quantity and the employee are trimmed before they are stored.
  SetText(w.ComboBox2, QStringLiteral(" 3 "));
  w.DateTimePicker1->setDate(QDate(2026, 12, 12));
  SetText(w.ComboBox3, QStringLiteral(" 王五 "));
  Clock->Advance(2000);
  Press(w.LabelButton3);  // 保存继续
  EXPECT_TRUE(TakeBoxes().empty());
  // F4 is the typed quantity and F5 the picked date. F9 and F10 are 垃圾袋's planned 3 and 7, copied
  // from the catalogue. The time comes from the test clock at saving.
  EXPECT_EQ(Rows("SELECT F1, F2, F3, F4, F5, F6, F7, F8, F9, F10 FROM T11"),
            TRows({{"3312", "垃圾袋", "卷", "3", "2026-12-12", "王五", "2026-12-14 09:30:17:042", "<null>", "3", "7"}}));
  EXPECT_TRUE(w.isVisible());
  // Save and continue clears only the item and its unit, and keeps the quantity and employee for
  // the next taking.
  EXPECT_EQ(w.ComboBox1->currentIndex(), -1);
  EXPECT_TRUE(w.ComboBox1->hasFocus());
  EXPECT_EQ(w.Label5->text(), "");
  EXPECT_EQ(w.ComboBox2->currentText(), "3");
  EXPECT_EQ(w.ComboBox3->currentText(), "王五");

  // Saving again without a new choice is refused.
  Press(w.LabelButton3);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"请先选择您要领用的物品，或者确认是否定义了易耗品！"}));
  EXPECT_TRUE(w.Edit1->hasFocus());

  // Item 3 in pinyin order is 拖把.
  w.ComboBox1->setCurrentIndex(3);  // 拖把
  SetText(w.ComboBox3, QString());
  Press(w.LabelButton1);  // 保存关闭
  // An empty employee is stored as an empty string. The unlisted 90-day interval is copied
  // unchanged.
  EXPECT_EQ(Rows("SELECT F2, F6, F9, F10 FROM T11 ORDER BY rowid DESC LIMIT 1"), TRows({{"拖把", "", "1", "90"}}));
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

// A staff list that is missing or cannot be read is reported, and the window opens all the
// same with the catalogue and an empty staff list: the name is typed.
TEST_F(TTakingTest, AMissingOrUnreadableStaffListIsReportedAndTheWindowOpens) {
  SeedCatalogue();
  const std::filesystem::path file = ProgramDir() / cv::kEmployeeFile;
  // Each case pairs a label with the system's reason text that the error box must end with.
  const std::pair<const char*, const char*> cases[] = {{"missing", "文件不存在"}, {"a folder", "这是一个文件夹"}};
  for (const auto& [what, cause] : cases) {
    SCOPED_TRACE(what);
    // Clears both a file and a folder left by an earlier pass.
    std::filesystem::remove_all(file);
    if (std::string(what) == "a folder") std::filesystem::create_directory(file);
    // Leaves the table empty, so the single row checked below is this pass's own.
    Exec("DELETE FROM T11");
    TfrmTakeCollar& w = OpenTaking();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "无法读取文件“" + file.string() + "”：" + cause);
    // 0xF0 masks the icon bits of a Windows message-box style.
    EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONERROR);
    Boxes.clear();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ComboBox1->count(), 6) << "the catalogue is loaded";
    // The staff list is empty, but the employee box still takes typed text.
    EXPECT_EQ(w.ComboBox3->count(), 0);
    w.ComboBox1->setCurrentIndex(0);
    SetText(w.ComboBox3, QStringLiteral("王五"));
    Press(w.LabelButton1);
    EXPECT_EQ(Rows("SELECT F2, F6 FROM T11"), TRows({{"垃圾袋", "王五"}}));
    EXPECT_TRUE(Boxes.empty());
  }
}

TEST_F(TTakingTest, AnEmptyCatalogueRefusesEverySaving) {
  TfrmTakeCollar& w = OpenTaking();
  EXPECT_EQ(w.ComboBox1->count(), 0);
  Press(w.LabelButton1);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"请先选择您要领用的物品，或者确认是否定义了易耗品！"}));
  EXPECT_TRUE(w.isVisible());
  // The cancel button closes the window as rejected.
  Press(w.LabelButton2);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(TTakingTest, TheEmployeeFileIsReadInEitherEncoding) {
  struct TCase {
    const char* What;
    std::string Bytes;
  };
  // In each case two names come out in file order, whatever the encoding or line ends.
  const TCase cases[] = {
      {"UTF-8 with a BOM", "\xEF\xBB\xBF张三\r\n李四\r\n"},
      {"GB18030", "\xD5\xC5\xC8\xFD\r\n\xC0\xEE\xCB\xC4\r\n"},  // 张三, 李四
      {"UTF-8 without line ends", "张三\n李四"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    WriteEmployees(c.Bytes);
    TfrmTakeCollar& w = OpenTaking();
    ASSERT_EQ(w.ComboBox3->count(), 2);
    EXPECT_EQ(w.ComboBox3->itemText(0), "张三");
    EXPECT_EQ(w.ComboBox3->itemText(1), "李四");
    // Filling the list chooses no employee.
    EXPECT_EQ(w.ComboBox3->currentText(), "");
  }
}

TEST_F(TTakingTest, ChoosingFromTheListsMovesToTheNextBox) {
  SeedCatalogue();
  TfrmTakeCollar& w = OpenTaking();
  // Opens the popup and clicks the item's centre, in the list viewport's coordinates, so the
  // window sees a real user choice.
  auto pick = [](QComboBox* Box, int Item) {
    Box->setFocus();
    Box->showPopup();
    QAbstractItemView* list = Box->view();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(Item, 0)).center());
  };
  pick(w.ComboBox1, 3);
  EXPECT_EQ(w.ComboBox1->currentText(), "拖把");
  EXPECT_EQ(w.Label5->text(), "把");
  // Choosing an item moves focus to the quantity box.
  EXPECT_TRUE(w.ComboBox2->hasFocus());
  pick(w.ComboBox2, 4);
  EXPECT_EQ(w.ComboBox2->currentText(), "7");
  // Choosing a quantity moves focus to the date.
  EXPECT_TRUE(w.DateTimePicker1->hasFocus());
}

TEST_F(TTakingTest, TypedTextNeverJoinsTheLists) {
  SeedCatalogue();
  WriteEmployees("张三\r\n");
  TfrmTakeCollar& w = OpenTaking();
  w.ComboBox3->setFocus();
  Type(w.ComboBox3, QStringLiteral("临时工"));
  // An editable QComboBox adds typed text as an item on Return by default. The counts below prove
  // neither box does.
  QTest::keyClick(w.ComboBox3, Qt::Key_Return);
  QTest::keyClicks(w.ComboBox2, QStringLiteral("9"));
  QTest::keyClick(w.ComboBox2, Qt::Key_Return);
  EXPECT_EQ(w.ComboBox3->count(), 1);
  EXPECT_EQ(w.ComboBox2->count(), 9);
  EXPECT_TRUE(w.isVisible());
}

}  // namespace
}  // namespace edtest
