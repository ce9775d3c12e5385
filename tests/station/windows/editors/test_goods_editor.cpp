// The goods catalogue editor as the operator uses it: the tabs and the off-shelf box, add,
// modify and delete with their checks and duplicate messages, the shelf toggle and its
// questions, and the restart note.
#include "tests/station/windows/editors/editor_fixture.h"

#include <QCheckBox>

#include "controls/page_strips.h"
#include "station/windows/editors/goods_editor.h"

namespace edtest {
namespace {

// Fixture for the goods catalogue editor. Each test seeds table T3 itself when it needs goods,
// then opens one editor through the shared editor fixture.
class TGoodsEditorTest : public TEditorTest {
 protected:
  // A café's catalogue: two drinks, a cigarette, a snack off the shelf, an item of a category
  // the editor does not offer.
  void SeedGoods() {
    // The columns are given in the grid's order: barcode, name, unit, price as text, category,
    // promotion, and a flag where 1 means off the shelf. The two empty barcodes let the duplicate
    // checks show that empty barcodes never clash.
    Exec(
        "INSERT INTO T3(F1, F2, F3, F4, F5, F6, F7) VALUES"
        " ('6901', '可口可乐', '瓶', '3', '饮料类', '', 0),"
        " ('', '农夫山泉', '瓶', '2', '饮料类', '购买有送', 0),"
        " ('6920', '中华（软）', '包', '45', '香烟类', '热销商品', 0),"
        " ('6932', '奥利奥', '盒', '6.5', '副食类', '', 1),"
        " ('', '网吧纪念T恤', '件', '35', '其它类', '', 0);");
  }

  // Opens a fresh catalogue editor through the fixture and returns it by reference for the test to
  // drive.
  TfrmGoodSet& OpenGoods() { return Open<TfrmGoodSet>(); }

  // Picks a tab with the mouse, as the operator does.
  static void PickTab(TfrmGoodSet& W, int Tab) {
    const TXWSkinPageItem& item = W.XWSkinTab1->Item(Tab);
    // Aims at the middle of the item's horizontal span and the strip's vertical middle. For
    // example, an item with Left 100 and Width 80 is clicked at x 140.
    const QPoint at(item.Left + item.Width / 2, W.XWSkinTab1->height() / 2);
    QTest::mouseMove(W.XWSkinTab1, at);
    QTest::mouseClick(W.XWSkinTab1, Qt::LeftButton, {}, at);
    // Checks that the click really landed on the wanted tab before the test relies on the filtered
    // list.
    ASSERT_EQ(W.XWSkinTab1->Index(), Tab);
  }

  // Category and Promotion are combo indexes. The tests show category 0 stores 饮料类, 2 stores 香烟类
  // and 4 stores 点卡类, while promotion 0 stores an empty text, 3 stores 正在打折 and 5 stores 新到商品.
  static void Fill(TfrmGoodSet& W, const char* Barcode, const char* Name, const char* Unit, const char* Price,
                   int Category = 0, int Promotion = 0) {
    W.ComboBox1->setCurrentIndex(Category);
    SetText(W.Edit1, QString::fromUtf8(Barcode));
    SetText(W.Edit2, QString::fromUtf8(Name));
    SetText(W.ComboBox2, QString::fromUtf8(Unit));
    SetText(W.ComboBox3, QString::fromUtf8(Price));
    W.ComboBox4->setCurrentIndex(Promotion);
  }
};

TEST_F(TGoodsEditorTest, ShowsEveryCategoryOnTheShelfInChineseOrderAndFiltersByTab) {
  SeedGoods();
  TfrmGoodSet& w = OpenGoods();
  EXPECT_EQ(w.windowTitle(), "商品定义");
  EXPECT_EQ(w.size(), QSize(771, 460));
  // The strip has seven tabs, with 其它类 at index 6. Tab 0 lists every category.
  ASSERT_EQ(w.XWSkinTab1->ItemCount(), 7);
  EXPECT_EQ(w.XWSkinTab1->Item(6).Caption, "其它类");
  // Categories, then names, in pinyin order: 其它类 (qi), 香烟类 (xiang), 饮料类 (yin); 可 (ke)
  // before 农 (nong).
  EXPECT_EQ(Column(w.GrdGood, cv::gcName), std::vector<std::string>({"网吧纪念T恤", "中华（软）", "可口可乐", "农夫山泉"}));
  // Data row 4 is 农夫山泉. Its empty barcode stays empty, the action word of goods on the shelf is
  // 下架, and the last cell is the off-shelf flag.
  EXPECT_EQ(Values(w.GrdGood, 4), std::vector<std::string>({"", "农夫山泉", "瓶", "2", "饮料类", "购买有送", "下架", "0"}));

  PickTab(w, 1);
  EXPECT_EQ(Column(w.GrdGood, cv::gcName), std::vector<std::string>({"可口可乐", "农夫山泉"}));
  PickTab(w, 2);  // 副食类: its only goods are off the shelf
  EXPECT_TRUE(w.GrdGood->IsEmptyList());
  // An empty list still keeps one placeholder data row below the header, so RowCount is 2.
  EXPECT_EQ(w.GrdGood->RowCount(), 2);
  // Ticking the box adds the off-shelf goods, so 奥利奥 appears with the word 上架 and flag 1.
  QTest::mouseClick(w.CheckBox1, Qt::LeftButton);
  ASSERT_EQ(w.GrdGood->DataRowCount(), 1);
  EXPECT_EQ(Values(w.GrdGood, 1), std::vector<std::string>({"6932", "奥利奥", "盒", "6.5", "副食类", "", "上架", "1"}));
  // The action word is red on an off-shelf row (上架) and blue on a row on the shelf (下架).
  EXPECT_EQ(w.GrdGood->Style().ActionColor(cv::gcShelf, 1), QColor(255, 0, 0));
  PickTab(w, 6);
  EXPECT_EQ(Column(w.GrdGood, cv::gcName), std::vector<std::string>({"网吧纪念T恤"}));
  EXPECT_EQ(w.GrdGood->Style().ActionColor(cv::gcShelf, 1), QColor(0, 0, 255));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(TGoodsEditorTest, AClickedRowFillsTheBoxesAndAnUnofferedCategoryLeavesTheCategoryBox) {
  SeedGoods();
  TfrmGoodSet& w = OpenGoods();
  w.ComboBox1->setCurrentIndex(2);
  // Data row 1 is 网吧纪念T恤. Its category 其它类 is not offered by ComboBox1, so the box keeps 香烟类 as
  // set just above.
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::gcBarcode, 1));  // 网吧纪念T恤, 其它类
  EXPECT_EQ(w.ComboBox1->currentText(), "香烟类");
  EXPECT_EQ(w.Edit2->text(), "网吧纪念T恤");
  EXPECT_EQ(w.ComboBox2->currentText(), "件");
  // An empty promotion selects index 0.
  EXPECT_EQ(w.ComboBox4->currentIndex(), 0);
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::gcBarcode, 4));  // 农夫山泉
  EXPECT_EQ(w.ComboBox1->currentText(), "饮料类");
  EXPECT_EQ(w.Edit1->text(), "");
  EXPECT_EQ(w.ComboBox3->currentText(), "2");
  EXPECT_EQ(w.ComboBox4->currentText(), "购买有送");
  // A promotion the list does not offer leaves it without a choice.
  Exec("UPDATE T3 SET F6='买一送一' WHERE F2='农夫山泉'");
  // Loading the tab again reads the changed promotion. Row 2 of tab 1 is 农夫山泉, after 可口可乐.
  PickTab(w, 1);
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::gcBarcode, 2));
  EXPECT_EQ(w.ComboBox4->currentIndex(), -1);
  // Editing the boxes and clicking the same row again brings its values back.
  SetText(w.Edit2, QStringLiteral("别的"));
  // A click on another cell of the same row also refills the boxes.
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::gcUnit, 2));
  EXPECT_EQ(w.Edit2->text(), "农夫山泉");
}

TEST_F(TGoodsEditorTest, AddStoresThePriceAsTypedAndShowsTheRowUntilTheListIsLoadedAgain) {
  SeedGoods();
  TfrmGoodSet& w = OpenGoods();
  PickTab(w, 3);  // 香烟类 open, the new goods are a drink
  // The spaces around the barcode and the name are trimmed on storing, while the price keeps its
  // trailing zero. The category comes from the combo, not from the open tab.
  Fill(w, " 6954 ", " 红牛 ", "罐", "6.50", 0, 5);
  Press(w.LabelButton1);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Rows("SELECT F1, F2, F3, F4, F5, F6, F7 FROM T3 WHERE F2='红牛'"),
            TRows({{"6954", "红牛", "罐", "6.50", "饮料类", "新到商品", "0"}}));
  EXPECT_EQ(w.Edit1->text(), "6954");
  // The new row is appended after the one row of tab 3 and becomes the current row, even though it
  // is not a cigarette. It is not placed by category or sorted until a reload.
  ASSERT_EQ(w.GrdGood->DataRowCount(), 2);
  EXPECT_EQ(Values(w.GrdGood, 2), std::vector<std::string>({"6954", "红牛", "罐", "6.50", "饮料类", "新到商品", "下架", "0"}));
  EXPECT_EQ(w.GrdGood->Row(), 2);
  PickTab(w, 3);
  PickTab(w, 1);
  // After a reload the new row takes its sorted place: 红 (hong) comes before 可 (ke).
  EXPECT_EQ(Column(w.GrdGood, cv::gcName), std::vector<std::string>({"红牛", "可口可乐", "农夫山泉"}));

  // Into an empty list the first goods go into row 1.
  PickTab(w, 5);
  ASSERT_TRUE(w.GrdGood->IsEmptyList());
  Fill(w, "", "魔兽点卡", "张", "30", 4, 0);
  Press(w.LabelButton1);
  // The first goods replace the placeholder row rather than being added below it, so RowCount
  // stays 2.
  EXPECT_EQ(w.GrdGood->RowCount(), 2);
  EXPECT_EQ(Values(w.GrdGood, 1), std::vector<std::string>({"", "魔兽点卡", "张", "30", "点卡类", "", "下架", "0"}));

  w.reject();
  // Closing after any add shows the restart note once.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({cv::kRestartNote}));
}

TEST_F(TGoodsEditorTest, TakenBarcodesAndNamesAreRefusedAndEmptyBarcodesNeverCollide) {
  SeedGoods();
  TfrmGoodSet& w = OpenGoods();
  struct TCase {
    const char* Barcode;
    const char* Name;
    const char* Message;  // nullptr: stored
    // Selected is a pointer to the member box that should have focus with all its text selected
    // after a refusal. It is null for cases that store a row.
    QLineEdit* TfrmGoodSet::*Selected;
  };
  const TCase cases[] = {
      {"6901", "雪碧", "您录入的条码已存在，请重新录入！", &TfrmGoodSet::Edit1},
      {"7000", "可口可乐", "您录入的商品名已存在，请重新录入！", &TfrmGoodSet::Edit2},
      {"", "WAHAHA", nullptr, nullptr},
      {"", "wahaha", "您录入的商品名已存在，请重新录入！", &TfrmGoodSet::Edit2},
      {"", "康师傅绿茶", nullptr, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Counting the rows before each case shows that a refused save adds none and an accepted one
    // adds exactly one.
    const size_t before = Rows("SELECT * FROM T3").size();
    Fill(w, c.Barcode, c.Name, "瓶", "3");
    Press(w.LabelButton1);
    if (c.Message == nullptr) {
      EXPECT_TRUE(TakeBoxes().empty());
      EXPECT_EQ(Rows("SELECT * FROM T3").size(), before + 1);
      continue;
    }
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>({c.Message}));
    EXPECT_EQ(Rows("SELECT * FROM T3").size(), before);
    QLineEdit* box = w.*c.Selected;
    EXPECT_TRUE(box->hasFocus());
    // The whole text is selected, so the operator's next key replaces it.
    EXPECT_EQ(box->selectedText(), box->text());
  }
}

TEST_F(TGoodsEditorTest, TheChecksComeInTheirOrderAndStoreNothing) {
  TfrmGoodSet& w = OpenGoods();
  Fill(w, "", "  ", "瓶", "3");
  Press(w.LabelButton1);
  // A name of spaces only counts as empty and is checked first.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"请输入商品名称！"}));
  EXPECT_TRUE(w.Edit2->hasFocus());
  Fill(w, "", "红牛", " ", "abc");
  Press(w.LabelButton1);
  // The price abc is also invalid here, yet the unit message comes first, which fixes unit before
  // price.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"请选择商品单位！"}));
  Fill(w, "", "红牛", "罐", "-1");
  Press(w.LabelButton1);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"请输入商品单价，请注意：单价不能为负数"}));
  w.ComboBox1->setCurrentIndex(-1);
  SetText(w.ComboBox3, QStringLiteral("3"));
  Press(w.LabelButton1);
  // With no category chosen and the other boxes valid, the category check is the last one reached.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"请选择商品类别！"}));
  EXPECT_TRUE(Rows("SELECT * FROM T3").empty());
  EXPECT_TRUE(w.GrdGood->IsEmptyList());
  w.reject();
  EXPECT_TRUE(Boxes.empty()) << "nothing changed: no restart note";
}

TEST_F(TGoodsEditorTest, ModifyWritesTheRowByItsOldNameAndKeepsItsShelfState) {
  SeedGoods();
  TfrmGoodSet& w = OpenGoods();
  // Data row 3 is 可口可乐; the order is 网吧纪念T恤, 中华（软）, 可口可乐, 农夫山泉.
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::gcBarcode, 3));  // 可口可乐
  // Its own name (in another case) passes the name test; another's barcode does not.
  SetText(w.Edit2, QStringLiteral("可口可乐"));
  // 6920 belongs to 中华（软）.
  SetText(w.Edit1, QStringLiteral("6920"));
  Press(w.LabelButton2);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"您录入的条码已存在，请重新录入！"}));
  // Its own barcode passes the barcode check.
  SetText(w.Edit1, QStringLiteral("6901"));
  SetText(w.ComboBox3, QStringLiteral("3.5"));
  w.ComboBox4->setCurrentIndex(3);
  Press(w.LabelButton2);
  EXPECT_TRUE(TakeBoxes().empty());
  // The flag F7 stays 0, so modify leaves the shelf state alone. Promotion index 3 stores 正在打折.
  EXPECT_EQ(Rows("SELECT F1, F4, F6, F7 FROM T3 WHERE F2='可口可乐'"), TRows({{"6901", "3.5", "正在打折", "0"}}));
  EXPECT_EQ(Values(w.GrdGood, 3), std::vector<std::string>({"6901", "可口可乐", "瓶", "3.5", "饮料类", "正在打折", "下架", "0"}));

  SetText(w.Edit2, QStringLiteral("农夫山泉"));
  Press(w.LabelButton2);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({"您录入的商品名已存在，请重新录入！"}));
  // Renaming works because the row is found by the name it had when clicked, and F1 6901 still
  // finds it afterwards.
  SetText(w.Edit2, QStringLiteral("Coca-Cola"));
  Press(w.LabelButton2);
  EXPECT_EQ(Rows("SELECT F2 FROM T3 WHERE F1='6901'"), TRows({{"Coca-Cola"}}));
  EXPECT_EQ(w.GrdGood->Cells(cv::gcName, 3), "Coca-Cola");
}

TEST_F(TGoodsEditorTest, DeleteAsksFirstAndRemovesTheRowOnYes) {
  SeedGoods();
  TfrmGoodSet& w = OpenGoods();
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::gcBarcode, 2));  // 中华（软）
  // Answers queues the replies to the message boxes in turn. No leaves all five rows.
  Answers = {cv::IDNO};
  Press(w.LabelButton3);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "确定要删除【中华（软）】？");
  // Only the bits that carry the buttons, icon and default button are compared. There is no
  // MB_DEFBUTTON2, so Yes is the default.
  EXPECT_EQ(Boxes[0].Flags & 0xFFF, cv::MB_YESNO | cv::MB_ICONQUESTION);
  EXPECT_EQ(Rows("SELECT * FROM T3").size(), 5u);
  Boxes.clear();
  Press(w.LabelButton3);  // Yes, the default
  EXPECT_EQ(Rows("SELECT F2 FROM T3 WHERE F2='中华（软）'").size(), 0u);
  // The deleted row leaves the grid without a reload question; the other rows keep their order.
  EXPECT_EQ(Column(w.GrdGood, cv::gcName), std::vector<std::string>({"网吧纪念T恤", "可口可乐", "农夫山泉"}));
  Boxes.clear();
  w.reject();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>({cv::kRestartNote}));
}

TEST_F(TGoodsEditorTest, TheShelfWordActsAtOnceAndTheRowLeavesUnlessOffShelfGoodsAreShown) {
  SeedGoods();
  TfrmGoodSet& w = OpenGoods();
  ASSERT_EQ(w.GrdGood->Cells(cv::gcName, 3), "可口可乐");
  // Clicking the 下架 word toggles the shelf state at once, with no question, and the row leaves the
  // list because off-shelf goods are hidden.
  Click(w.GrdGood, Word(w.GrdGood, cv::gcShelf, 3));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Rows("SELECT F7 FROM T3 WHERE F2='可口可乐'"), TRows({{"1"}}));
  EXPECT_EQ(w.GrdGood->DataRowCount(), 3);

  QTest::mouseClick(w.CheckBox1, Qt::LeftButton);
  // With off-shelf goods shown, 奥利奥 (副食类, fu) sorts first, which moves 可口可乐 to row 4.
  ASSERT_EQ(w.GrdGood->Cells(cv::gcName, 4), "可口可乐");
  EXPECT_EQ(w.GrdGood->Cells(cv::gcShelf, 4), "上架");
  // A second release within 800 ms of the last action is dropped.
  Clock->Advance(500);
  // 500 ms after the toggle is inside the 800 ms guard, so the click is dropped.
  Click(w.GrdGood, Word(w.GrdGood, cv::gcShelf, 4));
  EXPECT_EQ(Rows("SELECT F7 FROM T3 WHERE F2='可口可乐'"), TRows({{"1"}}));
  Clock->Advance(300);
  // 500 + 300 = 800 ms after the last accepted action is enough. The dropped click did not restart
  // the wait.
  Click(w.GrdGood, Word(w.GrdGood, cv::gcShelf, 4));
  EXPECT_EQ(Rows("SELECT F7 FROM T3 WHERE F2='可口可乐'"), TRows({{"0"}}));
  // With off-shelf goods shown, the row stays in place with its word and flag updated.
  EXPECT_EQ(Values(w.GrdGood, 4), std::vector<std::string>({"6901", "可口可乐", "瓶", "3", "饮料类", "", "下架", "0"}));
  Clock->Advance(1000);
  Click(w.GrdGood, Word(w.GrdGood, cv::gcShelf, 4));
  EXPECT_EQ(w.GrdGood->Cells(cv::gcShelf, 4), "上架");
  EXPECT_EQ(w.GrdGood->Cells(cv::gcOffShelf, 4), "1");

  // A click in the action cell off its word does nothing.
  Clock->Advance(1000);
  const QRect cell = w.GrdGood->CellRect(cv::gcShelf, 4);
  // The point 2 px inside the left edge is in the cell but off its word.
  Click(w.GrdGood, QPoint(cell.left() + 2, cell.center().y()));
  EXPECT_EQ(Rows("SELECT F7 FROM T3 WHERE F2='可口可乐'"), TRows({{"1"}}));
  w.reject();
  EXPECT_TRUE(Boxes.empty()) << "shelf changes alone show no restart note";
}

TEST_F(TGoodsEditorTest, ADoubleClickAsksByTheShelfStateAndActsOnYesPastTheGuard) {
  SeedGoods();
  TfrmGoodSet& w = OpenGoods();
  QTest::mouseClick(w.CheckBox1, Qt::LeftButton);
  ASSERT_EQ(w.GrdGood->Cells(cv::gcName, 1), "奥利奥");  // off the shelf
  Clock->Advance(1000);
  Answers = {cv::IDNO};
  DoubleClick(w.GrdGood, CellCentre(w.GrdGood, cv::gcUnit, 1));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "确定需要将【奥利奥】上架吗？");
  // The question to put goods back on the shelf defaults to No.
  EXPECT_EQ(Boxes[0].Flags & 0xFFF, cv::MB_YESNO | cv::MB_ICONQUESTION | cv::MB_DEFBUTTON2);
  EXPECT_EQ(Rows("SELECT F7 FROM T3 WHERE F2='奥利奥'"), TRows({{"1"}}));
  Boxes.clear();
  Clock->Advance(800);  // a double click answered No is still the grid's gesture for 800 ms
  Answers = {cv::IDYES};
  DoubleClick(w.GrdGood, CellCentre(w.GrdGood, cv::gcUnit, 1));
  EXPECT_EQ(Rows("SELECT F7 FROM T3 WHERE F2='奥利奥'"), TRows({{"0"}}));
  // Yes puts the goods on the shelf. The row stays because off-shelf goods are shown, now with 下架.
  EXPECT_EQ(w.GrdGood->Cells(cv::gcShelf, 1), "下架");

  Boxes.clear();
  Clock->Advance(1000);
  Answers = {cv::IDYES};
  DoubleClick(w.GrdGood, CellCentre(w.GrdGood, cv::gcUnit, 2));  // 网吧纪念T恤, on the shelf
  ASSERT_EQ(Boxes.size(), 1u);
  // Taking goods off the shelf asks with a warning that customers can no longer buy them.
  EXPECT_EQ(Boxes[0].Text, "将【网吧纪念T恤】下架后，顾客将不能购买这款商品了，确认继续吗？");
  EXPECT_EQ(Rows("SELECT F7 FROM T3 WHERE F2='网吧纪念T恤'"), TRows({{"1"}}));
  // Yes within 800 ms of the last action is dropped.
  Boxes.clear();
  Answers = {cv::IDYES};
  // This second double click comes with no clock advance since the one above.
  DoubleClick(w.GrdGood, CellCentre(w.GrdGood, cv::gcUnit, 2));
  EXPECT_EQ(Rows("SELECT F7 FROM T3 WHERE F2='网吧纪念T恤'"), TRows({{"1"}}));
}

}  // namespace
}  // namespace edtest
