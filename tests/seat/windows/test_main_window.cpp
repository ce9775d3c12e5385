// The main window: the first complete set of lists, the goods tabs, the
// welcome text, hiding and closing with and without a tray host, the close
// button's advertisement and a lost connection.
#include <QCloseEvent>
#include <QLabel>
#include <QTest>

#include "desktop/window_message_sink.h"
#include "seat/windows/roll_label.h"
#include "seat/windows/service_menu.h"
#include "tests/seat/windows/seat_window_fixture.h"

namespace seatwin {
namespace {

using MainWindow = SeatWindowTest;

TEST_F(MainWindow, TheFirstCompleteSetFillsEverythingAndShowsTheWindow) {
  MakeWindow();
  // The window is made hidden and stays so until the full set of lists arrives; the post goes
  // through the sink as if from another thread, so the test waits for the event loop to deliver
  // it.
  EXPECT_FALSE(Window->isVisible()) << "made hidden";
  EXPECT_FALSE(Tray->Visible);
  AddNotice("本周六通宵八折");
  AddNotice("新到饮料：冰红茶");
  AddGood("可乐", "3.5", "饮料类");
  AddMusic("Yesterday", "英文", "/m/y.mp3");
  AddQueued("童年", "B7");
  AddService(0, "网络断了");
  // As the connection thread posts it.
  ASSERT_TRUE(Window->Sink().Post(WM_LISTARRIVED, lkAll, lkSongs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window->isVisible(); }, 5000));
  EXPECT_TRUE(Tray->Visible);
  EXPECT_EQ(Tray->Icon, 0);
  EXPECT_TRUE(Window->pnlAskService->isVisible());
  EXPECT_EQ(Window->RollLabel1->LineCount(), 2);
  EXPECT_EQ(Window->RollLabel1->Lines()[1], "新到饮料：冰红茶");
  EXPECT_EQ(Window->GrdGood->Cells(0, 0), "可乐");
  // Song rows start at 1 under a header; column 2 holds the request word and column 3 the file
  // path.
  EXPECT_EQ(Window->GrdSongList->Cells(0, 1), "Yesterday");
  EXPECT_EQ(Window->GrdSongList->Cells(2, 1), "点播");
  EXPECT_EQ(Window->GrdSongList->Cells(3, 1), "/m/y.mp3");
  EXPECT_EQ(Window->GrdSongPlay->Cells(1, 1), "B7");
  // The single service gives a single menu item.
  EXPECT_EQ(Window->pmService->actions().size(), 1);
}

TEST_F(MainWindow, ItsCaptionIsTheProductNameAndTheServicePanelHasNoAddedHint) {
  MakeWindow();
  EXPECT_EQ(Window->windowTitle(), "CorvaneVessamo");
  QStringList texts;
  for (const QLabel* l : Window->pnlAskService->findChildren<QLabel*>()) texts << l->text();
  for (const QString& t : texts) EXPECT_FALSE(t.contains(QStringLiteral("呼叫服务"))) << t.toStdString();
}

TEST_F(MainWindow, ASecondStartBeforeTheListsLeavesTheWindowHidden) {
  MakeWindow();
  // An activation request that comes before the lists must not show an empty window.
  Window->ActivateRequested();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Window->isVisible()) << "no empty window before the station's lists";
  AddGood("可乐", "3.5", "饮料类");
  Window->ListArrived(lkAll);
  ASSERT_TRUE(Window->isVisible());
  Window->PNGCloseClick();
  ASSERT_FALSE(Window->isVisible());
  Window->ActivateRequested();
  EXPECT_TRUE(Window->isVisible()) << "once the lists are there a second start brings it forward";
}

// Seven 香烟类 goods, two to a row, take 4 rows, with 烟6 alone in the last. Tab 4 holds nothing and
// keeps one cleared row.
TEST_F(MainWindow, GoodsFillTwoToARowByCategory) {
  MakeWindow();
  for (int i = 0; i < 7; ++i) AddGood("烟" + std::to_string(i), "10", "香烟类");
  AddGood("可乐", "3", "饮料类");
  Window->XWSkinTab1TabChangeEvent(2);
  EXPECT_EQ(Window->GrdGood->RowCount(), 4);
  EXPECT_EQ(Window->GrdGood->Cells(1, 2), "烟5");
  EXPECT_EQ(Window->GrdGood->Cells(0, 3), "烟6");
  EXPECT_EQ(Window->GrdGood->Cells(1, 3), "");
  Window->XWSkinTab1TabChangeEvent(4);
  EXPECT_EQ(Window->GrdGood->RowCount(), 1);
  EXPECT_EQ(Window->GrdGood->Cells(0, 0), "");
}

TEST_F(MainWindow, EmptyListsLeaveOneClearedRow) {
  MakeWindow();
  AddMusic("Yesterday", "英文", "/m/y.mp3");
  Window->ListArrived(lkMusics);
  // Emptying a list and announcing it again clears the old rows but keeps the header and one blank
  // row, so the grid never has no rows.
  ClearList(Runtime.Musics());
  Window->ListArrived(lkMusics);
  EXPECT_EQ(Window->GrdSongList->RowCount(), 2);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(Window->GrdSongList->Cells(c, 1), "");
}

TEST_F(MainWindow, TheWelcomeTextComesFromWelcomeTxt) {
  struct Case {
    const char* Bytes;
    const char* Shown;
  };
  // Only the first line is shown, without its line end. A file whose first line is empty shows
  // nothing; the default text comes only with a missing or empty file.
  const Case cases[] = {
      {nullptr, "CorvaneVessamo---欢迎您！祝您上网愉快！"},
      {"", "CorvaneVessamo---欢迎您！祝您上网愉快！"},
      {"\r\n第二行", ""},
      {"欢迎光临\r\n", "欢迎光临"},
      {"\xBB\xB6\xD3\xAD\xB9\xE2\xC1\xD9\r\n", "欢迎光临"},  // GB18030, as a Windows editor saves it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown);
    // The file is removed before each case so an earlier case's text cannot carry over, and the
    // window is rebuilt each time so the text is read afresh.
    std::remove((Home + "Welcome.txt").c_str());
    if (c.Bytes != nullptr) WriteFile(Home + "Welcome.txt", c.Bytes);
    MakeWindow();
    EXPECT_EQ(Window->Label1->text(), c.Shown);
    EXPECT_EQ(Tray->Hint, c.Shown);
    Window.reset();
  }
}

TEST_F(MainWindow, ClosingHidesToTheTrayOrMinimisesWithoutOne) {
  MakeWindow();
  Window->ShowOrRestore();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  // close() returns false because the close is refused and the window hides to the tray instead.
  EXPECT_FALSE(Window->close()) << "Alt+F4 and the task bar do not end the program";
  EXPECT_FALSE(Window->isVisible());
  Tray->OnRestore();
  EXPECT_TRUE(Window->isVisible());
  // With no tray host, hiding would leave the window out of reach, so closing minimises it;
  // PNGCloseClick then does the same.
  Tray->Available = false;
  EXPECT_FALSE(Window->close());
  EXPECT_TRUE(Window->isVisible()) << "without a tray host the window stays reachable";
  EXPECT_TRUE(Window->isMinimized());
  Window->PNGCloseClick();
  EXPECT_TRUE(Window->isVisible());
  Tray->Available = true;
  Tray->OnRestore();
  EXPECT_FALSE(Window->isMinimized());
  Window->PNGCloseClick();
  EXPECT_FALSE(Window->isVisible());
}

TEST_F(MainWindow, TheCloseButtonOpensAnAdvertisementOnceInFive) {
  MakeWindow();
  Window->PNGCloseClick();
  EXPECT_TRUE(Opened.empty()) << "no addresses, no page";
  {
    std::lock_guard lk(Runtime.AdUrls());
    Runtime.AdUrls().Items = {"http://a.example/", "https://b.example/", "http://c.example/"};
  }
  // Randoms feeds the draws in order: the first picks an address and the second decides whether a
  // page opens. Only the draw of 0 opened a page, and it used the address at index 2.
  Randoms = {1, 3};  // address 1, then no page
  Window->PNGCloseClick();
  Randoms = {2, 0};  // address 2, then a page
  Window->PNGCloseClick();
  EXPECT_EQ(Opened, std::vector<std::string>{"http://c.example/"});
}

TEST_F(MainWindow, ALostConnectionChangesNothingOnScreen) {
  MakeWindow();
  AddNotice("公告");
  AddGood("可乐", "3.5", "饮料类");
  Window->ListArrived(lkAll);
  ASSERT_TRUE(Window->isVisible());
  ASSERT_TRUE(Window->Sink().Post(WM_STATIONLOST, 0x0100007F, 7788));
  // sendPostedEvents delivers the posted message at once, so the checks below see its effect.
  QCoreApplication::sendPostedEvents(Window.get());
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(Window->GrdGood->Cells(0, 0), "可乐");
  EXPECT_EQ(Window->RollLabel1->LineCount(), 1);
}

TEST_F(MainWindow, PanelsFollowTheirButtons) {
  MakeWindow();
  Window->ShowOrRestore();
  Window->SpeedButton4Click(1);
  EXPECT_TRUE(Window->pnlBuyGoods->isVisible());
  EXPECT_FALSE(Window->pnlAskService->isVisible());
  EXPECT_EQ(Window->pnlBuyGoods->pos(), QPoint(8, 84));
  // Tag 7 matches no panel, so the goods panel stays.
  Window->SpeedButton4Click(7);
  EXPECT_TRUE(Window->pnlBuyGoods->isVisible()) << "another tag changes nothing";
  Window->SpeedButton4Click(2);
  EXPECT_TRUE(Window->pnlSong->isVisible());
  EXPECT_FALSE(Window->pnlBuyGoods->isVisible());
}

}  // namespace
}  // namespace seatwin
