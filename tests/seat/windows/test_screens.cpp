// Pictures of the seat's windows with realistic rows, for people to look at:
// build/screens/seat_main.png (goods with pictures, cart, songs, notices),
// seat_address.png and seat_popup.png. Each test also checks what its
// picture must show: the rows it was given, labels whole and clear of their
// neighbours, every character drawable in the font chosen.
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "seat/windows/address_dialog.h"
#include "seat/windows/popup_notice.h"
#include "controls/label_button.h"
#include "controls/page_strips.h"
#include "seat/windows/picture_button.h"
#include "seat/windows/roll_label.h"
#include "seat/windows/service_menu.h"
#include "tests/seat/windows/seat_window_fixture.h"

namespace seatwin {
namespace {

const QString kScreens = QStringLiteral(CV_BINARY_DIR "/screens/");

// Not blank: more than a handful of colours.
bool HasContent(const QImage& Img) {
  QSet<QRgb> colours;
  for (int y = 0; y < Img.height(); y += 3)
    for (int x = 0; x < Img.width(); x += 3) colours.insert(Img.pixel(x, y));
  return colours.size() > 20;
}

void Save(const QImage& Img, const QString& Name) {
  QDir().mkpath(kScreens);
  ASSERT_TRUE(HasContent(Img)) << Name.toStdString();
  EXPECT_TRUE(Img.save(kScreens + Name, "PNG")) << Name.toStdString();
}

// Every character of Text has a glyph in Font itself (no box, no fallback).
void ExpectDrawable(const QString& Text, const QFont& Font) {
  const QFontMetrics fm(Font);
  for (const char32_t ch : Text.toUcs4()) {
    if (ch == '\n') continue;
    EXPECT_TRUE(fm.inFontUcs4(ch)) << "no glyph for U+" << std::hex << uint32_t(ch) << " in " << Text.toStdString();
  }
}

// A label shows its whole text: drawable, as wide as its text needs (a
// wrapped one as high), and inside its parent, clear of Others.
void ExpectWhole(const QLabel* L, std::initializer_list<const QWidget*> Others = {}) {
  SCOPED_TRACE(L->text().toStdString());
  ExpectDrawable(L->text(), L->font());
  const QFontMetrics fm(L->font());
  if (L->wordWrap()) {
    EXPECT_LE(L->heightForWidth(L->width()), L->height());
  } else {
    for (const QString& line : L->text().split('\n')) EXPECT_LE(fm.horizontalAdvance(line), L->contentsRect().width());
  }
  if (const QWidget* p = L->parentWidget()) {
    EXPECT_TRUE(p->rect().contains(L->geometry())) << "cut by its parent";
  }
  for (const QWidget* o : Others)
    EXPECT_FALSE(L->geometry().intersects(o->geometry())) << "covers " << o->metaObject()->className();
}

// The visible cells of a grid, row by row, and each drawable in its font.
std::vector<std::vector<QString>> Rows(const TStringGrid* G, int FirstRow) {
  std::vector<std::vector<QString>> rows;
  for (int r = FirstRow; r < G->RowCount(); ++r) {
    rows.emplace_back();
    for (int c = 0; c < G->VisibleCols(); ++c) {
      rows.back().push_back(G->Cells(c, r));
      ExpectDrawable(G->Cells(c, r), G->font());
    }
  }
  return rows;
}
using TRows = std::vector<std::vector<QString>>;

class Screens : public SeatWindowTest {};

TEST_F(Screens, MainWindowWithGoodsCartAndSongs) {
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) << "no font for Chinese text";
  // The delivered placeholder and badges, and one good's own picture.
  namespace fs = std::filesystem;
  fs::create_directories(Home + "Pic");
  const std::string program = CV_PROGRAM_DIR "/";
  fs::copy_file(program + "Pic/NoPic.jpg", Home + "Pic/NoPic.jpg");
  fs::copy_file(program + "热销商品.bmp", Home + "热销商品.bmp");
  fs::copy_file(program + "Sub.bmp", Home + "Sub.bmp");
  QImage cola(110, 110, QImage::Format_RGB32);
  cola.fill(QColor(200, 30, 30));
  QPainter p(&cola);
  p.setBrush(QColor(250, 250, 250));
  p.drawEllipse(QPoint(55, 55), 30, 40);
  p.end();
  ASSERT_TRUE(cola.save(QString::fromStdString(Home + "Pic/可口可乐(听装).jpg"), "JPG"));

  MakeWindow();
  AddNotice("本周六晚22:00起通宵上网八折优惠，欢迎光临！");
  AddNotice("新到饮料：冰红茶、绿茶、营养快线");
  for (const auto& [name, price, promo] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"可口可乐(听装)", "3.5", "热销商品"}, {"雪碧", "3", ""}, {"康师傅冰红茶", "3", ""},
           {"脉动", "4.5", ""}, {"红牛", "6", ""}, {"营养快线(特大号家庭装超长名称)", "5", ""}, {"矿泉水", "2", ""}})
    AddGood(name, price, "饮料类", promo);
  AddMusic("一起走过的日子", "粤语", "/m/1.mp3");
  AddMusic("童年", "民谣", "/m/2.mp3");
  AddMusic("Yesterday", "英文", "/m/3.mp3");
  AddMusic("千里之外", "流行", "/m/4.mp3");
  AddQueued("童年", "A018", "民谣");
  AddQueued("千里之外", "B07", "流行");
  AddService(1, "请给我一杯开水");
  Window->ListArrived(lkAll);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  Window->SpeedButton4Click(1);
  Window->GrdGood->setFocus();
  Window->GrdGood->SetCurrent(0, 0);
  Window->GrdGoodClick();
  Window->LabelButton1Click();
  Window->LabelButton1Click();
  Window->GrdGood->SetCurrent(0, 2);
  Window->GrdGoodClick();
  Window->LabelButton1Click();
  Window->GrdGood->SetCurrent(0, 0);
  Window->GrdGoodClick();
  QTest::keyClicks(Window->Edit1, "20");
  Window->GrdGood->setFocus();
  // What the goods panel must show: the category's goods two to a row, the
  // chosen good, the cart with its totals.
  EXPECT_EQ(Rows(Window->GrdGood, 0), (TRows{{"可口可乐(听装)", "雪碧"},
                                             {"康师傅冰红茶", "脉动"},
                                             {"红牛", "营养快线(特大号家庭装超长名称)"},
                                             {"矿泉水", ""}}));
  EXPECT_EQ(Rows(Window->GrdSale, 0),
            (TRows{{"品名", "数量", "删除"}, {"可口可乐(听装)", "2", "删除"}, {"红牛", "1", "删除"}}));
  EXPECT_EQ(Window->Label15->text(), "13.00");
  EXPECT_EQ(Window->Label16->text(), "7.00");
  for (const QLabel* l : {Window->Label3, Window->Label4, Window->Label5, Window->Label15, Window->Label16})
    ExpectWhole(l);
  ExpectWhole(Window->Label1, {Window->PNGMin, Window->PNGClose});
  ExpectWhole(Window->Label2);
  for (const QToolButton* b : {Window->SpeedButton2, Window->SpeedButton3, Window->SpeedButton4}) {
    ExpectDrawable(b->text(), b->font());
    EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()), b->width() - 8) << b->text().toStdString();
  }
  for (int i = 0; i < 6; ++i) ExpectDrawable(Window->XWSkinTab1->GetTabCaption(i), Window->XWSkinTab1->font());
  const QImage goods = Window->grab().toImage();
  Window->SpeedButton4Click(2);
  Window->GrdSongList->SetCurrent(0, 2);
  EXPECT_EQ(Rows(Window->GrdSongList, 0), (TRows{{"待点歌曲", "类别", "点播"},
                                                 {"一起走过的日子", "粤语", "点播"},
                                                 {"童年", "民谣", "点播"},
                                                 {"Yesterday", "英文", "点播"},
                                                 {"千里之外", "流行", "点播"}}));
  EXPECT_EQ(Rows(Window->GrdSongPlay, 0), (TRows{{"点播歌曲", "点歌人"}, {"童年", "A018"}, {"千里之外", "B07"}}));
  const QImage songs = Window->grab().toImage();
  Window->SpeedButton4Click(0);
  for (int i = 0; i < 3; ++i) Window->RollLabel1->Tick();
  ASSERT_EQ(Window->RollLabel1->LineCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const QString line = Window->RollLabel1->Lines()[i];
    ExpectDrawable(line, Window->RollLabel1->font());
    EXPECT_LE(QFontMetrics(Window->RollLabel1->font()).horizontalAdvance(line),
              Window->RollLabel1->width() - 2 * Window->RollLabel1->LineLeft);
  }
  ExpectDrawable(Window->SpeedButton1->text(), Window->SpeedButton1->font());
  ASSERT_EQ(Window->pmService->actions().size(), 1);
  ExpectDrawable(TServiceMenu::Caption(Window->pmService->actions()[0]), Window->pmService->font());
  const QImage calls = Window->grab().toImage();
  QImage sheet(goods.width(), goods.height() * 3 + 20, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter s(&sheet);
  s.drawImage(0, 0, goods);
  s.drawImage(0, goods.height() + 10, songs);
  s.drawImage(0, 2 * goods.height() + 20, calls);
  s.end();
  Save(sheet, "seat_main.png");
}

TEST_F(Screens, AddressDialog) {
  TfrmOptSet dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ExpectWhole(dialog.Label3);
  ExpectWhole(dialog.Label1, {dialog.Edit1});
  ExpectWhole(dialog.Label2, {dialog.Edit2});
  ExpectWhole(dialog.Label5, {dialog.Edit2});
  EXPECT_GT(dialog.Label4->geometry().top(), dialog.Label3->geometry().top()) << "the rule under the caption";
  for (const TLabelButton* b : {dialog.LabelButton1, dialog.LabelButton2})
    ExpectDrawable(b->Caption(), b->font());
  EXPECT_EQ(dialog.Edit1->text(), "192.168.1.1");
  EXPECT_EQ(dialog.Edit2->text(), "7788");
  Save(dialog.grab().toImage(), "seat_address.png");
}

TEST_F(Screens, Popup) {
  cv::TPopupNotices popups;
  TPopupNotice* n = popups.Show(QStringLiteral("Corvane客户端"),
                                QStringLiteral("可口可乐(听装)     2\n康师傅冰红茶     1\n已收到您的订单，请稍候！"), 60000);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(n));
  ExpectWhole(n->TitleLabel);
  ExpectWhole(n->BodyLabel);
  EXPECT_EQ(n->BodyLabel->text().count('\n'), 2) << "three lines of the answer";
  Save(n->grab().toImage(), "seat_popup.png");
}

}  // namespace
}  // namespace seatwin
