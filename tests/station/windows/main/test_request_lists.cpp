// The main window's request lists on a real station: what the start-up loads, what seats'
// requests add, and the operator's actions with what they do to the database.
#include "tests/station/windows/main/main_window_fixture.h"

#include "protocol/ini_text.h"
#include "station/windows/main/request_rows.h"
#include "tests/station/windows/common/screen_shots.h"
#include "tests/station/windows/main/main_captions.h"

namespace mwtest {
namespace {

using Strings = std::vector<std::string>;

// Two open purchase lines. By the grid checks below, F0 is the record id, F2 the goods name, F10
// the order time and F11 the payment memo. The second line has no code and no memo.
const char* kT1 =
    "INSERT INTO T1(F0, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11) VALUES"
    " (7, '6901', '可口可乐', '瓶', '3', 2, 6, '饮料类', 'A018', '', '2026-12-14 08:05:09:120', '应付6 实付10 找零4'),"
    " (9, '', '康师傅红烧牛肉面', '桶', '4.5', 1, 4.5, '快餐类', 'B102', '买一送一', '2026-12-14 09:12:44:007', '');";
// Three calls. Id 3 has F5 set to 1, and the test below shows it stays out of the list because it
// is handled. The call type 3 of C003 has no caption.
const char* kT5 =
    "INSERT INTO T5(F0, F1, F2, F3, F4, F5) VALUES"
    " (3, '2026-12-14 08:00:01:000', 'A018', 0, '网络故障', 1),"
    " (4, '2026-12-14 09:01:02:003', 'A020', 1, '加水', 0),"
    " (5, '2026-12-14 09:20:00:500', 'C003', 3, '键盘坏了', 0);";
// Recording rows whose stored path keeps the backslash form.
const char* kT9 = "INSERT INTO T9(F1, F2) VALUES('开门', '\\其它播音\\开门.wav'), ('关门通知', '\\其它播音\\关门.wav');";

// Builds the INI text of a purchase with seat, line count, amount due and amount paid in "[Inf]",
// and the goods lines under "Goods" keyed 0, 1 and so on.
std::string BuyText(const std::string& Seat, const std::string& Due, const std::string& Paid, const Strings& Lines,
                    const std::string& Time) {
  TIniFile32 ini;
  ini.WriteString("[Inf]", "sCom", Seat);
  ini.WriteInteger("[Inf]", "iNum", int(Lines.size()));
  ini.WriteString("[Inf]", "cCheckMny", Due);
  ini.WriteString("[Inf]", "cCheckMnyReal", Paid);
  for (size_t i = 0; i < Lines.size(); ++i) ini.WriteString("Goods", std::to_string(i), Lines[i]);
  // Without a time, the text is the one a seat sends itself. With a time, it also carries the
  // command and timestamp that a queued text holds when it reaches the window.
  if (!Time.empty()) {
    ini.WriteInteger("[Inf]", "Cmd", cmdBuyGoods);
    ini.WriteString("[Inf]", "dtNow", Time);
  }
  return ini.GetText();
}

TEST_F(TMainWindowTest, StartUpLoadsWhatIsStillOpenIntoItsColumns) {
  Exec(std::string(kT1) + kT5 + kT9);
  Open();
  TListGrid* goods = Window->GrdAskGood;
  // Row 0 is the header, so two lines give three rows.
  ASSERT_EQ(goods->RowCount(), 3);
  // The columns are: seat, goods, count, amount, time as HH:MM, memo, the two action words, record
  // id, code, unit, price, category, offer, full time, and a last column that is empty for a
  // stored line.
  EXPECT_EQ(Values(goods, 1), Strings({"A018", "可口可乐", "2", "6", "08:05", "应付6 实付10 找零4", "已付款", "撤消", "7",
                                       "6901", "瓶", "3", "饮料类", "", "2026-12-14 08:05:09:120", ""}));
  EXPECT_EQ(Values(goods, 2), Strings({"B102", "康师傅红烧牛肉面", "1", "4.5", "09:12", "", "已付款", "撤消", "9", "", "桶",
                                       "4.5", "快餐类", "买一送一", "2026-12-14 09:12:44:007", ""}));
  TListGrid* calls = Window->GrdAskService;
  ASSERT_EQ(calls->RowCount(), 3) << "handled calls stay out";
  // Call type 1 is shown as 呼叫服务员.
  EXPECT_EQ(Values(calls, 1), Strings({"A020", "09:01", "呼叫服务员", "加水", "已处理", "4", "2026-12-14 09:01:02:003"}));
  EXPECT_EQ(Values(calls, 2), Strings({"C003", "09:20", "", "键盘坏了", "已处理", "5", "2026-12-14 09:20:00:500"}))
      << "an unknown call type shows no text";
  TListGrid* records = Window->GrdBroadcase;
  // The recordings list has no header row; its first recording is row 0.
  ASSERT_EQ(records->RowCount(), 2);
  EXPECT_EQ(Values(records, 0), Strings({"点击广播", "开门", "\\其它播音\\开门.wav"}));
  EXPECT_EQ(Values(records, 1), Strings({"点击广播", "关门通知", "\\其它播音\\关门.wav"}));

  // Each caption counts the data rows of its list.
  EXPECT_EQ(Caption(0), "购买请求(2)");
  EXPECT_EQ(Caption(1), "服务请求(2)");
  EXPECT_EQ(Caption(2), "歌曲点播(0)");
  // The purchase tab is the one shown at start.
  EXPECT_TRUE(Window->GrdAskGood->isVisible());
  EXPECT_FALSE(Window->GrdAskService->isVisible());
  EXPECT_TRUE(Window->GrdSong->IsEmptyList()) << "songs live in memory only";
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(TMainWindowTest, TabsShowTheirOwnList) {
  Open();
  EXPECT_TRUE(Window->GrdAskGood->IsEmptyList());
  // An empty list still has two rows: the header and one blank row.
  EXPECT_EQ(Window->GrdAskGood->RowCount(), 2);
  struct TCase {
    int Tab;
    bool Goods, Calls, Songs;
  };
  // A tab index with no list, such as 5, hides all three lists.
  for (const TCase c : {TCase{1, false, true, false}, TCase{2, false, false, true}, TCase{0, true, false, false},
                        TCase{5, false, false, false}}) {
    SCOPED_TRACE(c.Tab);
    Window->XWSkinTab1TabChangeEvent(Window->XWSkinTab1, c.Tab);
    EXPECT_EQ(Window->GrdAskGood->isVisible(), c.Goods);
    EXPECT_EQ(Window->GrdAskService->isVisible(), c.Calls);
    EXPECT_EQ(Window->pnlSong->isVisible(), c.Songs);
  }
}

// A seat over loopback: its purchase, song and call appear in their lists as the service
// hands them over, and the song joins the song queue.
TEST_F(TMainWindowTest, RequestsOfASeatAppearInTheirLists) {
  // The song's library row. Its category comes from the file's folder and differs from the
  // category the seat sends below.
  Exec("INSERT INTO T4(F1, F2, F3) VALUES('月亮代表我的心', '流行', 'D:\\歌曲\\流行\\月亮代表我的心.mp3');");
  // A call must be one of the problems the seats were sent.
  Exec("INSERT INTO T7(F1, F2) VALUES(2, '显示器不亮');");
  Open();
  auto seat = Seat("A018");
  // The second goods line has its name in double quotes, and the grid shows it unquoted.
  ASSERT_TRUE(seat->Send(cmdBuyGoods, BuyText("A018", "12.5", "20", {"6901,可口可乐,瓶,3,2,6,饮料类,", "6902,\"Green Tea\",瓶,6.5,1,6.5,饮料类,买一送一"}, "")));
  ASSERT_TRUE(seat->Receive());
  ASSERT_TRUE(seat->Send(cmdRequestSong, "\r\n[[Inf]]\r\nsCom=A018\r\nsName=月亮代表我的心\r\nsFile=D:\\歌曲\\流行\\月亮代表我的心.mp3\r\nsType=怀旧\r\n"));
  ASSERT_TRUE(seat->Receive());
  ASSERT_TRUE(seat->Send(cmdCallService, "\r\n[[Inf]]\r\nsCom=A018\r\niType=2\r\nsMemo=显示器不亮\r\n"));
  ASSERT_TRUE(seat->Receive());
  // The service hands the requests over on its own thread, so the test waits up to 10 seconds for
  // all three lists to fill.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return Window->GrdAskGood->DataRowCount() == 2 && Window->GrdSong->DataRowCount() == 1 &&
           Window->GrdAskService->DataRowCount() == 1;
  }, 10000));

  // Requests that arrive live are stamped with the fixture's fixed now. Their record id column
  // reads "0".
  const std::string time = cv::FormatDateTimeMs(TestNow());
  // The memo is built from the amounts: due 12.5 and paid 20 give change 7.5.
  EXPECT_EQ(Values(Window->GrdAskGood, 1), Strings({"A018", "可口可乐", "2", "6", "09:30", "应付12.5 实付20 找零7.5", "已付款",
                                                    "撤消", "0", "6901", "瓶", "3", "饮料类", "", time, ""}));
  EXPECT_EQ(Values(Window->GrdAskGood, 2), Strings({"A018", "Green Tea", "1", "6.5", "09:30", "应付12.5 实付20 找零7.5",
                                                    "已付款", "撤消", "0", "6902", "瓶", "6.5", "饮料类", "买一送一", time, ""}));
  EXPECT_EQ(Values(Window->GrdSong, 1), Strings({"月亮代表我的心", "流行", "09:30", "A018", "取消",
                                                 "D:\\歌曲\\流行\\月亮代表我的心.mp3", ""}))
      << "the folder of the file, not the category the seat sent";
  // Call type 2 is shown as 呼叫技术员.
  EXPECT_EQ(Values(Window->GrdAskService, 1), Strings({"A018", "09:30", "呼叫技术员", "显示器不亮", "已处理", "0", time}));
  EXPECT_EQ(Caption(0), "购买请求(2)");
  EXPECT_EQ(Caption(1), "服务请求(1)");
  EXPECT_EQ(Caption(2), "歌曲点播(1)");
  {
    // The song queue is shared with the playing side, so it is read under its lock.
    std::lock_guard lock(*SongQueue);
    ASSERT_EQ(SongQueue->Count(), 1);
    const TMusic* m = SongQueue->Get(0);
    EXPECT_EQ(m->Name, "月亮代表我的心");
    EXPECT_EQ(m->Category, "流行") << "the library's category, not the one the seat sent";
    EXPECT_EQ(m->Computer, "A018");
    EXPECT_EQ(m->RequestTime, time);
  }
}

TEST_F(TMainWindowTest, OneMessageTakesEveryWaitingTextAndAnEmptyOneNothing) {
  Open();
  // Three texts wait together: a purchase, a call of type 0, and one with an unknown command 999
  // that must add nothing.
  Queue({BuyText("A001", "3", "0", {"1,水,瓶,3,1,3,饮料类,"}, "2026-12-14 09:00:00:000"),
         "\r\n[[Inf]]\r\nsCom=A002\r\niType=0\r\nsMemo=网络故障\r\nCmd=10204\r\ndtNow=2026-12-14 09:00:01:000\r\n",
         "\r\n[[Inf]]\r\nsCom=A003\r\nCmd=999\r\n"});
  // One message drains every waiting text.
  Window->WMRequestArrived();
  EXPECT_EQ(Window->GrdAskGood->DataRowCount(), 1);
  EXPECT_EQ(Window->GrdAskService->DataRowCount(), 1);
  EXPECT_EQ(Window->GrdAskGood->Cells(cv::pcMemo, 1), "") << "nothing paid: no memo";
  // Call type 0 is shown as 呼叫网管.
  EXPECT_EQ(Window->GrdAskService->Cells(cv::scType, 1), "呼叫网管");
  // A second message with nothing queued leaves each list at its header plus one line.
  Window->WMRequestArrived();
  EXPECT_EQ(Window->GrdAskGood->RowCount(), 2);
  EXPECT_EQ(Window->GrdAskService->RowCount(), 2);
}

// A purchase the service could not store (a short goods line) still reaches the window: the
// fields the seat did not send read as empty.
TEST_F(TMainWindowTest, MissingGoodsFieldsReadAsEmpty) {
  Open();
  // The goods line carries only code, name and unit.
  Queue({BuyText("A001", "10", "10", {"6901,可乐,瓶"}, "2026-12-14 09:00:00:000")});
  Window->WMRequestArrived();
  // Count, amount, price and category read as empty. Due 10 with paid 10 gives change 0.
  EXPECT_EQ(Values(Window->GrdAskGood, 1), Strings({"A001", "可乐", "", "", "09:00", "应付10 实付10 找零0", "已付款", "撤消",
                                                    "0", "6901", "瓶", "", "", "", "2026-12-14 09:00:00:000", ""}));
}

// A seat's order that the database refused: the seat is told it failed, and the list shows its
// lines as not stored and why. It is not spoken as an order, "已付款" (word or double click)
// does not make it a sale but says why, and "撤消" takes it off the list. A stored order
// beside it is spoken, shown and paid as ever.
TEST_F(TMainWindowTest, AnOrderThatWasNotStoredIsShownSoAndIsNoSale) {
  // The trigger makes every insert into T1 fail with the given message, so the whole first order
  // is refused.
  Exec("UPDATE T12 SET F2='1' WHERE F0=36; UPDATE T12 SET F2='0' WHERE F0=37;"
       "CREATE TRIGGER refuse BEFORE INSERT ON T1 BEGIN SELECT RAISE(ABORT, 'database is locked'); END;");
  Open();
  auto seat = Seat("A018");
  // Each order, then a heartbeat: once that is answered the data thread is done with the order.
  const auto order = [&](const Strings& Lines) {
    EXPECT_TRUE(seat->Send(cmdBuyGoods, BuyText("A018", "12.5", "20", Lines, "")));
    auto answer = seat->Receive();
    EXPECT_TRUE(seat->Send(cmdHeartbeat, ""));
    EXPECT_TRUE(seat->Receive());
    return answer ? answer->Text : std::string("no answer");
  };
  // A refused order of two lines. The seat's answer carries the database's message.
  const std::string refused = order({"6901,可口可乐,瓶,3,2,6,饮料类,", "6911,康师傅红烧牛肉面（大桶装）,桶,6.5,1,6.5,快餐类,"});
  EXPECT_TRUE(refused.ends_with("购买失败，发生如下异常：database is locked\r\n")) << refused;
  // Dropping the trigger lets the next order be stored.
  Exec("DROP TRIGGER refuse;");
  const std::string taken = order({"6920,农夫山泉矿泉水,瓶,2,3,6,饮料类,买一送一"});
  EXPECT_TRUE(taken.ends_with("请稍等，工作人员稍后就送到您位置上！\r\n")) << taken;
  // Three lines in all: the two refused ones and the one that was stored.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window->GrdAskGood->DataRowCount() == 3; }, 10000));
  EXPECT_EQ(Announcer.Get().size(), 1u) << "the stored order alone is spoken";

  TListGrid* goods = Window->GrdAskGood;
  const std::string time = cv::FormatDateTimeMs(TestNow());
  // A refused line's memo reads 未保存 with the reason, and its last column holds the reason itself.
  EXPECT_EQ(Values(goods, 1), Strings({"A018", "可口可乐", "2", "6", "09:30", "未保存：database is locked", "已付款", "撤消",
                                       "0", "6901", "瓶", "3", "饮料类", "", time, "database is locked"}));
  EXPECT_EQ(goods->Cells(cv::pcMemo, 2), "未保存：database is locked");
  EXPECT_EQ(goods->Cells(cv::pcMemo, 3), "应付12.5 实付20 找零7.5");
  EXPECT_EQ(goods->Style().ActionColor(cv::pcPaid, 1), QColor(160, 160, 160)) << "a word that cannot pay is grey";
  EXPECT_FALSE(goods->Style().ActionColor(cv::pcPaid, 3).isValid()) << "the stored line's is the link's own";
  EXPECT_FALSE(goods->Style().ActionColor(cv::pcCancel, 1).isValid());
  // Row 2 is selected so the screenshot shows a selected refused line.
  goods->SetRow(2);
  cvtest::SaveScreen(*Window, QStringLiteral("main_window_not_stored"),
                     cvtest::StationCheck(With(PurchaseListCaptions(), {"购买请求(3)", "服务请求(0)", "歌曲点播(0)"})));

  const std::string why = "这笔购买没有保存（database is locked），顾客那边已显示购买失败，不能记为已付款。请点“撤消”把它从列表中去掉。";
  // A click on the word and then a double click on the row each give the same notice. The clock
  // moves 1000 ms between them so the 800 ms rule for one action does not swallow the second.
  Click(goods, Word(goods, cv::pcPaid, 1));
  Clock->Advance(1000);
  DoubleClick(goods, goods->CellRect(cv::pcGoods, 2).center());
  ASSERT_EQ(Boxes.size(), 2u);
  for (const TBox& b : Boxes) {
    EXPECT_EQ(b.Text, why);
    EXPECT_EQ(b.Flags & 0xF0, cv::MB_ICONWARNING) << "a notice, no question";
  }
  // Neither attempt recorded a sale.
  EXPECT_EQ(Rows("SELECT count(*) FROM T2"), std::vector<Strings>({{"0"}}));
  EXPECT_EQ(goods->DataRowCount(), 3);

  Clock->Advance(1000);
  // Cancelling a refused line removes it from the list only; the stored order's record in T1
  // stays.
  Click(goods, Word(goods, cv::pcCancel, 1));
  EXPECT_EQ(goods->DataRowCount(), 2);
  EXPECT_EQ(goods->Cells(cv::pcGoods, 1), "康师傅红烧牛肉面（大桶装）");
  EXPECT_EQ(Caption(0), "购买请求(2)");
  EXPECT_EQ(Rows("SELECT F2 FROM T1"), std::vector<Strings>({{"农夫山泉矿泉水"}})) << "the stored order stays open";

  Clock->Advance(1000);
  // The stored line, now row 2, pays as any other: it moves from T1 to T2.
  Click(goods, Word(goods, cv::pcPaid, 2));
  EXPECT_EQ(Rows("SELECT F2 FROM T2"), std::vector<Strings>({{"农夫山泉矿泉水"}}));
  EXPECT_TRUE(Rows("SELECT F0 FROM T1").empty());
  EXPECT_EQ(Boxes.size(), 2u);
}

TEST_F(TMainWindowTest, PaidMovesTheLineToTheSalesAndCancelDropsIt) {
  Exec(kT1);
  Open();
  // The clock moves one minute so the payment time differs from the order time.
  Clock->Advance(60000);
  const std::string paidAt = cv::FormatDateTimeMs(Clock->Now());
  Click(Window->GrdAskGood, Word(Window->GrdAskGood, cv::pcPaid, 1));
  // The sale copies the open line's fields, adds the payment time as F11, and moves the memo to
  // F12.
  EXPECT_EQ(Rows("SELECT F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12 FROM T2"),
            std::vector<Strings>({{"6901", "可口可乐", "瓶", "3", "2", "6", "饮料类", "A018", "", "2026-12-14 08:05:09:120",
                                   paidAt, "应付6 实付10 找零4"}}));
  EXPECT_EQ(Rows("SELECT F0 FROM T1"), std::vector<Strings>({{"9"}}));
  EXPECT_EQ(Window->GrdAskGood->Cells(cv::pcGoods, 1), "康师傅红烧牛肉面") << "the next line moved up";
  EXPECT_EQ(Caption(0), "购买请求(1)");

  Clock->Advance(60000);
  // Cancel deletes the open record without adding a sale.
  Click(Window->GrdAskGood, Word(Window->GrdAskGood, cv::pcCancel, 1));
  EXPECT_TRUE(Rows("SELECT F0 FROM T1").empty());
  EXPECT_EQ(Rows("SELECT count(*) FROM T2"), std::vector<Strings>({{"1"}})) << "a cancelled line is no sale";
  EXPECT_TRUE(Window->GrdAskGood->IsEmptyList());
  // With no lines left, the list is back to its header and one blank row.
  EXPECT_EQ(Window->GrdAskGood->RowCount(), 2);
  EXPECT_EQ(Caption(0), "购买请求(0)");
  EXPECT_TRUE(Boxes.empty()) << "no question before either action";
}

// Two equal lines of one order, paid one at a time, whether they arrived while the window ran
// or were loaded after a restart: each payment takes exactly one record.
TEST_F(TMainWindowTest, TwoEqualLinesOfOneOrderArePaidOneAtATime) {
  Open();
  auto seat = Seat("A018");
  const std::string line = "6901,可乐,瓶,3,1,3,饮料类,";
  ASSERT_TRUE(seat->Send(cmdBuyGoods, BuyText("A018", "6", "0", {line, line}, "")));
  ASSERT_TRUE(seat->Receive());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window->GrdAskGood->DataRowCount() == 2; }, 10000));
  // Each of the two equal lines has its own record.
  ASSERT_EQ(Rows("SELECT count(*) FROM T1"), std::vector<Strings>({{"2"}}));

  // Paying one line removes exactly one of the two equal records.
  Click(Window->GrdAskGood, Word(Window->GrdAskGood, cv::pcPaid, 1));
  EXPECT_EQ(Rows("SELECT count(*) FROM T1"), std::vector<Strings>({{"1"}}));
  EXPECT_EQ(Rows("SELECT count(*) FROM T2"), std::vector<Strings>({{"1"}}));
  EXPECT_EQ(Window->GrdAskGood->DataRowCount(), 1);

  // After a restart the remaining line carries its record id.
  StopStationServer();
  Window.reset();
  Open();
  ASSERT_EQ(Window->GrdAskGood->DataRowCount(), 1);
  // A line loaded at start carries its database id instead of the "0" of a live arrival.
  EXPECT_NE(Window->GrdAskGood->Cells(cv::pcRowId, 1), "0");
  Click(Window->GrdAskGood, Word(Window->GrdAskGood, cv::pcPaid, 1));
  EXPECT_EQ(Rows("SELECT count(*) FROM T1"), std::vector<Strings>({{"0"}}));
  EXPECT_EQ(Rows("SELECT count(*) FROM T2"), std::vector<Strings>({{"2"}}));
}

// The sale and the removal of the open line are one transaction: when the removal fails, the
// sale is not recorded either, the line stays in the list, and the operator is told why.
TEST_F(TMainWindowTest, AFailedPaymentLeavesNothingHalfDoneAndSaysWhy) {
  Exec(kT1);
  // The trigger makes the delete from T1 fail, which tests the rollback of the sale added before
  // it.
  Exec("CREATE TRIGGER T1_Locked BEFORE DELETE ON T1 BEGIN SELECT RAISE(ABORT, '磁盘已满'); END;");
  Open();
  Click(Window->GrdAskGood, Word(Window->GrdAskGood, cv::pcPaid, 1));
  // No sale either: the insert into T2 and the delete from T1 succeed or fail together.
  EXPECT_EQ(Rows("SELECT count(*) FROM T2"), std::vector<Strings>({{"0"}}));
  EXPECT_EQ(Rows("SELECT count(*) FROM T1"), std::vector<Strings>({{"2"}}));
  EXPECT_EQ(Window->GrdAskGood->DataRowCount(), 2);
  EXPECT_EQ(Window->GrdAskGood->Cells(cv::pcGoods, 1), "可口可乐");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("磁盘已满"), std::string::npos) << Boxes[0].Text;
  // Only the icon bits of the flags are compared.
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONERROR);
}

TEST_F(TMainWindowTest, HandledMarksTheCallAndDoubleClickDoesTooWithoutAQuestion) {
  Exec(kT5);
  Open();
  Window->XWSkinTab1TabChangeEvent(Window->XWSkinTab1, 1);
  // Handling sets F5 to 1 and F6 to the handling time. Call 3, already handled, keeps its null F6,
  // and call 5 stays open.
  Click(Window->GrdAskService, Word(Window->GrdAskService, cv::scHandled, 1));
  const std::string first = cv::FormatDateTimeMs(Clock->Now());
  EXPECT_EQ(Rows("SELECT F0, F5, F6 FROM T5 ORDER BY F0"),
            std::vector<Strings>({{"3", "1", "<null>"}, {"4", "1", first}, {"5", "0", "<null>"}}));
  EXPECT_EQ(Caption(1), "服务请求(1)");

  Clock->Advance(1000);
  // A double click anywhere on the row, here the memo cell, also handles the call, and no question
  // is asked.
  DoubleClick(Window->GrdAskService, Window->GrdAskService->CellRect(cv::scMemo, 1).center());
  EXPECT_EQ(Rows("SELECT F5 FROM T5 WHERE F0=5"), std::vector<Strings>({{"1"}}));
  EXPECT_TRUE(Window->GrdAskService->IsEmptyList());
  EXPECT_EQ(Caption(1), "服务请求(0)");
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(TMainWindowTest, DoubleClickOnAPurchaseAsksAndPaysOnYesOnly) {
  Exec(kT1);
  Open();
  // A "no" answer must leave the line unpaid.
  Answer = [](const TBox&) { return cv::IDNO; };
  // Row 2 is the noodle line of kT1.
  DoubleClick(Window->GrdAskGood, Window->GrdAskGood->CellRect(cv::pcMemo, 2).center());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "【康师傅红烧牛肉面】 数量：1，确认已付款吗?");
  EXPECT_EQ(Boxes[0].Flags & ~cv::MB_TOPMOST, 292u);
  EXPECT_EQ(Rows("SELECT count(*) FROM T2"), std::vector<Strings>({{"0"}}));

  Answer = [](const TBox&) { return cv::IDYES; };
  // The clock moves past the 800 ms rule so the second double click counts as a new action.
  Clock->Advance(1000);
  DoubleClick(Window->GrdAskGood, Window->GrdAskGood->CellRect(cv::pcMemo, 2).center());
  EXPECT_EQ(Rows("SELECT F2 FROM T2"), std::vector<Strings>({{"康师傅红烧牛肉面"}}));
  EXPECT_EQ(Rows("SELECT F0 FROM T1"), std::vector<Strings>({{"7"}}));
}

// A double click on "已付款": the first release pays that line and the next line moves up
// under the pointer; the rest of the gesture must not pay it or ask about it.
TEST_F(TMainWindowTest, DoubleClickOnAnActionWordSettlesOneLine) {
  Exec(kT1);
  Open();
  Answer = [](const TBox&) { return cv::IDYES; };
  // The double click lands on the word, so the first release pays row 1 without a question. The
  // rest of the gesture must then leave the line that moved up alone.
  DoubleClick(Window->GrdAskGood, Word(Window->GrdAskGood, cv::pcPaid, 1));
  EXPECT_EQ(Rows("SELECT F2 FROM T2"), std::vector<Strings>({{"可口可乐"}}));
  EXPECT_EQ(Rows("SELECT F0 FROM T1"), std::vector<Strings>({{"9"}}));
  EXPECT_EQ(Window->GrdAskGood->DataRowCount(), 1);
  EXPECT_TRUE(Boxes.empty());

  // The same on the service list.
  Exec(kT5);
  StopStationServer();
  Window.reset();
  Open();
  Window->XWSkinTab1TabChangeEvent(Window->XWSkinTab1, 1);
  DoubleClick(Window->GrdAskService, Word(Window->GrdAskService, cv::scHandled, 1));
  // Only call 5 is still open: row 1 was call 4, and call 3 was handled already.
  EXPECT_EQ(Rows("SELECT F0 FROM T5 WHERE F5=0"), std::vector<Strings>({{"5"}}));
}

// One action per list per 800 ms: however fast the operator clicks an action word, one line is
// settled, and the lines that move up under the pointer are left alone. The clock stands still.
TEST_F(TMainWindowTest, AFastGestureOnAnActionWordSettlesOneLine) {
  const std::pair<const char*, std::function<void(TListGrid*, QPoint)>> gestures[] = {
      {"double click, then click", [](TListGrid* G, QPoint At) { DoubleClick(G, At); Click(G, At); }},
      {"three clicks", [](TListGrid* G, QPoint At) { Click(G, At); Click(G, At); Click(G, At); }},
  };
  // One text sums up sales, open lines and open calls, so each case is checked in a single
  // comparison.
  const char* kCounts = "SELECT (SELECT count(*) FROM T2) || ' sold, ' || (SELECT count(*) FROM T1) || ' open, ' || "
                        "(SELECT count(*) FROM T5 WHERE F5=0) || ' calls'";
  struct TAction {
    const char* Word;
    int Tab, Col;
    const char* Counts;
  };
  // Each round starts with three open lines and two open calls. Exactly one action must happen,
  // whether it is a sale, a cancellation or a handled call.
  const TAction actions[] = {
      {"已付款", 0, cv::pcPaid, "1 sold, 2 open, 2 calls"},
      {"撤消", 0, cv::pcCancel, "0 sold, 2 open, 2 calls"},
      {"已处理", 1, cv::scHandled, "0 sold, 3 open, 1 calls"},
  };
  for (const auto& [gesture, act] : gestures) {
    for (const TAction& a : actions) {
      SCOPED_TRACE(std::string(gesture) + " on " + a.Word);
      StopStationServer();
      Window.reset();
      // The tables are emptied and filled again each round, with the window closed, so every round
      // starts from the same rows.
      Exec("DELETE FROM T1; DELETE FROM T2; DELETE FROM T5;");
      Exec(std::string(kT1) + kT5 +
           "INSERT INTO T1(F0, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11) VALUES"
           " (11, '', '雪碧', '瓶', '3', 1, 3, '饮料类', 'A020', '', '2026-12-14 09:15:00:000', '');");
      Open();
      Window->XWSkinTab1TabChangeEvent(Window->XWSkinTab1, a.Tab);
      TListGrid* grid = a.Tab == 0 ? Window->GrdAskGood : Window->GrdAskService;
      // The word must be at row 1 before the gesture, or the counts would test nothing.
      ASSERT_EQ(grid->Cells(a.Col, 1).toStdString(), a.Word);
      act(grid, Word(grid, a.Col, 1));
      EXPECT_EQ(Rows(kCounts), std::vector<Strings>({{a.Counts}}));
      EXPECT_TRUE(Boxes.empty()) << "the double click within the gesture asks nothing";
    }
  }
}

}  // namespace
}  // namespace mwtest
