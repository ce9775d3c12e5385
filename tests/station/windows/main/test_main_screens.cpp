// Pictures of the main window for a person to look at (build/screens): the window with a busy
// afternoon's requests, each toolbar page, the song panel playing and paused, and every toolbar
// button's picture; and what each must show: the rows it was given in every list, the tab
// captions with their counts, the window's own captions, the status bar, each page's buttons in
// their order, every text whole in a font that has it.
#include "tests/station/windows/main/playback_fixture.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>

#include "controls/label_button.h"
#include "controls/nav_bar.h"
#include "controls/page_strips.h"
#include "controls/status_bar.h"
#include "station/windows/common/picture_button.h"
#include "station/windows/common/station_font.h"
#include "station/windows/common/station_pictures.h"
#include "station/windows/main/toolbar_buttons.h"
#include "tests/station/windows/common/screen_shots.h"
#include "tests/station/windows/main/main_captions.h"

namespace mwtest {
namespace {

using TRows = std::vector<std::vector<std::string>>;

// Builds a song request text in the same layout the service queues for the window: category 流行,
// command 10203, and the given request time.
std::string Song(const char* Seat, const char* Name, const char* File, const char* Time) {
  return std::string("\r\n[[Inf]]\r\nsCom=") + Seat + "\r\nsName=" + Name + "\r\nsFile=" + File +
         "\r\nsType=流行\r\nCmd=10203\r\ndtNow=" + Time + "\r\n";
}

// The captions of the toolbar buttons a page strip shows, left to right.
std::vector<std::string> ShownButtons(const QWidget& Strip) {
  // isVisibleTo keeps the buttons that would show with the strip, whether or not the strip itself
  // is on screen. Sorting by x puts them in left-to-right order.
  std::vector<const TPNGButton*> buttons;
  for (const TPNGButton* b : Strip.findChildren<const TPNGButton*>())
    if (b->isVisibleTo(&Strip)) buttons.push_back(b);
  std::sort(buttons.begin(), buttons.end(), [](const TPNGButton* A, const TPNGButton* B) { return A->x() < B->x(); });
  std::vector<std::string> captions;
  for (const TPNGButton* b : buttons) captions.push_back(b->text().toStdString());
  return captions;
}

// Returns the strip's item captions in item order, including any counts shown in brackets.
std::vector<std::string> Tabs(const TXWSkinPageBase& Strip) {
  std::vector<std::string> t;
  for (int i = 0; i < Strip.ItemCount(); ++i) t.push_back(Strip.Item(i).Caption.toStdString());
  return t;
}

// Builds on the playback fixture, so the song panel has its own sound output and ticks the test
// drives by hand.
class TScreenTest : public TPlaybackTest {
 protected:
  // Picks a tab with the mouse, as the operator does.
  void PickTab(int Tab) {
    TXWSkinTab* tabs = Window->XWSkinTab1;
    const TXWSkinPageItem& item = tabs->Item(Tab);
    // Aims at the tab's horizontal middle and the strip's vertical middle; for example, Left 100
    // and Width 80 give x 140. The move comes first so the tab sees the hover before the click.
    const QPoint at(item.Left + item.Width / 2, tabs->height() / 2);
    QTest::mouseMove(tabs, at);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, at);
    ASSERT_EQ(tabs->Index(), Tab);
  }
  void Save(QWidget& W, const QString& Name, std::vector<QString> Captions) {
    cvtest::SaveScreen(W, Name, cvtest::StationCheck(std::move(Captions)));
  }
};

TEST_F(TScreenTest, ScreenshotOfABusyAfternoon) {
  // The caption checks need every text drawn whole, so the test stops at once if no Simplified
  // Chinese font is installed.
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) << "no font for Chinese text";
  // Seeds six goods lines (three from A018 in one purchase at 14:05), three calls of types 0, 1
  // and 2, and three recordings. These are the rows the lists are expected to show below.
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
  // Takes in the four queued song requests. That makes the song tab read 歌曲点播(4) without a song
  // ever playing.
  Window->WMRequestArrived();
  Window->GrdAskGood->SetRow(2);
  // Beyond the purchase list's captions, the picture must show each tab with its count: six goods
  // lines, three calls and four songs.
  Save(*Window, QStringLiteral("main_window"),
       With(PurchaseListCaptions(), {"购买请求(6)", "服务请求(3)", "歌曲点播(4)"}));

  EXPECT_EQ(Window->windowTitle(), cv::kStationTitle);
  EXPECT_EQ(Tabs(*Window->XWSkinTab1), (std::vector<std::string>{"购买请求(6)", "服务请求(3)", "歌曲点播(4)"}));
  EXPECT_EQ(Tabs(*Window->XWSkinPage1), (std::vector<std::string>{"营业事项", "报表统计", "系统设置", "关于Vessamo"}));
  // The purchase list in front, one row per goods line, the second one picked.
  ASSERT_TRUE(Window->GrdAskGood->isVisible());
  EXPECT_FALSE(Window->GrdAskService->isVisible());
  EXPECT_EQ(cvtest::ShownHeader(*Window->GrdAskGood),
            (std::vector<std::string>{"机器", "商品", "数量", "金额", "时间", "备注", "已付款", "撤消"}));
  // The time column keeps only hours and minutes, so '2026-12-14 14:05:09:120' shows as 14:05.
  EXPECT_EQ(cvtest::GridRows(*Window->GrdAskGood),
            (TRows{{"A018", "可口可乐", "2", "6", "14:05", "应付26 实付50 找零24", "已付款", "撤消"},
                   {"A018", "康师傅红烧牛肉面（大桶装）", "1", "5", "14:05", "应付26 实付50 找零24", "已付款", "撤消"},
                   {"A018", "中华（软）香烟", "1", "15", "14:05", "应付26 实付50 找零24", "已付款", "撤消"},
                   {"B102", "农夫山泉矿泉水", "3", "6", "14:21", "", "已付款", "撤消"},
                   {"VIP-08", "魔兽世界点卡（30元）", "1", "30", "14:33", "应付30 实付100 找零70", "已付款", "撤消"},
                   {"C003", "奥利奥饼干", "2", "13", "14:40", "", "已付款", "撤消"}}));
  EXPECT_EQ(Window->GrdAskGood->Row(), 2);
  // The right-hand panel: its three titles and the recordings.
  std::vector<std::string> panels;
  // Sorting makes the check independent of the order in which findChildren returns the panels.
  for (const TXWNavBar* n : Window->findChildren<const TXWNavBar*>()) panels.push_back(n->Caption().toStdString());
  std::sort(panels.begin(), panels.end());
  EXPECT_EQ(panels, (std::vector<std::string>{"即时广播", "呼叫同事", "空机广播"}));
  EXPECT_EQ(cvtest::GridRows(*Window->GrdBroadcase),
            (TRows{{"点击广播", "开门营业"}, {"点击广播", "禁止吸烟提示"}, {"点击广播", "即将关门，请顾客保存好游戏进度"}}));
  // The status bar: the version and when the window started.
  ASSERT_EQ(Window->XWStatusBar1->Count(), 2);
  EXPECT_TRUE(Window->XWStatusBar1->PanelText(0).startsWith(QStringLiteral("版本号：V")))
      << Window->XWStatusBar1->PanelText(0).toStdString();
  // The start time is the fake clock's TestNow to the second, followed by padding spaces. The
  // milliseconds are dropped.
  EXPECT_EQ(Window->XWStatusBar1->PanelText(1), "启动时间：2026-12-14 09:30:15    ");

  PickTab(1);
  Window->GrdAskService->SetRow(3);
  Save(*Window, QStringLiteral("main_window_calls"), With(CallListCaptions(), {"购买请求(6)", "服务请求(3)", "歌曲点播(4)"}));
  ASSERT_TRUE(Window->GrdAskService->isVisible());
  EXPECT_FALSE(Window->GrdAskGood->isVisible());
  EXPECT_EQ(cvtest::ShownHeader(*Window->GrdAskService),
            (std::vector<std::string>{"机器名", "时间", "呼叫类型", "备注", "操作"}));
  // Call types 0, 1 and 2 show as 呼叫网管, 呼叫服务员 and 呼叫技术员.
  EXPECT_EQ(cvtest::GridRows(*Window->GrdAskService),
            (TRows{{"A020", "14:02", "呼叫网管", "上不了网，游戏一直掉线", "已处理"},
                   {"B007", "14:16", "呼叫服务员", "加开水", "已处理"},
                   {"VIP-03", "14:29", "呼叫技术员", "耳机没有声音，麦克风也不能用，请技术员过来看一下", "已处理"}}));
  EXPECT_EQ(Window->GrdAskService->Row(), 3);

  // Each page shows its own buttons, the lock at the end of the first three.
  const std::vector<std::vector<std::string>> pages{
      {"网吧抽奖", "水电记录", "易耗领用", "锁定软件"},
      {"抽奖统计", "抽奖明细", "销售明细", "销售排行", "销售分布", "水电统计", "易耗统计", "呼叫统计", "锁定软件"},
      {"商品定义", "易耗定义", "歌曲管理", "定时广播", "公告设置", "呼叫问题", "系统设置", "锁定软件"},
      {"Vessamo主页", "在线咨询", "Vessamo论坛", "意见反馈"}};
  ASSERT_EQ(Window->XWSkinPage1->ItemCount(), int(pages.size()));
  for (int page = 0; page < Window->XWSkinPage1->ItemCount(); ++page) {
    // Selects the page, then calls the page-change handler directly, so the strip shows that
    // page's buttons before the picture is taken.
    Window->XWSkinPage1->SelectPage(page);
    Window->XWSkinPage1PageChangeEvent(Window->XWSkinPage1, page);
    // Each page's picture must show the four page tabs plus that page's own buttons.
    std::vector<QString> captions{"营业事项", "报表统计", "系统设置", "关于Vessamo"};
    for (const std::string& b : pages[size_t(page)]) captions.push_back(QString::fromStdString(b));
    Save(*Window->XWSkinPage1, QStringLiteral("main_toolbar_page%1").arg(page), captions);
    EXPECT_EQ(ShownButtons(*Window->XWSkinPage1), pages[size_t(page)]) << "page " << page;
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
}

// The song list as the operator sees it while a song plays and after "暂停", with the
// right-hand panel filled in, and the volumes of vs.dat on the bar.
TEST_F(TScreenTest, ScreenshotOfTheSongPanelPlayingAndPaused) {
  // The fourth recording's name includes a subfolder. The grid must show it exactly as stored.
  Exec("INSERT INTO T9(F1, F2) VALUES('开门营业', '\\其它播音\\开门营业.wav'), ('禁止吸烟提示', '\\其它播音\\禁止吸烟提示.wav'),"
       " ('即将关门，请顾客保存好游戏进度', '\\其它播音\\即将关门.wav'), ('sub\\寻人启事', '\\其它播音\\sub\\寻人启事.wav');");
  // The two lines of vs.dat are expected back as the volumes: 70 on EdClockVol and 85 on
  // TrackBar1.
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
  TRows expected;
  for (const TSong& song : songs) {
    // Each file is created under 歌曲/<folder>. For example, C003's row must read 英文 although its
    // request says 流行.
    const fs::path file = ProgramDir() / "歌曲" / song.Folder / (std::string(song.Name) + ".mp3");
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    // A time such as "14:10" becomes "2026-12-14 14:10:00:000" in the request, and the grid shows
    // it back as 14:10.
    texts.push_back(SongText(song.Seat, song.Name, file.string(), std::string("2026-12-14 ") + song.Time + ":00:000"));
    expected.push_back({song.Name, song.Folder, song.Time, song.Seat, "取消"});
  }
  Queue(texts);
  Window->WMRequestArrived();
  PickTab(2);
  // One song tick, then the music player takes the song, so row 1 is in state 1 while the picture
  // is taken.
  StartRow1();
  ASSERT_EQ(SongRows().front(), "月亮代表我的心|1");
  // Fills the staff call fields so the picture shows them in use. Index 2 is expected to read 服务员.
  Window->StaffCalls->ComboBox1->setCurrentIndex(2);
  Window->StaffCalls->Edit1->setText(QStringLiteral("12"));
  Window->StaffCalls->Edit2->setText(QStringLiteral("3.15.B102"));
  Window->GrdBroadcase->SetRow(1);
  Save(*Window, QStringLiteral("main_window_songs"),
       With(SongPanelCaptions(QStringLiteral("暂停")), {"购买请求(0)", "服务请求(0)", "歌曲点播(5)"}));

  EXPECT_EQ(Caption(2), "歌曲点播(5)");
  ASSERT_TRUE(Window->GrdSong->isVisible());
  EXPECT_EQ(cvtest::ShownHeader(*Window->GrdSong), (std::vector<std::string>{"点播歌曲", "类别", "点播时间", "机器", "取消"}));
  // Each song under the folder that holds it, whatever category the seat sent.
  EXPECT_EQ(cvtest::GridRows(*Window->GrdSong), expected);
  EXPECT_EQ(Window->SongPlayback->LabelButton3->Caption(), "清空");
  EXPECT_EQ(Window->SongPlayback->LabelButton4->Caption(), "暂停");
  EXPECT_EQ(Window->SongPlayback->EdClockVol->value(), 70);
  EXPECT_EQ(Window->SongPlayback->TrackBar1->value(), 85);
  EXPECT_EQ(Window->StaffCalls->ComboBox1->currentText(), "服务员");
  EXPECT_EQ(Window->StaffCalls->Edit1->text(), "12");
  EXPECT_EQ(Window->StaffCalls->Edit2->text(), "3.15.B102");
  EXPECT_EQ(cvtest::GridRows(*Window->GrdBroadcase), (TRows{{"点击广播", "开门营业"},
                                                            {"点击广播", "禁止吸烟提示"},
                                                            {"点击广播", "即将关门，请顾客保存好游戏进度"},
                                                            {"点击广播", "sub\\寻人启事"}}));
  EXPECT_EQ(Window->GrdBroadcase->Row(), 1);

  // The pause click moves row 1 to state 2 and turns the caption into 继续. The rows themselves stay
  // the same.
  QTest::mouseClick(Window->SongPlayback->LabelButton4, Qt::LeftButton);
  ASSERT_EQ(SongRows().front(), "月亮代表我的心|2");
  Save(*Window, QStringLiteral("main_window_songs_paused"),
       With(SongPanelCaptions(QStringLiteral("继续")), {"购买请求(0)", "服务请求(0)", "歌曲点播(5)"}));
  EXPECT_EQ(Window->SongPlayback->LabelButton4->Caption(), "继续");
  EXPECT_EQ(cvtest::GridRows(*Window->GrdSong), expected);
}

// Every button of the toolbar table as it will stand on its page once its window is built,
// with the hover frame on the first.
TEST_F(TScreenTest, ScreenshotOfEveryToolbarPicture) {
  const auto& defs = cv::ToolbarButtonDefs();
  QWidget band;
  band.setObjectName(QStringLiteral("band"));
  band.setFont(cv::StationFont(9));
  const int perRow = 8;
  // Eight buttons per row, 75 px apart across and 68 px down, within a 10 px margin. For example,
  // 20 buttons give 3 rows: a band 610 by 214.
  band.resize(10 + perRow * 75, 10 + int((defs.size() + perRow - 1) / perRow) * 68);
  QPalette pal = band.palette();
  // This flat grey is also the colour the pixel test at the end treats as "not drawn".
  pal.setColor(QPalette::Window, QColor(226, 226, 226));
  band.setPalette(pal);
  band.setAutoFillBackground(true);
  THoverFrame frame(cv::LoadStationPicture(QStringLiteral("hoverframe")), &band);
  std::vector<TPNGButton*> buttons;
  for (size_t i = 0; i < defs.size(); ++i) {
    auto* b = new TPNGButton(&band);
    b->setObjectName(QString::fromUtf8(defs[i].Name));
    b->SetCaption(QString::fromUtf8(defs[i].Caption));
    b->SetPicture(cv::LoadStationPicture(QString::fromUtf8(defs[i].Name)));
    EXPECT_FALSE(b->Picture().isNull()) << defs[i].Name;
    EXPECT_EQ(b->Picture().size(), QSize(36, 36)) << defs[i].Name;
    // Button i goes in column i % 8 and row i / 8. For example, i = 9 lands at x 85, y 78.
    b->move(10 + int(i % perRow) * 75, 10 + int(i / perRow) * 68);
    buttons.push_back(b);
  }
  // Puts the hover frame over the first button, so the picture shows it and the frame must then be
  // visible in the band.
  frame.MouseEnter(buttons.front());
  std::vector<QString> captions;
  for (const auto& def : defs) captions.push_back(QString::fromUtf8(def.Caption));
  const QImage picture = cvtest::SaveScreen(band, QStringLiteral("main_toolbar_pictures"), cvtest::StationCheck(captions));
  EXPECT_TRUE(frame.isVisibleTo(&band));
  // Each button's picture is drawn where the button stands: not the band's flat grey.
  for (const TPNGButton* b : buttons) {
    // The picture area is 36 px wide, centred in the button. It runs from the button's top down to
    // the caption's text height. For example, a 70 px wide button gives a left offset of 17.
    const QRect pic(b->x() + (b->width() - 36) / 2, b->y(), 36, b->height() - b->fontMetrics().height());
    bool drawn = false;
    // The loops stop at the first pixel that differs from the band's grey. One such pixel counts
    // as the picture being drawn.
    for (int y = pic.top(); y <= pic.bottom() && !drawn; ++y)
      for (int x = pic.left(); x <= pic.right() && !drawn; ++x) drawn = picture.pixelColor(x, y) != QColor(226, 226, 226);
    EXPECT_TRUE(drawn) << b->objectName().toStdString();
  }
}

}  // namespace
}  // namespace mwtest
