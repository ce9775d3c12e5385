// Pictures of the main window for a person to look at (build/screens): the window with a busy
// afternoon's requests, each toolbar page, and every toolbar button's picture.
#include "tests/station/windows/main/playback_fixture.h"

#include <QDir>
#include <QFontDatabase>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

#include "controls/label_button.h"
#include "controls/page_strips.h"
#include "station/windows/common/picture_button.h"
#include "station/windows/common/station_font.h"
#include "station/windows/common/station_pictures.h"
#include "station/windows/main/request_rows.h"
#include "station/windows/main/toolbar_buttons.h"
#include "tests/station/windows/common/screen_shots.h"

namespace mwtest {
namespace {

void Save(const QImage& Image, const QString& Name) { cvtest::SaveScreen(Image, Name); }

std::string Song(const char* Seat, const char* Name, const char* File, const char* Time) {
  return std::string("\r\n[[Inf]]\r\nsCom=") + Seat + "\r\nsName=" + Name + "\r\nsFile=" + File +
         "\r\nsType=流行\r\nCmd=10203\r\ndtNow=" + Time + "\r\n";
}

class TScreenTest : public TPlaybackTest {
 protected:
  // Picks a tab with the mouse, as the operator does.
  void PickTab(int Tab) {
    TXWSkinTab* tabs = Window->XWSkinTab1;
    const TXWSkinPageItem& item = tabs->Item(Tab);
    const QPoint at(item.Left + item.Width / 2, tabs->height() / 2);
    QTest::mouseMove(tabs, at);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, at);
    ASSERT_EQ(tabs->Index(), Tab);
  }
};

TEST_F(TScreenTest, ScreenshotOfABusyAfternoon) {
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) << "no font for Chinese text";
  Exec(
      "INSERT INTO T1(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11) VALUES"
      " ('6901', '可口可乐', '瓶', '3', 2, 6, '饮料类', 'A018', '', '2026-12-14 14:05:09:120', '应付26 实付50 找零24'),"
      " ('6911', '康师傅红烧牛肉面（大桶装）', '桶', '5', 1, 5, '快餐类', 'A018', '', '2026-12-14 14:05:09:120', '应付26 实付50 找零24'),"
      " ('', '中华（软）香烟', '包', '15', 1, 15, '香烟类', 'A018', '', '2026-12-14 14:05:09:120', '应付26 实付50 找零24'),"
      " ('6920', '农夫山泉矿泉水', '瓶', '2', 3, 6, '饮料类', 'B102', '买一送一', '2026-12-14 14:21:40:007', ''),"
      " ('', '魔兽世界点卡（30元）', '张', '30', 1, 30, '点卡类', 'VIP-08', '', '2026-12-14 14:33:12:500', '应付30 实付100 找零70'),"
      " ('6932', '奥利奥饼干', '盒', '6.5', 2, 13, '副食类', 'C003', '', '2026-12-14 14:40:51:800', '');"
      "INSERT INTO T5(F1, F2, F3, F4, F5) VALUES"
      " ('2026-12-14 14:02:00:000', 'A020', 0, '上不了网，游戏一直掉线', 0),"
      " ('2026-12-14 14:16:30:000', 'B007', 1, '加开水', 0),"
      " ('2026-12-14 14:29:45:000', 'VIP-03', 2, '耳机没有声音，麦克风也不能用，请技术员过来看一下', 0);"
      "INSERT INTO T9(F1, F2) VALUES('开门营业', '\\其它播音\\开门营业.wav'), ('禁止吸烟提示', '\\其它播音\\禁止吸烟提示.wav'),"
      " ('即将关门，请顾客保存好游戏进度', '\\其它播音\\即将关门.wav');");
  Open();
  Queue({Song("A018", "月亮代表我的心", "D:\\歌曲\\经典老歌\\月亮代表我的心.mp3", "2026-12-14 14:10:00:000"),
         Song("B102", "稻香", "D:\\歌曲\\流行\\稻香.mp3", "2026-12-14 14:12:00:000"),
         Song("C003", "Yesterday Once More", "D:\\歌曲\\英文\\Yesterday Once More.mp3", "2026-12-14 14:20:00:000"),
         Song("VIP-08", "青花瓷", "D:\\歌曲\\流行\\青花瓷.mp3", "2026-12-14 14:31:00:000")});
  Window->WMRequestArrived();
  EXPECT_EQ(Caption(0), "购买请求(6)");
  EXPECT_EQ(Caption(1), "服务请求(3)");
  EXPECT_EQ(Caption(2), "歌曲点播(4)");
  Window->GrdAskGood->SetRow(2);
  Save(Window->grab().toImage(), QStringLiteral("main_window"));

  PickTab(1);
  Window->GrdAskService->SetRow(3);
  Save(Window->grab().toImage(), QStringLiteral("main_window_calls"));

  for (int page = 0; page < Window->XWSkinPage1->ItemCount(); ++page) {
    Window->XWSkinPage1->SelectPage(page);
    Window->XWSkinPage1PageChangeEvent(Window->XWSkinPage1, page);
    Save(Window->XWSkinPage1->grab().toImage(), QStringLiteral("main_toolbar_page%1").arg(page));
  }
}

// The song list as the operator sees it while a song plays and after "暂停", with the
// right-hand panel filled in, and the volumes of vs.dat on the bar.
TEST_F(TScreenTest, ScreenshotOfTheSongPanelPlayingAndPaused) {
  Exec("INSERT INTO T9(F1, F2) VALUES('开门营业', '\\其它播音\\开门营业.wav'), ('禁止吸烟提示', '\\其它播音\\禁止吸烟提示.wav'),"
       " ('即将关门，请顾客保存好游戏进度', '\\其它播音\\即将关门.wav'), ('sub\\寻人启事', '\\其它播音\\sub\\寻人启事.wav');");
  std::ofstream(ProgramDir() / "vs.dat", std::ios::binary) << "70\r\n85\r\n";
  OpenWindow();
  struct TSong {
    const char *Seat, *Name, *Folder, *Time;
  };
  const TSong songs[] = {{"A018", "月亮代表我的心", "经典老歌", "14:10"},
                         {"B102", "稻香", "流行", "14:12"},
                         {"C003", "Yesterday Once More", "英文", "14:20"},
                         {"VIP-08", "青花瓷", "流行", "14:31"},
                         {"A021", "死了都要爱（现场版，超长歌名测试）", "摇滚", "14:33"}};
  std::vector<std::string> texts;
  for (const TSong& song : songs) {
    const fs::path file = ProgramDir() / "歌曲" / song.Folder / (std::string(song.Name) + ".mp3");
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    texts.push_back(SongText(song.Seat, song.Name, file.string(), std::string("2026-12-14 ") + song.Time + ":00:000"));
  }
  Queue(texts);
  Window->WMRequestArrived();
  PickTab(2);
  StartRow1();
  ASSERT_EQ(SongRows().front(), "月亮代表我的心|1");
  Window->StaffCalls->ComboBox1->setCurrentIndex(2);
  Window->StaffCalls->Edit1->setText(QStringLiteral("12"));
  Window->StaffCalls->Edit2->setText(QStringLiteral("3.15.B102"));
  Window->GrdBroadcase->SetRow(1);
  Save(Window->grab().toImage(), QStringLiteral("main_window_songs"));

  QTest::mouseClick(Window->SongPlayback->LabelButton4, Qt::LeftButton);
  ASSERT_EQ(SongRows().front(), "月亮代表我的心|2");
  ASSERT_EQ(Window->SongPlayback->LabelButton4->Caption(), "继续");
  Save(Window->grab().toImage(), QStringLiteral("main_window_songs_paused"));
}

// Every button of the toolbar table as it will stand on its page once its window is built,
// with the hover frame on the first.
TEST_F(TScreenTest, ScreenshotOfEveryToolbarPicture) {
  const auto& defs = cv::ToolbarButtonDefs();
  QWidget band;
  band.setFont(cv::StationFont(9));
  const int perRow = 8;
  band.resize(10 + perRow * 75, 10 + int((defs.size() + perRow - 1) / perRow) * 68);
  QPalette pal = band.palette();
  pal.setColor(QPalette::Window, QColor(226, 226, 226));
  band.setPalette(pal);
  band.setAutoFillBackground(true);
  THoverFrame frame(cv::LoadStationPicture(QStringLiteral("hoverframe")), &band);
  std::vector<TPNGButton*> buttons;
  for (size_t i = 0; i < defs.size(); ++i) {
    auto* b = new TPNGButton(&band);
    b->SetCaption(QString::fromUtf8(defs[i].Caption));
    b->SetPicture(cv::LoadStationPicture(QString::fromUtf8(defs[i].Name)));
    EXPECT_FALSE(b->Picture().isNull()) << defs[i].Name;
    EXPECT_EQ(b->Picture().size(), QSize(36, 36)) << defs[i].Name;
    b->move(10 + int(i % perRow) * 75, 10 + int(i / perRow) * 68);
    buttons.push_back(b);
  }
  frame.MouseEnter(buttons.front());
  Save(band.grab().toImage(), QStringLiteral("main_toolbar_pictures"));
}

}  // namespace
}  // namespace mwtest
