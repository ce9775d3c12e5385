// The goods panel: details and pictures of a good, the cart's limits, the
// paid-amount box, the purchase packet and its failure.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <functional>

#include "protocol/commands.h"
#include "protocol/ini_text.h"
#include "tests/seat/windows/seat_window_fixture.h"
#include "tests/support/select_all_retype.h"

namespace seatwin {
namespace {

// Each test starts on the goods panel with three goods in two categories; the tab shown first
// holds 可乐 at cell (0,0) and 雪碧 at (1,0), while 泡面 sits in another category.
class Cart : public SeatWindowTest {
 protected:
  void SetUp() override {
    SeatWindowTest::SetUp();
    MakeWindow();
    AddGood("可乐", "3.5", "饮料类", "热销商品", "6901", "瓶");
    AddGood("雪碧", "3", "饮料类");
    AddGood("泡面", "4.5", "副食类", "", "", "碗");
    // The window reads the goods only when told that a list arrived, so tests that add goods later
    // call ListArrived again.
    Window->ListArrived(lkGoods);
    Window->SpeedButton4Click(1);
  }
  // Selects the good of grid cell (Col, Row) as a click does.
  void Pick(int Col, int Row) {
    // The current cell is set first because GrdGoodClick reads the chosen good from it, as it
    // would after a real click.
    Window->GrdGood->SetCurrent(Col, Row);
    Window->GrdGoodClick();
  }
  QString Line(int Col, int Row) const { return Window->GrdSale->Cells(Col, Row); }
};

TEST_F(Cart, AGoodShowsItsNameUnitPriceAndBadge) {
  QImage badge(72, 22, QImage::Format_RGB32);
  badge.fill(Qt::red);
  // The badge is looked up in the home folder under the good's promotion text, so 可乐, whose
  // promotion is 热销商品, shows it and 雪碧, with none, does not.
  ASSERT_TRUE(badge.save(QString::fromStdString(Home + "热销商品.bmp"), "BMP"));
  Pick(0, 0);
  EXPECT_EQ(Window->Label3->text(), "可乐");
  EXPECT_EQ(Window->Label4->text(), "单位：瓶");
  EXPECT_EQ(Window->Label5->text(), "价格：3.50");
  EXPECT_TRUE(Window->Image3->isVisibleTo(Window.get()));
  Pick(1, 0);
  EXPECT_EQ(Window->Label3->text(), "雪碧");
  EXPECT_FALSE(Window->Image3->isVisibleTo(Window.get())) << "no promotion, no badge";
}

TEST_F(Cart, PicturesComeOnlyFromThePictureFolderAndAMissingOneShowsThePlaceholder) {
  namespace fs = std::filesystem;
  fs::create_directories(Home + "Pic");
  QImage own(110, 110, QImage::Format_RGB32), placeholder(110, 110, QImage::Format_RGB32),
      outside(110, 110, QImage::Format_RGB32);
  own.fill(qRgb(0, 0, 255));
  placeholder.fill(qRgb(0, 255, 0));
  outside.fill(qRgb(255, 0, 0));
  ASSERT_TRUE(own.save(QString::fromStdString(Home + "Pic/可乐.jpg"), "JPG"));
  ASSERT_TRUE(placeholder.save(QString::fromStdString(Home + "Pic/NoPic.jpg"), "JPG"));
  ASSERT_TRUE(outside.save(QString::fromStdString(Home + "secret.jpg"), "JPG"));
  // A file with the right name but no picture in it must still fall back to NoPic.jpg.
  WriteFile(Home + "Pic/雪碧.jpg", "not a picture");
  // Both the name and the promotion point out of the picture folder; secret.jpg in the home folder
  // is red, so showing it would be caught.
  AddGood("../secret", "1", "其它类", "../Sub");
  Window->ListArrived(lkGoods);

  // The mask drops the alpha byte and the low four bits of each channel, so a flat colour still
  // matches after lossy JPEG coding.
  auto shown = [&] { return Window->Image2->pixmap().toImage().pixel(55, 55) & 0xF0F0F0; };
  Pick(0, 0);
  EXPECT_EQ(shown(), qRgb(0, 0, 240) & 0xF0F0F0) << "its own picture";
  Pick(1, 0);
  EXPECT_EQ(shown(), qRgb(0, 240, 0) & 0xF0F0F0) << "a broken picture shows the placeholder, not the last good";
  // Tab 3 lists the 其它类 goods, where ../secret stands alone at (0,0).
  Window->XWSkinTab1TabChangeEvent(3);
  Pick(0, 0);
  EXPECT_EQ(Window->Label3->text(), "../secret");
  EXPECT_EQ(shown(), qRgb(0, 240, 0) & 0xF0F0F0) << "a name with a separator never leaves the folder";
  EXPECT_FALSE(Window->Image3->isVisibleTo(Window.get()));
}

TEST_F(Cart, OneLineTakesAtMostAHundred) {
  Pick(0, 0);
  // Of 101 clicks, the first hundred raise the line to 100 at 3.5 each, 350 in all; the
  // hundred-and-first is refused with one box and changes nothing.
  for (int i = 0; i < 101; ++i) Window->LabelButton1Click();
  EXPECT_EQ(Line(1, 1), "100");
  EXPECT_EQ(Line(4, 1), "350");
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"本次购买数量太多，请分多次购买！"});
  EXPECT_EQ(Window->Label15->text(), "350.00");
}

TEST_F(Cart, NineDifferentGoodsFitAndTheTenthIsRefused) {
  // Ten goods at 10 each are picked in order at (i % 2, i / 2). The first nine fill sale rows 1 to
  // 9 under the header, giving 10 rows and a total of 90.00. The tenth brings only the box.
  for (int i = 0; i < 10; ++i) AddGood("点卡" + std::to_string(i), "10", "点卡类");
  Window->XWSkinTab1TabChangeEvent(5);
  for (int i = 0; i < 10; ++i) {
    Window->GrdGood->SetCurrent(i % 2, i / 2);
    Window->GrdGoodDblClick();
  }
  EXPECT_EQ(Window->GrdSale->RowCount(), 10);
  EXPECT_EQ(Line(0, 9), "点卡8");
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"本次购买的品种太多，请分多次购买！"});
  EXPECT_EQ(Window->Label15->text(), "90.00");
}

TEST_F(Cart, AddingWithoutAChosenGoodAsksForOne) {
  // Without a chosen good, neither adding nor buying does anything, and each one asks once.
  Window->LabelButton1Click();
  Window->LabelButton2Click();
  const std::string ask = "请先选择您想要的商品，然后点击【加入购物车】或双击您想要的商品！";
  EXPECT_EQ(Boxes.Texts, (std::vector<std::string>{ask, ask}));
  EXPECT_TRUE(Sent.empty());
}

TEST_F(Cart, ThePaidBoxTakesDigitsAndAPointOnly) {
  // Letters and the minus sign are dropped key by key, leaving 12.59, which already fills the
  // 5-character limit.
  QTest::keyClicks(Window->Edit1, "1a2.-5x9");
  EXPECT_EQ(Window->Edit1->text(), "12.59");
  QTest::keyClicks(Window->Edit1, "77");
  EXPECT_EQ(Window->Edit1->text(), "12.59") << "at most 5 characters";
  QTest::keyClick(Window->Edit1, Qt::Key_Backspace);
  EXPECT_EQ(Window->Edit1->text(), "12.5");
  QTest::keyClick(Window->Edit1, Qt::Key_Return);
  EXPECT_EQ(Window->Edit1->selectedText(), "12.5") << "Enter selects the text";
  Window->Edit1->clear();
  // A paste holding any other character is refused whole rather than filtered down to 8, while a
  // paste of digits only is cut to 5.
  Window->Edit1->insert("8a%");
  EXPECT_EQ(Window->Edit1->text(), "") << "pasted text is filtered too";
  Window->Edit1->insert("123456789");
  EXPECT_EQ(Window->Edit1->text(), "12345") << "a long paste is cut at the limit";
}

TEST_F(Cart, CtrlAInThePaidBoxSelectsAllSoTheNextDigitReplacesIt) {
  // Each retype replaces the whole selection, so none of the old text stays in front of the new.
  EXPECT_EQ(cvtest::SelectAllAndRetype(*Window->Edit1, "2", "3"), "3");
  EXPECT_EQ(cvtest::SelectAllAndRetype(*Window->Edit1, "12.5", "50"), "50");
}

TEST_F(Cart, ChangeFollowsTheCartAndThePaidAmount) {
  // 赠品 costs 0 and lands at (0,1) on this tab, so adding it changes the cart but not its total.
  AddGood("赠品", "0", "饮料类");
  Window->ListArrived(lkGoods);
  Pick(0, 0);
  Window->LabelButton1Click();
  Pick(1, 0);
  for (int i = 0; i < 3; ++i) Window->LabelButton1Click();
  // One 可乐 at 3.5 plus three 雪碧 at 3 makes 12.50, and paying 50 leaves 37.50 in change.
  EXPECT_EQ(Window->Label15->text(), "12.50");
  QTest::keyClicks(Window->Edit1, "50");
  EXPECT_EQ(Window->Label16->text(), "37.50");
  // The box now holds 50.5. Change stays blank until the cart changes, then reads 50.5 - 12.50 =
  // 38.00.
  QTest::keyClicks(Window->Edit1, ".5");
  EXPECT_EQ(Window->Label16->text(), "") << "no change shown while a decimal is typed";
  Pick(0, 1);
  Window->LabelButton1Click();
  EXPECT_EQ(Window->Label15->text(), "12.50");
  EXPECT_EQ(Window->Label16->text(), "38.00") << "the next cart change reads it as money";
}

TEST_F(Cart, RemovingALineIsAClickOnItsWord) {
  Pick(0, 0);
  Window->LabelButton1Click();
  Pick(1, 0);
  Window->LabelButton1Click();
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  TStringGrid* g = Window->GrdSale;
  // Column 2 of a sale line holds the remove word, and only a release inside the word's own area
  // removes the line, not a release anywhere in its cell.
  const QRect word = g->CellRect(2, 1);
  // Beside the word: nothing.
  Window->GrdSaleMouseUp(Qt::LeftButton, QPoint(word.left() + 1, word.center().y()));
  EXPECT_EQ(g->RowCount(), 3);
  Window->GrdSaleMouseUp(Qt::LeftButton, word.center());
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(Line(0, 1), "雪碧");
  EXPECT_EQ(Window->Label15->text(), "3.00");
  // Moving past the 800 ms guard keeps the second removal from being taken as part of the first
  // gesture.
  Clock.Advance(1000);
  QTest::keyClicks(Window->Edit1, "10");
  Window->GrdSaleMouseUp(Qt::LeftButton, word.center());
  // Removing the last line leaves one cleared row rather than none; the total drops to 0.00 and
  // the whole 10 paid becomes change.
  EXPECT_EQ(Line(0, 1), "");
  EXPECT_EQ(Window->Label15->text(), "0.00");
  EXPECT_EQ(Window->Label16->text(), "10.00");
}

// A double click, a double click and a click (a triple click), or three
// clicks on "删除" remove one line, not one per release; the clock does not
// move.
TEST_F(Cart, OneGestureOnTheWordRemovesOneLine) {
  AddGood("红牛", "6", "饮料类");
  AddGood("脉动", "4.5", "饮料类");
  Window->ListArrived(lkGoods);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  QWidget* vp = Window->GrdSale->viewport();
  const std::vector<std::pair<const char*, std::function<void(QPoint)>>> gestures = {
      {"a double click", [&](QPoint P) { DoubleClick(vp, P); }},
      {"a double click then a click",
       [&](QPoint P) {
         DoubleClick(vp, P);
         QTest::mouseClick(vp, Qt::LeftButton, {}, P);
       }},
      {"three clicks",
       [&](QPoint P) {
         for (int i = 0; i < 3; ++i) QTest::mouseClick(vp, Qt::LeftButton, {}, P);
       }},
  };
  for (const auto& [name, gesture] : gestures) {
    SCOPED_TRACE(name);
    // Each pass resets the sale grid to a header and one cleared row, then double-clicks 可乐, 雪碧,
    // 红牛 and 脉动 into rows 1 to 4.
    Window->GrdSale->SetRowCount(2);
    for (int c = 0; c < 9; ++c) Window->GrdSale->SetCell(c, 1, QString());
    for (int i = 0; i < 4; ++i) {
      Window->GrdGood->SetCurrent(i % 2, i / 2);
      Window->GrdGoodDblClick();
    }
    ASSERT_EQ(Window->GrdSale->RowCount(), 5);
    // 800 ms clears the guard left by the previous pass's removal, so only the repeated releases
    // within this gesture are under test.
    Clock.Advance(800);
    gesture(Window->GrdSale->CellRect(2, 1).center());
    EXPECT_EQ(Window->GrdSale->RowCount(), 4);
    EXPECT_EQ(Line(0, 1), "雪碧");
  }
}

// Each grid keeps its own 800 ms: a line removed does not hold back a song.
TEST_F(Cart, TheGuardOfTheCartDoesNotHoldTheSongGrid) {
  OpenAllHours();
  AddMusic("童年", "民谣", "/m/1.mp3");
  Window->ListArrived(lkMusics);
  Pick(0, 0);
  Window->LabelButton1Click();
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  // Right after a cart removal, with no clock move, the word of a song row still sends its
  // request.
  Window->GrdSaleMouseUp(Qt::LeftButton, Window->GrdSale->CellRect(2, 1).center());
  ASSERT_EQ(Line(0, 1), "");
  Window->SpeedButton4Click(2);
  Window->GrdSongListMouseUp(Qt::LeftButton, Window->GrdSongList->CellRect(2, 1).center());
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].Cmd, cmdRequestSong);
}

TEST_F(Cart, ThePurchaseCarriesTheCartAndEmptiesIt) {
  // The comma inside this name checks how the packet quotes a field.
  AddGood("红牛,大", "6", "饮料类");
  Window->ListArrived(lkGoods);
  Pick(0, 0);
  Window->LabelButton1Click();
  Window->LabelButton1Click();
  Window->GrdGood->SetCurrent(0, 1);
  Window->GrdGoodClick();
  Window->LabelButton1Click();
  QTest::keyClicks(Window->Edit1, "20");
  Window->LabelButton2Click();
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].Cmd, cmdBuyGoods);
  // Two 可乐 at 3.5 make 7 and one 红牛,大 makes 6, so cCheckMny is 13 and cCheckMnyReal is the 20
  // typed. The comma-bearing name is quoted, and fields this good was never given stay empty.
  EXPECT_EQ(Sent[0].Text,
            "\r\n[[Inf]]\r\nsCom=A018\r\niNum=2\r\ncCheckMny=13\r\ncCheckMnyReal=20\r\n"
            "\r\n[Goods]\r\n0=6901,可乐,瓶,3.5,2,7,饮料类,热销商品\r\n1=,\"红牛,大\",瓶,6,1,6,饮料类,\r\n");
  // A sent purchase returns the cart to one cleared row and empties the total and the paid box.
  EXPECT_EQ(Window->GrdSale->RowCount(), 2);
  EXPECT_EQ(Line(0, 1), "");
  EXPECT_EQ(Window->Label15->text(), "");
  EXPECT_EQ(Window->Edit1->text(), "");
  EXPECT_TRUE(Boxes.Texts.empty());
}

TEST_F(Cart, TheStationMayDemandThePaidAmount) {
  Pick(0, 0);
  Window->LabelButton1Click();
  // With option 39 at 1, an empty paid box blocks the purchase. At 0 the purchase goes out with
  // cCheckMnyReal 0, and the ? default shows that the key really was written.
  SetOption(39, "1");
  Window->LabelButton2Click();
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"请先输入实付金额，方便送货员准备零钱找零，谢谢支持！"});
  EXPECT_TRUE(Sent.empty());
  SetOption(39, "0");
  Window->LabelButton2Click();
  ASSERT_EQ(Sent.size(), 1u);
  TIniFile32 ini;
  ini.SetText(Sent[0].Text);
  EXPECT_EQ(ini.ReadString(cv::secInf, cv::keyCheckMnyReal, "?"), "0");
}

TEST_F(Cart, AnOfflineStationKeepsTheCart) {
  // A send result of 0 means the station is offline, and the cart must survive so the customer can
  // try again.
  SendResult = 0;
  Pick(0, 0);
  Window->LabelButton1Click();
  Window->LabelButton2Click();
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"购买商品失败，工作站不在线，请稍后重试！"});
  EXPECT_EQ(Line(0, 1), "可乐");
  SendResult = 1;
  Window->LabelButton2Click();
  // Sent records both attempts, including the refused one, and only the accepted attempt clears
  // the cart.
  EXPECT_EQ(Sent.size(), 2u);
  EXPECT_EQ(Line(0, 1), "");
}

}  // namespace
}  // namespace seatwin

namespace seatwin {
namespace {

TEST(SeatHelpers, AmountsNamesAndDarkerColours) {
  // Raw amounts carry four decimals, so 35000 is 3.5. 50 rounds half away from zero to 0.01 and 49
  // rounds to 0.00, with the same for negatives. 1234567 is 123.4567, shown as 123.46.
  const std::pair<int64_t, const char*> amounts[] = {
      {0, "0.00"}, {35000, "3.50"}, {50, "0.01"}, {49, "0.00"}, {-50, "-0.01"}, {-49, "0.00"}, {1234567, "123.46"}};
  for (const auto& [raw, text] : amounts) EXPECT_EQ(cv::MoneyText(cv::TCurrency::FromRaw(raw)), text) << raw;
  EXPECT_EQ(cv::SafeFileName("可乐"), "可乐");
  // An empty name, a name of dots only, or any path separator gives an empty result.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b"}) EXPECT_EQ(cv::SafeFileName(bad), "") << bad;
  EXPECT_EQ(cv::SafeFileName("..可乐"), "..可乐") << "dots inside a name are a name";
  EXPECT_EQ(cv::Darken(0xFF8000, 3), 0xFC7F00u);  // $00BBGGRR: red 0 stays 0, green 128 - 1, blue 255 - 3
  EXPECT_EQ(cv::Darken(0x010101, 25), 0x000000u);
}

}  // namespace
}  // namespace seatwin
