// Pictures of the seat's windows with realistic rows, for people to look at:
// build/screens/seat_main.png (goods with pictures, cart, songs, notices),
// seat_address.png and seat_popup.png. Each test also checks what its
// picture must show: the rows it was given, the window's own captions, and
// every text whole, clear of its neighbours and of the picture buttons,
// drawable in its font and leaving its mark (tests/support/screen_checks.h
// with the seat's readers).
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <filesystem>

#include "seat/windows/address_dialog.h"
#include "seat/windows/popup_notice.h"
#include "seat/windows/service_menu.h"
#include "tests/seat/windows/seat_screens.h"
#include "tests/seat/windows/seat_window_fixture.h"

namespace seatwin {
namespace {

// The cells of a grid's visible columns, row by row.
using TRows = std::vector<std::vector<QString>>;
TRows Rows(const TStringGrid* G) {
  TRows rows;
  for (int r = 0; r < G->RowCount(); ++r) {
    rows.emplace_back();
    for (int c = 0; c < G->VisibleCols(); ++c) rows.back().push_back(G->Cells(c, r));
  }
  return rows;
}

// The captions of the main window above its panels: the welcome text and the
// three panel buttons.
std::vector<QString> TopCaptions() {
  return {"CorvaneVessamo---欢迎您！祝您上网愉快！", "呼叫服务", "购买商品", "点播歌曲"};
}

// Captions and then more.
std::vector<QString> With(std::vector<QString> Captions, const std::vector<QString>& More) {
  Captions.insert(Captions.end(), More.begin(), More.end());
  return Captions;
}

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
  EXPECT_EQ(Rows(Window->GrdGood), (TRows{{"可口可乐(听装)", "雪碧"},
                                             {"康师傅冰红茶", "脉动"},
                                             {"红牛", "营养快线(特大号家庭装超长名称)"},
                                             {"矿泉水", ""}}));
  EXPECT_EQ(Rows(Window->GrdSale),
            (TRows{{"品名", "数量", "删除"}, {"可口可乐(听装)", "2", "删除"}, {"红牛", "1", "删除"}}));
  EXPECT_EQ(Window->Label15->text(), "13.00");
  EXPECT_EQ(Window->Label16->text(), "7.00");
  const QImage goods = cvtest::CheckedPicture(
      *Window, SeatCheck(With(TopCaptions(), {"饮料类", "副食类", "香烟类", "其它类", "快餐类", "点卡类", "品名", "数量",
                                              "删除", "加入购物车", "应付金额：", "实付金额：", "找零金额：",
                                              "请送货过来"})));
  Window->SpeedButton4Click(2);
  Window->GrdSongList->SetCurrent(0, 2);
  EXPECT_EQ(Rows(Window->GrdSongList), (TRows{{"待点歌曲", "类别", "点播"},
                                                 {"一起走过的日子", "粤语", "点播"},
                                                 {"童年", "民谣", "点播"},
                                                 {"Yesterday", "英文", "点播"},
                                                 {"千里之外", "流行", "点播"}}));
  EXPECT_EQ(Rows(Window->GrdSongPlay), (TRows{{"点播歌曲", "点歌人"}, {"童年", "A018"}, {"千里之外", "B07"}}));
  const QImage songs = cvtest::CheckedPicture(
      *Window, SeatCheck(With(TopCaptions(), {"待点歌曲", "类别", "点播", "点播歌曲", "点歌人"})));
  Window->SpeedButton4Click(0);
  for (int i = 0; i < 3; ++i) Window->RollLabel1->Tick();
  ASSERT_EQ(Window->RollLabel1->LineCount(), 2);
  // The call menu opens as a window of its own, out of the picture: its captions' characters.
  ASSERT_EQ(Window->pmService->actions().size(), 1);
  EXPECT_EQ(cvtest::MissingGlyphs(TServiceMenu::Caption(Window->pmService->actions()[0]), Window->pmService->font()),
            QList<char32_t>());
  // "呼叫服务" three times: the panel button, the header bar and the large call button.
  const QImage calls = cvtest::CheckedPicture(
      *Window, SeatCheck(With(TopCaptions(), {"网吧公告", "各种优惠信息，尽在网吧公告", "呼叫服务", "任何问题，请您直接呼叫服务",
                                              "呼叫服务"})));
  QImage sheet(goods.width(), goods.height() * 3 + 20, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter s(&sheet);
  s.drawImage(0, 0, goods);
  s.drawImage(0, goods.height() + 10, songs);
  s.drawImage(0, 2 * goods.height() + 20, calls);
  s.end();
  cvtest::WriteScreen(sheet, QStringLiteral("seat_main"));
}

TEST_F(Screens, AddressDialog) {
  TfrmOptSet dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.Edit1->text(), "192.168.1.1");
  EXPECT_EQ(dialog.Edit2->text(), "7788");
  cvtest::WriteScreen(cvtest::CheckedPicture(dialog, SeatCheck({"工作站IP、端口设置", "工作站IP地址、端口：", "IP地址：",
                                                                "端口：", "（系统默认端口：7788）", "确认", "取消"})),
                      QStringLiteral("seat_address"));
}

TEST_F(Screens, Popup) {
  cv::TPopupNotices popups;
  TPopupNotice* n = popups.Show(QStringLiteral("Corvane客户端"),
                                QStringLiteral("可口可乐(听装)     2\n康师傅冰红茶     1\n已收到您的订单，请稍候！"), 60000);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(n));
  EXPECT_EQ(n->BodyLabel->text().count('\n'), 2) << "three lines of the answer";
  cvtest::WriteScreen(cvtest::CheckedPicture(*n, SeatCheck({"Corvane客户端"})),
                      QStringLiteral("seat_popup"));
}

}  // namespace
}  // namespace seatwin
