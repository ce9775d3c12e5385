// Every handler of the seat's window is an error boundary: an error in a
// button, a menu, a grid action or a posted list message shows one box with
// its own text, and the window stays as it was and usable.
#include <QAction>
#include <QTest>

#include <functional>
#include <stdexcept>

#include "controls/label_button.h"
#include "seat/windows/service_menu.h"
#include "tests/seat/windows/seat_window_fixture.h"

namespace seatwin {
namespace {

constexpr const char* kFailure = "网络驱动出错，请重启电脑";

class HandlerErrors : public SeatWindowTest {
 protected:
  void SetUp() override {
    SeatWindowTest::SetUp();
    OpenAllHours();
    AddGood("可乐", "3.5", "饮料类");
    AddMusic("童年", "民谣", "/m/1.mp3");
    AddService(1, "要一杯水");
    MakeWindow();
    // The sends fail with an error while Failing is set.
    TSeatWindowContext c = Context();
    c.Send = [this](uint16_t Cmd, const std::string& Text) {
      if (Failing) throw std::runtime_error(kFailure);
      Sent.push_back({Cmd, Text});
      return 1;
    };
    Window = std::make_unique<TfrmMainClient>(std::move(c));
    Window->ListArrived(lkAll);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }
  bool Failing = true;
};

TEST_F(HandlerErrors, AFailingHandlerShowsOneBoxAndTheWindowGoesOn) {
  struct Case {
    const char* Name;
    std::function<void()> Act;
  };
  const Case cases[] = {
      {"the purchase button",
       [&] {
         Window->SpeedButton4Click(1);
         Window->GrdGood->SetCurrent(0, 0);
         Window->GrdGoodDblClick();
         QTest::mouseClick(Window->LabelButton2, Qt::LeftButton);
       }},
      {"a call-problem menu item", [&] { Window->pmService->actions()[0]->trigger(); }},
      {"the word of a song row",
       [&] {
         Window->SpeedButton4Click(2);
         QTest::mouseClick(Window->GrdSongList->viewport(), Qt::LeftButton, {},
                           Window->GrdSongList->CellRect(2, 1).center());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.Texts.clear();
    Sent.clear();
    Failing = true;
    Clock.Advance(60000);
    c.Act();
    EXPECT_EQ(Boxes.Texts, std::vector<std::string>{kFailure}) << "one box with the error's own text";
    EXPECT_EQ(Boxes.LastFlags & 0xF0, cv::MB_ICONERROR);
    EXPECT_TRUE(Sent.empty());
    EXPECT_TRUE(Window->isVisible());
    Failing = false;
    Clock.Advance(60000);
    c.Act();
    EXPECT_EQ(Sent.size(), 1u) << "the same action works once the error is gone";
    EXPECT_EQ(Boxes.Texts.size(), 1u);
  }
}

// The lists arrive once per connection: a part of their showing that fails is shown in one box,
// and the window shows all the same with the rest filled.
TEST_F(HandlerErrors, AFailingPartOfTheListsShowsOneBoxAndTheWindowShowsAllTheSame) {
  Window->hide();
  Tray->Failure = kFailure;
  AddGood("雪碧", "3", "饮料类");
  ASSERT_TRUE(Window->Sink().Post(WM_LISTARRIVED, lkAll, lkSongs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window->isVisible(); }, 10000));
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{kFailure});
  EXPECT_EQ(Window->GrdGood->Cells(1, 0), "雪碧");
}

}  // namespace
}  // namespace seatwin
