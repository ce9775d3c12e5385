// The scrolling notice label: its layout and the positions of its lines over
// ticks.
#include <gtest/gtest.h>

#include <QFont>

#include "seat/windows/roll_label.h"

namespace {

// The font has a fixed pixel size so that LineHeight, and with it every slot position, is the same
// on each run.
class RollLabel : public ::testing::Test {
 protected:
  void SetUp() override {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(12);
    Label.setFont(f);
    Label.resize(300, 10);
    // SetSize(4) replaces the height set just above with 4 * H + 5 * 10.
    Label.SetSize(4);
    H = Label.LineHeight();
  }
  // The five slot tops: the first at 10, then one every H + 10 pixels, all raised by Shift. For
  // example, with H = 16 and Shift 0 they are 10, 36, 62, 88 and 114.
  std::vector<int> Slots(int Shift) const {
    std::vector<int> s;
    for (int i = 0; i <= 4; ++i) s.push_back(10 + i * (H + 10) - Shift);
    return s;
  }
  TRollLabel Label;
  int H = 0;
};

TEST_F(RollLabel, FourLinesLayOutFiveSlots) {
  ASSERT_GT(H, 8);
  EXPECT_EQ(Label.height(), 4 * H + 5 * 10);
  EXPECT_EQ(Label.Positions(), Slots(0));
  EXPECT_EQ(Label.BottomPos(), Label.height()) << "the last slot starts just below the label";
  EXPECT_EQ(Label.Lines().size(), 5);
}

TEST_F(RollLabel, LinesMoveUpAPixelATickAndComeBackAround) {
  Label.AddLine("甲");
  Label.AddLine("乙");
  EXPECT_EQ(Label.Lines(), QStringList({"甲", "乙", "", "", ""}));
  Label.Tick();
  EXPECT_EQ(Label.Positions(), Slots(1));
  // After 10 + H ticks in all, the top line has risen by one full pitch.
  for (int i = 1; i < 10 + H; ++i) Label.Tick();
  // The top line has left: it goes to the end and the spacing is the first one again.
  EXPECT_EQ(Label.Positions(), Slots(0));
  EXPECT_EQ(Label.Lines(), QStringList({"乙", "", "", "", "甲"}));
  // Four more pitches make five in all, one for each slot, which brings the order back to the
  // first.
  for (int i = 0; i < 4 * (10 + H); ++i) Label.Tick();
  EXPECT_EQ(Label.Lines(), QStringList({"甲", "乙", "", "", ""})) << "five slots later the order is the first one";
  EXPECT_EQ(Label.Positions(), Slots(0));
}

TEST_F(RollLabel, TheFrameShowsTheTextAtItsSlot) {
  Label.AddLine("通宵八折通宵八折");
  Label.Tick();
  const QImage& f = Label.Frame();
  ASSERT_FALSE(f.isNull());
  bool ink = false;
  for (int y = 10; y < 10 + H && !ink; ++y)
    for (int x = 0; x < 120 && !ink; ++x) ink = (f.pixel(x, y) & 0xFFFFFF) != (Label.Color.rgb() & 0xFFFFFF);
  EXPECT_TRUE(ink) << "the first line is drawn in the first slot";
}

// The café deleted every notice: nothing of the old ones may stay on screen.
TEST_F(RollLabel, ClearLeavesOnlyTheBackgroundOnScreen) {
  Label.AddLine("通宵八折通宵八折");
  Label.AddLine("新到饮料");
  Label.Tick();
  Label.Clear();
  // The label is checked twice: once right after Clear, and once after a further tick.
  for (const QImage& picture : {Label.grab().toImage(), [&] {
                                  Label.Tick();
                                  return Label.grab().toImage();
                                }()}) {
    ASSERT_EQ(picture.size(), Label.size());
    int other = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) other += (picture.pixel(x, y) & 0xFFFFFF) != (Label.Color.rgb() & 0xFFFFFF);
    EXPECT_EQ(other, 0) << "pixels that are not the background";
  }
}

TEST_F(RollLabel, ClearStopsTheScroll) {
  Label.AddLine("甲");
  Label.Tick();
  Label.Clear();
  const std::vector<int> before = Label.Positions();
  // After Clear, ticks leave the positions where they were.
  Label.Tick();
  Label.Tick();
  EXPECT_EQ(Label.Positions(), before);
  Label.AddLine("丙");
  EXPECT_EQ(Label.Positions(), Slots(0)) << "a new first line starts from the top";
  // LineCount counts only lines with text, while Lines always holds all five slots.
  EXPECT_EQ(Label.LineCount(), 1);
}

}  // namespace
