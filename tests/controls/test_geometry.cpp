// Pure geometry of the skinned controls: no widget, no application object.
#include <gtest/gtest.h>

#include "controls/label_button.h"
#include "controls/toolbar_pages.h"
#include "controls/nav_bar.h"
#include "controls/dialog_frame.h"
#include "controls/main_window_frame.h"
#include "controls/page_strips.h"
#include "controls/status_bar.h"

namespace cv {
namespace {

using B = TCaptionBox;

// Each case probes a pixel on a box border or one beyond it in a 300-wide frame, so a border moved
// by one pixel fails. Each box spans 16 columns with both ends included, two columns lie unclaimed
// between boxes, and close ends at 294. The tool metrics have no minimise or maximise box (250 and
// 268 miss) and a close box one row deeper; the main frame matches the sizeable one.
TEST(CaptionBoxes, HitsAtTheirExactBorders) {
  const TFrameMetrics sizeable = SkinFormMetrics(fmSizeable);
  const TFrameMetrics tool = SkinFormMetrics(fmTool);
  const TFrameMetrics dialog = SkinFormMetrics(fmDialog);
  const TFrameMetrics main = SkinFormMainMetrics();
  struct Case {
    const TFrameMetrics* m;
    int x, y;
    B want;
  } cases[] = {
      // W = 300: minimise 243..258, maximise 261..276, close 279..294, rows 6..19
      {&sizeable, 243, 6, B::Min},   {&sizeable, 242, 6, B::None},  {&sizeable, 258, 19, B::Min},
      {&sizeable, 259, 10, B::None}, {&sizeable, 260, 10, B::None}, {&sizeable, 261, 10, B::Max},
      {&sizeable, 276, 19, B::Max},  {&sizeable, 277, 10, B::None}, {&sizeable, 279, 6, B::Close},
      {&sizeable, 294, 19, B::Close}, {&sizeable, 295, 10, B::None}, {&sizeable, 279, 20, B::None},
      {&sizeable, 279, 5, B::None},
      // close box only, one row deeper
      {&tool, 279, 20, B::Close},   {&tool, 279, 21, B::None},   {&tool, 250, 10, B::None},
      {&tool, 268, 10, B::None},    {&dialog, 294, 6, B::Close}, {&dialog, 278, 6, B::None},
      {&main, 243, 6, B::Min},      {&main, 276, 19, B::Max},    {&main, 294, 20, B::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitCaptionBox(*c.m, 300, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(CaptionBoxes, Hints) {
  EXPECT_EQ(CaptionBoxHint(B::Min, false), QStringLiteral("最小化"));
  EXPECT_EQ(CaptionBoxHint(B::Max, false), QStringLiteral("最大化"));
  EXPECT_EQ(CaptionBoxHint(B::Max, true), QStringLiteral("恢复"));
  EXPECT_EQ(CaptionBoxHint(B::Close, true), QStringLiteral("关闭"));
  EXPECT_TRUE(CaptionBoxHint(B::None, false).isEmpty());
}

// Slices are left 28, top 32, bottom 55, right 21. The picture's middle column is 121 - 28 - 21 =
// 72 wide and its middle row runs from 32 to 101 - 55 = 46, stretched on the host over rows 32 to
// 200 - 55 = 145.
TEST(FrameSlicesTest, DialogFrameOnAWiderWindow) {
  // 300 x 200 host, slices 28/32/55/21 of a 121 x 101 picture: tiles 72 wide.
  const auto s = FrameSlices(121, 101, 300, 200, 28, 32, 55, 21);
  ASSERT_EQ(s.size(), 2u + 4u * 2u + 4u);
  EXPECT_EQ(s[0].Source, (TRect{0, 32, 28, 46}));
  EXPECT_EQ(s[0].Dest, (TRect{0, 32, 28, 145}));
  EXPECT_EQ(s[1].Source, (TRect{100, 32, 121, 46}));
  EXPECT_EQ(s[1].Dest, (TRect{279, 32, 300, 145}));
  // Tiles step by 72 from the left slice. The last one, at 244, runs to 316, past the right edge
  // at 279, because the 251-column middle span is not a multiple of 72.
  const int tileX[] = {28, 100, 172, 244};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s[2 + 2 * i].Source, (TRect{28, 0, 100, 32}));
    EXPECT_EQ(s[2 + 2 * i].Dest, (TRect{tileX[i], 0, tileX[i] + 72, 32}));
    EXPECT_EQ(s[3 + 2 * i].Source, (TRect{28, 46, 100, 101}));
    EXPECT_EQ(s[3 + 2 * i].Dest, (TRect{tileX[i], 145, tileX[i] + 72, 200}));
  }
  EXPECT_EQ(s[10].Dest, (TRect{0, 0, 28, 32}));
  EXPECT_EQ(s[11].Source, (TRect{0, 46, 28, 101}));
  EXPECT_EQ(s[11].Dest, (TRect{0, 145, 28, 200}));
  EXPECT_EQ(s[12].Source, (TRect{100, 0, 121, 32}));
  EXPECT_EQ(s[12].Dest, (TRect{279, 0, 300, 32}));
  EXPECT_EQ(s[13].Source, (TRect{100, 46, 121, 101}));
  EXPECT_EQ(s[13].Dest, (TRect{279, 145, 300, 200}));
}

// The counts match tiles that start at x = l and step by 121 - l - r while x stays below the host
// width. Width 121 with l = 10 and r = 60 steps by 51 through 10, 61 and 112; width 62 gets 10 and
// 61; width 28 with l = 28 gets none. The 6 is two edges and four corners.
TEST(FrameSlicesTest, TileCountFollowsWidth) {
  struct Case {
    int w, l, r, tiles;
  } cases[] = {{121, 10, 60, 3}, {61, 10, 60, 1}, {62, 10, 60, 2}, {121, 28, 21, 2}, {28, 28, 21, 0}};
  for (const Case& c : cases) {
    const auto s = FrameSlices(121, 101, c.w, 150, c.l, 53, 30, c.r);
    EXPECT_EQ(int(s.size()), 6 + 2 * c.tiles) << c.w;
  }
  // A picture with no middle column cannot be tiled, and must not loop forever.
  EXPECT_EQ(FrameSlices(20, 101, 300, 150, 10, 53, 30, 10).size(), 6u);
}

// The text is centred in the band from 6 to 20 as 6 + (14 - h) / 2, truncated. So h = 10 gives 6 +
// 2, and h = 17 gives 6 + (-3 / 2) = 5, where flooring would give 4.
TEST(FrameGeometry, CaptionCentringRoundsTowardZero) {
  EXPECT_EQ(CentredTextTop(6, 20, 13), 6);
  EXPECT_EQ(CentredTextTop(6, 20, 10), 8);
  EXPECT_EQ(CentredTextTop(6, 20, 17), 5);  // -3 div 2 = -1
  EXPECT_EQ(MainCaptionLeft(300, 101), 99);
  EXPECT_EQ(MainCaptionLeft(100, 103), -1);
}

// The size grows by the third point minus the second: 200 + 20 = 220 and 150 - 5 = 145. Each side
// is then clamped to the picture size; the last two cases land exactly on 121 x 101 and one pixel
// past it.
TEST(FrameGeometry, GripNeverBelowThePicture) {
  const QSize min(121, 101);
  EXPECT_EQ(GripResize({200, 150}, {10, 10}, {30, 5}, min), QSize(220, 145));
  EXPECT_EQ(GripResize({200, 150}, {10, 10}, {-100, -100}, min), QSize(121, 101));
  EXPECT_EQ(GripResize({200, 150}, {0, 0}, {-79, -49}, min), QSize(121, 101));
  EXPECT_EQ(GripResize({200, 150}, {0, 0}, {-78, -48}, min), QSize(122, 102));
}

// Rows pair up mirrored: row r goes with row h - r from r = 2, and both are coloured at t = r / h.
// Height 20 gives 2 and 18 first and ends with row 10 twice, nine pairs in all. Height 5 gives
// rows 2 and 3, and height 4 gives none.
TEST(LabelButtonGeometry, GradientRows) {
  EXPECT_TRUE(GradientRows(4, 0xFFFFFF, 0).empty());
  const auto five = GradientRows(5, 0xFFFFFF, 0xFF9E9E);
  ASSERT_EQ(five.size(), 2u);
  EXPECT_EQ(five[0].Row, 2);
  EXPECT_EQ(five[1].Row, 3);
  // t = 0.1: 158 * 0.1 + 255 * 0.9 = 245.3
  const auto twenty = GradientRows(20, 0xFFFFFF, 0xFF9E9E);
  ASSERT_EQ(twenty.size(), 2u * 9u);
  // Each channel is first * (1 - t) + second * t, rounded, so 245.3 becomes 0xF5; channels that
  // are 0xFF in both colours stay 0xFF.
  EXPECT_EQ(twenty[0], (TGradientRow{2, 0xFFF5F5}));
  EXPECT_EQ(twenty[1], (TGradientRow{18, 0xFFF5F5}));
  EXPECT_EQ(twenty[16].Row, 10);
  EXPECT_EQ(twenty[17].Row, 10);
}

TEST(LabelButtonGeometry, GradientTiesRoundToEven) {
  // t = 4 / 8 = 0.5 exactly: red 3 -> 1.5 -> 2, green 255 -> 127.5 -> 128, blue 1 -> 0.5 -> 0.
  const auto rows = GradientRows(8, 0x01FF03, 0x000000);
  // Height 8 pairs rows 2 and 6, 3 and 5, then 4 with itself, so entries 4 and 5 hold the row
  // where t is exactly one half.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[4], (TGradientRow{4, 0x008002}));
  EXPECT_EQ(rows[5], (TGradientRow{4, 0x008002}));
  // t = 5 / 10: 5 -> 2.5 -> 2 and 7 -> 3.5 -> 4
  const auto ten = GradientRows(10, 0x000705, 0);
  EXPECT_EQ(ten.back(), (TGradientRow{5, 0x000402}));
}

// Centring truncates half the free space: (100 - 40) / 2 = 30, and (30 - 13) / 2 = 8.5 gives 8. A
// button one pixel larger each way gives (30, 9).
TEST(LabelButtonGeometry, CaptionPosition) {
  EXPECT_EQ(LabelButtonCaptionPos(100, 30, 40, 13, taCenter, tlCenter), QPoint(30, 8));
  EXPECT_EQ(LabelButtonCaptionPos(101, 31, 40, 13, taCenter, tlCenter), QPoint(30, 9));
  EXPECT_EQ(LabelButtonCaptionPos(100, 30, 40, 13, taLeftJustify, tlCenter), QPoint(10, 8));
  EXPECT_EQ(LabelButtonCaptionPos(100, 30, 40, 13, taRightJustify, tlTop), QPoint(10, 4));
  EXPECT_EQ(LabelButtonCaptionPos(100, 30, 40, 13, taCenter, tlBottom), QPoint(30, 4));
  // A caption larger than the button gets a negative offset truncated toward zero: -5.5 gives -5
  // and -1.5 gives -1.
  EXPECT_EQ(LabelButtonCaptionPos(30, 10, 41, 13, taCenter, tlCenter), QPoint(-5, -1));
}

// Each item is its caption width plus 35 and starts where the previous one ends: 75 wide at 15, 95
// wide at 90, 55 wide at 185.
TEST(StripGeometry, TabPositionsFromCaptionWidths) {
  const auto p = PlaceItems(15, {40, 60, 20});
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0], (TItemPlace{15, 75}));
  EXPECT_EQ(p[1], (TItemPlace{90, 95}));
  EXPECT_EQ(p[2], (TItemPlace{185, 55}));
  EXPECT_TRUE(PlaceItems(9, {}).empty());
}

TEST(StripGeometry, PageHitCoversTheWholeItemBothEndsIncluded) {
  const TItemPlace item{90, 95};
  EXPECT_TRUE(PageItemHit(item, 28, 90, 0));
  EXPECT_TRUE(PageItemHit(item, 28, 185, 28));
  EXPECT_FALSE(PageItemHit(item, 28, 89, 10));
  EXPECT_FALSE(PageItemHit(item, 28, 186, 10));
  EXPECT_FALSE(PageItemHit(item, 28, 100, 29));
}

// Only the caption span hits, 32 through 72 across and 0 through 25 down, both ends included; x =
// 16 lies inside the tab but left of the caption.
TEST(StripGeometry, TabHitIsTheCaptionSpanOnly) {
  const TItemPlace item{15, 75};  // caption 40 wide: C = 15 + 35 div 2 = 32
  EXPECT_TRUE(TabCaptionHit(item, 40, 25, 32, 0));
  EXPECT_TRUE(TabCaptionHit(item, 40, 25, 72, 25));
  EXPECT_FALSE(TabCaptionHit(item, 40, 25, 31, 10));
  EXPECT_FALSE(TabCaptionHit(item, 40, 25, 73, 10));
  EXPECT_FALSE(TabCaptionHit(item, 40, 25, 16, 10));
  EXPECT_FALSE(TabCaptionHit(item, 40, 25, 40, 26));
}

TEST(StripGeometry, ThreeSlices) {
  const auto s = ThreeSlices(15, 28, TRect{9, 0, 80, 28});
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].Source, (TRect{0, 0, 5, 28}));
  EXPECT_EQ(s[0].Dest, (TRect{9, 0, 14, 28}));
  EXPECT_EQ(s[1].Source, (TRect{10, 0, 15, 28}));
  EXPECT_EQ(s[1].Dest, (TRect{75, 0, 80, 28}));
  EXPECT_EQ(s[2].Source, (TRect{5, 0, 10, 28}));
  EXPECT_EQ(s[2].Dest, (TRect{14, 0, 75, 28}));
}

// The second argument is where the first text starts, and the third is the gap on each side of a
// 3-column separator. So 10 + 50 + 10 = 70 for the separator and 70 + 3 + 10 = 83 for the next
// text.
TEST(StatusBarGeometry, SeparatorPositions) {
  const auto two = StatusBarLayout({50, 70}, 10, 10);
  EXPECT_EQ(two.TextX, (std::vector<int>{10, 83}));
  EXPECT_EQ(two.SeparatorX, (std::vector<int>{70}));
  // Empty panels still get their separators and gaps.
  const auto empty = StatusBarLayout({0, 0, 30}, 10, 10);
  EXPECT_EQ(empty.TextX, (std::vector<int>{10, 33, 56}));
  EXPECT_EQ(empty.SeparatorX, (std::vector<int>{20, 43}));
  const auto none = StatusBarLayout({}, 10, 10);
  EXPECT_TRUE(none.TextX.empty());
  EXPECT_TRUE(none.SeparatorX.empty());
  EXPECT_EQ(StatusBarLayout({5, 5}, 2, 0).TextX, (std::vector<int>{2, 10}));
}

// Controls start at x = 10 with 5 columns between them, so 10 + 60 + 5 = 75, and so on. A
// separator sits at y = 29, and a control with any other tag, such as 7, sits at y = 38.
TEST(ToolbarGeometry, Layout) {
  const auto p = ToolbarLayout({{60, 0}, {50, 0}, {10, SeparatorTag}, {40, 7}});
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0], (TToolbarPlace{10, 38, true}));
  EXPECT_EQ(p[1], (TToolbarPlace{75, 38, true}));
  EXPECT_EQ(p[2], (TToolbarPlace{130, 29, true}));
  EXPECT_EQ(p[3], (TToolbarPlace{145, 38, true}));
  // A hidden control keeps its place in the row.
  const auto h = ToolbarLayout({{60, 0}, {50, HiddenTag}, {40, 0}});
  // The hidden control is not visible but still takes its 50 columns, so the next one lands at
  // 130.
  EXPECT_EQ(h[1], (TToolbarPlace{75, 38, false}));
  EXPECT_EQ(h[2], (TToolbarPlace{130, 38, true}));
}

TEST(NavBarGeometry, CaptionAfterPicture) {
  EXPECT_EQ(NavTitleLayout(0, 0).CaptionLeft, 5);
  const auto l = NavTitleLayout(16, 16);
  EXPECT_EQ(l.Picture, (TRect{2, 2, 18, 18}));  // x = 2 .. 17
  EXPECT_EQ(l.CaptionLeft, 20);
  // The expected tops match (20 - h) / 2, truncated: 2 for a 16-high picture and -2 for a 25-high
  // one, which rises above the top edge.
  EXPECT_EQ(NavTitleLayout(16, 25).Picture.Top, -2);
}

// The lowest byte is red, then green, then blue. The top byte plays no part, so 0x80000005 gives
// red 5.
TEST(Colours, BgrValues) {
  EXPECT_EQ(ColorFromTColor(0xFF7979), QColor(121, 121, 255));
  EXPECT_EQ(ColorFromTColor(0x2C2C2C), QColor(44, 44, 44));
  EXPECT_EQ(ColorFromTColor(0x80000005), QColor(5, 0, 0));
}

TEST(Pictures, EveryPictureAtItsSize) {
  struct Case {
    const char* name;
    int w, h;
  } cases[] = {{"xwDialog", 121, 101}, {"XWSIZEABLE", 121, 101}, {"xwTool", 121, 101},
               {"xwSkinFormMain", 121, 101}, {"Min1", 18, 16}, {"Max1", 18, 16}, {"Ext1", 18, 16},
               {"Min", 18, 16}, {"Max", 18, 16}, {"Ext", 18, 16}, {"A", 4, 80}, {"B", 15, 28},
               {"c", 15, 28}, {"D", 10, 28}, {"SB", 3, 20}, {"N", 4, 20}};
  for (const Case& c : cases) {
    const QImage img = LoadPicture(c.name);
    EXPECT_EQ(img.size(), QSize(c.w, c.h)) << c.name;
  }
  EXPECT_TRUE(LoadPicture("NoSuchPicture").isNull());
}

}  // namespace
}  // namespace cv
