// Calls for staff and song requests: the station's rules in their order, each
// with its text, and requests that fail while the station is offline.
#include <QAction>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QTest>

#include <functional>

#include "protocol/commands.h"
#include "seat/windows/service_menu.h"
#include "tests/seat/windows/seat_window_fixture.h"

namespace seatwin {
namespace {

class Songs : public SeatWindowTest {
 protected:
  void SetUp() override {
    SeatWindowTest::SetUp();
    MakeWindow();
    OpenAllHours();
    AddMusic("一起走过的日子", "粤语", "/songs/粤语/一起走过的日子.mp3");
    AddMusic("Yesterday", "英文", "/songs/英文/yesterday.mp3");
    Window->ListArrived(lkMusics);
  }
  // A request of library row Row as the double click makes it, past the
  // double-click guard.
  void Request(int Row) {
    // Each request first moves the clock one second, so two requests in a row are never taken as
    // one gesture (the gesture test shows 800 ms is enough and 799 ms is not). This second also
    // counts toward the repeat window, which the repeat test relies on.
    Clock.Advance(1000);
    // Column 0 of row Row. Row 1 holds the first song added and row 2 the second, as the accepted
    // request and the repeat test show.
    Window->GrdSongList->SetCurrent(0, Row);
    Window->GrdSongListDblClick();
  }
  // Mine songs are queued under this seat's name A018, the sCom the window sends, and Others under
  // the names B0, B1 and so on. The queue is then announced so that the own-song and queue-length
  // rules count these rows. Rows are added to what is already queued, not put in its place.
  void Queue(int Mine, int Others) {
    for (int i = 0; i < Mine; ++i) AddQueued("歌" + std::to_string(i), "A018");
    for (int i = 0; i < Others; ++i) AddQueued("他歌" + std::to_string(i), "B" + std::to_string(i));
    Window->ListArrived(lkSongs);
  }
};

TEST_F(Songs, AnAcceptedRequestCarriesTheSongAndIsRemembered) {
  Request(1);
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].Cmd, cmdRequestSong);
  // The body is a [[Inf]] section of CRLF-separated key=value lines giving the seat, the song's
  // name, its file and its type.
  EXPECT_EQ(Sent[0].Text,
            "\r\n[[Inf]]\r\nsCom=A018\r\nsName=一起走过的日子\r\nsFile=/songs/粤语/一起走过的日子.mp3\r\nsType=粤语\r\n");
  ASSERT_EQ(Window->RequestHistory().size(), 1u);
  EXPECT_EQ(Window->RequestHistory()[0]->Name, "一起走过的日子");
  EXPECT_TRUE(Boxes.Texts.empty());
}

TEST_F(Songs, AClosedHourListsTheOpenOnes) {
  // Options 10 to 33 are the 24 hour slots, with hour h at option 10 + h.
  for (int h = 0; h < 24; ++h) SetOption(10 + h, "0");
  SetOption(10, "1");
  SetOption(12, "1");
  SetOption(11, " 1");  // reads as 1 for its own hour, but is not listed
  Request(1);
  // Only slots that read exactly "1" are listed, joined by a space. Hour 1's " 1" is left out of
  // the list.
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"本网吧在时段未开放点歌，开发时段如下：\r\n0点 2点"});
  for (int h = 0; h < 24; ++h) SetOption(10 + h, "0");
  Request(1);
  // With no hour open, the text after the CRLF is empty.
  EXPECT_EQ(Boxes.Texts.back(), "本网吧在时段未开放点歌，开发时段如下：\r\n");
  EXPECT_TRUE(Sent.empty());
}

// Option 34 is the own-song limit. The cases trace it: "2" accepts a second song and refuses a
// third. "0" sets no limit, even with 30 queued. The unreadable "多少" acts as 3.
TEST_F(Songs, TheOwnSongLimitComesFromTheSettings) {
  struct Case {
    const char* Slot;
    int Queued;
    const char* Refusal;  // nullptr: accepted
  };
  const Case cases[] = {
      {"2", 1, nullptr},
      {"2", 2, "系统规定：一次只能点播2首歌曲，请稍后再点播！"},
      {"0", 30, nullptr},
      {"多少", 2, nullptr},
      {"多少", 3, "系统规定：一次只能点播3首歌曲，请稍后再点播！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Slot) + " with " + std::to_string(c.Queued));
    // The queue is emptied between cases so that each case's counts start from zero.
    ClearList(Runtime.Songs());
    Queue(c.Queued, 2);
    SetOption(34, c.Slot);
    Boxes.Texts.clear();
    Sent.clear();
    // This clears the 15-minute repeat window left by the previous case's Request(2) of the same
    // song.
    Clock.Advance(20 * 60000);  // past the repeat window
    Request(2);
    if (c.Refusal == nullptr) {
      EXPECT_TRUE(Boxes.Texts.empty());
      EXPECT_EQ(Sent.size(), 1u);
    } else {
      EXPECT_EQ(Boxes.Texts, std::vector<std::string>{c.Refusal});
      EXPECT_TRUE(Sent.empty());
    }
  }
}

TEST_F(Songs, TheSameSongWaitsForTheRepeatWindow) {
  Request(2);
  ASSERT_EQ(Sent.size(), 1u);
  Clock.Advance(14 * 60000 - 1000);  // with Request's second: 14 minutes later
  Request(2);
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"系统规定：在15分钟内不能重复点播同一首歌曲，请稍后再点播！"});
  Request(1);
  EXPECT_EQ(Sent.size(), 2u) << "another song at once";
  // With Request's second, the clock is now exactly 15 minutes past the first request of song 2,
  // which is just enough for it to pass.
  Clock.Advance(60000 - 2000);
  Request(2);
  EXPECT_EQ(Sent.size(), 3u) << "15 minutes later it passes";
  // Option 40 is the repeat window in minutes. Four minutes and one second after the last request,
  // song 2 is refused with the 5-minute text.
  SetOption(40, "5");
  Clock.Advance(4 * 60000);
  Request(2);
  EXPECT_EQ(Boxes.Texts.back(), "系统规定：在5分钟内不能重复点播同一首歌曲，请稍后再点播！");
}

TEST_F(Songs, ALongQueueRefusesNewSongs) {
  // Option 34 is set to "0" so the own-song limit cannot refuse and only the queue length is
  // tested.
  SetOption(34, "0");
  Queue(0, 58);  // 59 rows with the header
  Request(1);
  EXPECT_EQ(Sent.size(), 1u);
  // One more queued row makes 60 rows, which is refused, while 59 rows were accepted.
  Queue(0, 1);
  Request(2);
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"当前点播歌曲太多了，避免点播的歌曲久等不播，请稍后再点播！"});
  EXPECT_EQ(Sent.size(), 1u);
}

TEST_F(Songs, TheRulesAreCheckedInTheirOrder) {
  SetOption(34, "1");
  // Queue(1, 59) breaks both the limit of one own song and the queue length. Only the limit's
  // message is shown.
  Queue(1, 59);
  Request(1);
  EXPECT_EQ(Boxes.Texts.back(), "系统规定：一次只能点播1首歌曲，请稍后再点播！") << "the limit before the queue length";
  for (int h = 0; h < 24; ++h) SetOption(10 + h, "0");
  Request(1);
  EXPECT_EQ(Boxes.Texts.back().rfind("本网吧在时段未开放点歌", 0), 0u) << "the hour before the limit";
}

TEST_F(Songs, AnOfflineRequestIsNotRemembered) {
  // A send result of 0 fails the send. A failed request is left out of the history, so the repeat
  // window does not stop the next request.
  SendResult = 0;
  Request(1);
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"点播歌曲失败，工作站不在线，请稍后重试！"});
  EXPECT_TRUE(Window->RequestHistory().empty());
  SendResult = 1;
  Request(1);
  EXPECT_EQ(Sent.size(), 2u) << "it can be repeated at once";
  EXPECT_EQ(Boxes.Texts.size(), 1u);
}

TEST_F(Songs, OnlyAReleaseOnTheWordRequestsAndADoubleClickDoesNotRepeatIt) {
  // Panel 2 shows the song grid. Cell (2, 1) is the request word of the first song.
  Window->SpeedButton4Click(2);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  const QRect word = Window->GrdSongList->CellRect(2, 1);
  // A release near the cell's right edge, past the word, sends nothing.
  Window->GrdSongListMouseUp(Qt::LeftButton, QPoint(word.right() - 2, word.center().y()));
  EXPECT_TRUE(Sent.empty()) << "the blank part of the cell";
  QWidget* vp = Window->GrdSongList->viewport();
  DoubleClick(vp, word.center());
  EXPECT_EQ(Sent.size(), 1u);
  EXPECT_TRUE(Boxes.Texts.empty()) << "no repeat refusal from the second click";
}

// One action per grid per 800 ms, whatever mix of presses, releases and
// double clicks the customer's hand makes; the clock does not move here.
TEST_F(Songs, AGridActsOncePerGestureOfAnyShape) {
  Window->SpeedButton4Click(2);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  QWidget* vp = Window->GrdSongList->viewport();
  const QPoint word = Window->GrdSongList->CellRect(2, 1).center();
  struct Gesture {
    const char* Name;
    std::function<void()> Do;
  };
  const Gesture gestures[] = {
      {"a click", [&] { QTest::mouseClick(vp, Qt::LeftButton, {}, word); }},
      {"a double click", [&] { DoubleClick(vp, word); }},
      {"a double click then a click (a triple click)",
       [&] {
         DoubleClick(vp, word);
         QTest::mouseClick(vp, Qt::LeftButton, {}, word);
       }},
      {"three clicks",
       [&] {
         for (int i = 0; i < 3; ++i) QTest::mouseClick(vp, Qt::LeftButton, {}, word);
       }},
      {"a click then a double click",
       [&] {
         QTest::mouseClick(vp, Qt::LeftButton, {}, word);
         DoubleClick(vp, word);
       }},
  };
  // The own-song limit and the repeat window are turned off, so only the 800 ms gesture guard can
  // stop a second send.
  SetOption(34, "0");
  SetOption(40, "0");  // the same song may come again at once
  for (const Gesture& g : gestures) {
    SCOPED_TRACE(g.Name);
    // 800 ms after the previous gesture, the next gesture's first action is allowed again.
    Clock.Advance(800);
    Sent.clear();
    g.Do();
    EXPECT_EQ(Sent.size(), 1u);
  }
  Clock.Advance(799);
  QTest::mouseClick(vp, Qt::LeftButton, {}, word);
  EXPECT_EQ(Sent.size(), 1u) << "799 ms after the last one";
  EXPECT_TRUE(Boxes.Texts.empty());
}

class Calls : public SeatWindowTest {
 protected:
  void SetUp() override {
    SeatWindowTest::SetUp();
    MakeWindow();
    AddService(1, "要一杯水");
    AddService(2, "电脑死机&黑屏");
    Window->ListArrived(lkServices);
  }
};

TEST_F(Calls, TheFirstCallRightAfterStartIsAccepted) {
  // A tick of 100 stands for a clock that has just started. A first call this early must not be
  // refused as too frequent.
  Clock.SetTick(100);
  Window->AskServiceClick(0);
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].Cmd, cmdCallService);
  // iType is the service's number and sMemo is its text.
  EXPECT_EQ(Sent[0].Text, "\r\n[[Inf]]\r\nsCom=A018\r\niType=1\r\nsMemo=要一杯水\r\n");
  EXPECT_TRUE(Boxes.Texts.empty());
}

// Option 38 is the call interval in seconds, 30 by default, counted per problem. Trace: a repeat
// at 10 s is refused, the other problem at 10 s passes, and the first again at 30 s passes. With
// "秒" the interval is 30 s again, so 29 s later the call is refused. With "-5" the same call
// passes at once.
TEST_F(Calls, OneProblemWaitsForTheIntervalAnotherDoesNot) {
  Window->AskServiceClick(0);
  Clock.Advance(10000);
  Window->AskServiceClick(0);
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"呼叫服务不能频繁点击，谢谢支持！"});
  Window->AskServiceClick(1);
  EXPECT_EQ(Sent.size(), 2u);
  Clock.Advance(20000);
  Window->AskServiceClick(0);
  EXPECT_EQ(Sent.size(), 3u) << "30 s after the first";
  SetOption(38, "秒");
  Clock.Advance(29000);
  Window->AskServiceClick(0);
  EXPECT_EQ(Sent.size(), 3u) << "an unreadable interval is 30 s";
  SetOption(38, "-5");
  Window->AskServiceClick(0);
  EXPECT_EQ(Sent.size(), 4u) << "a negative interval never blocks";
}

TEST_F(Calls, AnOfflineCallShowsItsFailureAndStillCounts) {
  SendResult = 0;
  Window->AskServiceClick(1);
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"呼叫服务失败，工作站不在线，请稍后重试！"});
  // The failed call still starts the interval, so the repeat is refused as too frequent.
  Window->AskServiceClick(1);
  EXPECT_EQ(Boxes.Texts.back(), "呼叫服务不能频繁点击，谢谢支持！");
}

// A broken station sends thousands of call problems: the menu shows the ten
// the station may send and opens at once (the benchmark holds the time; this
// bound only says it returns).
TEST_F(Calls, TheMenuShowsTenProblemsAndOpensWhenThousandsArrive) {
  ClearList(Runtime.Services());
  // Item 3 gets a long suffix so that it is the widest of the ten shown, which fixes the menu's
  // item width.
  for (int i = 0; i < 5000; ++i) AddService(i % 3, "问题" + std::to_string(i) + (i == 3 ? "，说得很长很长很长" : ""));
  Window->ListArrived(lkServices);
  const QList<QAction*> items = Window->pmService->actions();
  ASSERT_EQ(items.size(), 10);
  EXPECT_EQ(TServiceMenu::Caption(items[9]), "问题9");
  const int widest = QFontMetrics(Window->pmService->font()).horizontalAdvance(TServiceMenu::Caption(items[3]));
  // Each item is as wide as the widest caption plus 24 pixels, and 24 pixels high.
  EXPECT_EQ(Window->pmService->ItemSize(), QSize(widest + 24, 24));
  Window->SpeedButton4Click(0);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  Window->SpeedButton1Click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Window->pmService->isVisible(); }, 30000)) << "the menu must come back";
  EXPECT_EQ(Window->pmService->sizeHint().height(), 10 * 24);
  Window->pmService->close();
}

TEST_F(Calls, TheMenuShowsTheStationsTextsWithoutShortcutsAndIsRebuiltWhole) {
  QList<QAction*> items = Window->pmService->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(TServiceMenu::Caption(items[1]), "电脑死机&黑屏");
  // The & in the action's text is doubled so the menu shows it as written instead of making a
  // shortcut key. Caption gives back the station's own text.
  EXPECT_EQ(items[1]->text(), "电脑死机&&黑屏") << "no shortcut key from the station's text";
  EXPECT_TRUE(items[1]->shortcut().isEmpty());
  items[1]->trigger();
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_NE(Sent[0].Text.find("sMemo=电脑死机&黑屏"), std::string::npos);
  // After a repeated services list and a full list, the menu holds the same two items, not four.
  Window->ListArrived(lkServices);
  Window->ListArrived(lkAll);
  EXPECT_EQ(Window->pmService->actions().size(), 2) << "no duplicates after a repeated list";
  EXPECT_EQ(Window->pmService->ItemSize().height(), 24);
}

}  // namespace
}  // namespace seatwin
