// The error boundary of a window opened modally, as the main window's toolbar opens it: a timer
// handler or a button handler that fails shows its error once, the window stays usable, and the
// event loop (the program) goes on.
#include "tests/station/windows/draw/lucky_draw_fixture.h"

#include <QTimer>

#include <stdexcept>

#include "station/windows/common/modal_window.h"

namespace drawtest {
namespace {

using Strings = std::vector<std::string>;

class TModalErrorTest : public TLuckyDrawTest {
 protected:
  // Runs the draw modally, through ShowModal, while Drive works the window from its own loop.
  int RunModal(const TLuckDrawContext& Context, const std::function<void(TfrmLuckDraw&)>& Drive) {
    QWidget owner;
    bool driven = false;
    QTimer::singleShot(0, &owner, [&] {
      auto* draw = qobject_cast<TfrmLuckDraw*>(QApplication::activeModalWidget());
      EXPECT_NE(draw, nullptr);
      if (draw == nullptr) return;
      Drive(*draw);
      driven = true;
      // Still answering: an event posted now is delivered, and the window closes on Esc.
      bool later = false;
      QTimer::singleShot(0, draw, [&] { later = true; });
      EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 10000));
      QTest::keyClick(draw, Qt::Key_Escape);
    });
    const int result = cv::ShowModal<TfrmLuckDraw>(&owner, Context);
    EXPECT_TRUE(driven);
    return result;
  }
};

// The roll's last tick ends the draw and brings the main window's volumes back; the song volume
// control fails. The box shows that error once, the draw is over and the next one can start.
TEST_F(TModalErrorTest, ATimerHandlerThatFailsShowsOneBoxAndTheWindowGoesOn) {
  Online("A018", "19:02");
  TLuckDrawContext c = Context();
  c.Volumes.SetSongVolume = [this](int V) {
    if (V > 0) throw std::runtime_error("歌曲音量无法恢复");
    SongVolume = V;
  };
  RunModal(c, [&](TfrmLuckDraw& W) {
    Click(W.LabelButton1);
    W.ComboBox3->setEditText(QStringLiteral("U盘"));
    Click(W.PNGStart);
    ASSERT_TRUE(W.Drawing());
    // Every tick but the winning one by hand; the winning one comes from the window's timer.
    for (int i = 1; i < W.Roll().AutoStopTicks(); ++i) {
      Clock->Advance(TfrmLuckDraw::RollIntervalMs);
      W.Timer1->Poll();
    }
    ASSERT_TRUE(W.Drawing());
    Clock->Advance(TfrmLuckDraw::RollIntervalMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !W.Drawing(); }, 10000));
    EXPECT_EQ(BoxTexts(), Strings({"歌曲音量无法恢复"}));
    EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONERROR);
    EXPECT_EQ(Column(W.GrdWinner, 1), Strings({"A018"}));
    EXPECT_TRUE(W.isVisible());
    EXPECT_TRUE(W.PNGStart->isEnabled()) << "a new draw can start";
  });
  EXPECT_EQ(Winners().size(), 1u);
}

// A button whose handler fails (the member-file chooser cannot open) shows its error once; the
// same button then works.
TEST_F(TModalErrorTest, AButtonHandlerThatFailsShowsOneBoxAndTheWindowGoesOn) {
  WriteMemberFile("1001\r\n1002\r\n");
  TLuckDrawContext c = Context();
  int asked = 0;
  c.ChooseMemberFile = [&](QWidget*) -> std::string {
    if (++asked == 1) throw std::runtime_error("无法打开文件选择窗口");
    return MemberFile;
  };
  RunModal(c, [&](TfrmLuckDraw& W) {
    Click(W.RadioButton2);
    Click(W.LabelButton1);
    EXPECT_EQ(BoxTexts(), Strings({"无法打开文件选择窗口"}));
    EXPECT_TRUE(W.GrdCard->IsEmptyList());
    Clock->Advance(1000);
    Click(W.LabelButton1);
    EXPECT_EQ(Column(W.GrdCard, 1), Strings({"1001", "1002"}));
    EXPECT_EQ(Boxes.size(), 1u);
  });
}

}  // namespace
}  // namespace drawtest
