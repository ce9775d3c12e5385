// Pictures of the seat's windows with realistic rows, for people to look at:
// build/screens/seat_main.png (goods with pictures, cart, songs),
// seat_address.png and seat_popup.png.
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <filesystem>

#include "seat/windows/address_dialog.h"
#include "seat/windows/popup_notice.h"
#include "seat/windows/roll_label.h"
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
  const QImage goods = Window->grab().toImage();
  Window->SpeedButton4Click(2);
  Window->GrdSongList->SetCurrent(0, 2);
  const QImage songs = Window->grab().toImage();
  Window->SpeedButton4Click(0);
  for (int i = 0; i < 3; ++i) Window->RollLabel1->Tick();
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
  Save(dialog.grab().toImage(), "seat_address.png");
}

TEST_F(Screens, Popup) {
  cv::TPopupNotices popups;
  TPopupNotice* n = popups.Show(QStringLiteral("Corvane客户端"),
                                QStringLiteral("可口可乐(听装)     2\n康师傅冰红茶     1\n已收到您的订单，请稍候！"), 60000);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(n));
  Save(n->grab().toImage(), "seat_popup.png");
}

}  // namespace
}  // namespace seatwin
