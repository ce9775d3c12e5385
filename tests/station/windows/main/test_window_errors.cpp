// The main window when the database fails under it: the operator reads the error's own text once,
// the row he acted on stays where it was, and the window goes on working.
#include "tests/station/windows/main/main_window_fixture.h"

#include "station/windows/main/request_rows.h"

namespace mwtest {
namespace {

using Strings = std::vector<std::string>;

const char* kPurchase =
    "INSERT INTO T1(F0, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11) VALUES"
    " (7, '6901', '可口可乐', '瓶', '3', 2, 6, '饮料类', 'A018', '', '2026-12-14 08:05:09:120', '应付6 实付10 找零4');";

TEST_F(TMainWindowTest, ASaleTheDatabaseRefusesShowsItsErrorOnceAndTheLineStays) {
  Exec(kPurchase);
  Open();
  Exec("DROP TABLE T2;");
  Click(Window->GrdAskGood, Word(Window->GrdAskGood, cv::pcPaid, 1));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "no such table: T2") << "the error's own text, nothing added";
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONERROR);
  EXPECT_EQ(Window->GrdAskGood->Cells(cv::pcGoods, 1), "可口可乐");
  EXPECT_EQ(Rows("SELECT F0 FROM T1"), std::vector<Strings>({{"7"}})) << "nothing of the sale is stored";

  // The window goes on: the same line can still be cancelled.
  Clock->Advance(60000);
  Click(Window->GrdAskGood, Word(Window->GrdAskGood, cv::pcCancel, 1));
  EXPECT_TRUE(Window->GrdAskGood->IsEmptyList());
  EXPECT_TRUE(Rows("SELECT F0 FROM T1").empty());
  EXPECT_EQ(Caption(0), "购买请求(0)");
  EXPECT_EQ(Boxes.size(), 1u);
}

// An error while the window is made ends the making at that step: the box says why, once, and
// the window opens with what was loaded before it.
TEST_F(TMainWindowTest, AnErrorWhileTheWindowIsMadeIsShownOnceAndTheWindowOpens) {
  Exec(kPurchase);
  Exec("DROP TABLE T9;");
  Open();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "no such table: T9");
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(Window->GrdAskGood->Cells(cv::pcGoods, 1), "可口可乐");
  EXPECT_EQ(Caption(0), "购买请求(1)");
}

}  // namespace
}  // namespace mwtest
