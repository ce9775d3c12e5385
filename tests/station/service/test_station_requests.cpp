// Purchases, song requests and service calls, over loopback against the real
// server: stored rows, answers, request texts, window posts, voice prompts and
// every refusal.
#include <fmt/format.h>

#include "protocol/ini_text.h"
#include "tests/station/service/station_fixture.h"
#include "station/service/seat_request_handlers.h"

namespace svctest {
namespace {

const std::string kTime = "2008-05-01 09:30:15:042";
const std::string kLine0 = "6901,可乐,瓶,3,2,6,饮料,";
const std::string kLine1 = "6902,\"Green Tea\",瓶,4,1,4,饮料,买一送一";

std::string BuyText(const std::string& Com, int Num, const std::string& Due, const std::string& Paid,
                    const std::vector<std::string>& Lines) {
  TIniFile32 ini;
  ini.WriteString("[Inf]", "sCom", Com);
  ini.WriteInteger("[Inf]", "iNum", Num);
  ini.WriteString("[Inf]", "cCheckMny", Due);
  ini.WriteString("[Inf]", "cCheckMnyReal", Paid);
  for (size_t i = 0; i < Lines.size(); ++i) ini.WriteString("Goods", std::to_string(i), Lines[i]);
  return ini.GetText();
}


class RequestTest : public TStationTest {
 protected:
  void SetUp() override {
    TStationTest::SetUp();
    Seat = std::make_unique<TSeatSocket>(Port);
    ASSERT_EQ(Login(*Seat, "A018").size(), 7u);
    Id = ClientIdOf("A018");
  }
  void TearDown() override {
    Seat.reset();
    TStationTest::TearDown();
  }
  bool PostedOnce(intptr_t Kind, int ClientId) {
    return nettest::WaitUntil([&] {
      auto p = Sink.Snapshot();
      return p.size() == 1 && p[0].Msg == 2024 && p[0].WParam == Kind && p[0].LParam == ClientId;
    });
  }

  std::unique_ptr<TSeatSocket> Seat;
  int Id = 0;
};

// ---------------------------------------------------------------- purchases

TEST_F(RequestTest, PurchaseStoresItsRowsAndAnswers) {
  struct TCase {
    std::string Due, Paid, Memo;
  };
  int n = 0;
  for (const TCase& c : {TCase{"10", "15", "应付10 实付15 找零5"}, TCase{"10", "8", "应付10 实付8 找零-2"},
                         TCase{"10", "0", ""}}) {
    SCOPED_TRACE(c.Paid);
    const std::string text = BuyText("A018", 2, c.Due, c.Paid, {kLine0, kLine1});
    ASSERT_TRUE(Seat->Send(cmdBuyGoods, text));
    auto m = Seat->Receive();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Command(), cmdBuyGoods);
    EXPECT_EQ(m->RetCode(), 0);
    EXPECT_EQ(m->Text,
              "已收到您点购的商品： 共2个\r\n  数量  品名\r\n     2  可乐\r\n     1  Green Tea\r\n\r\n"
              "请稍等，工作人员稍后就送到您位置上！\r\n");
    auto rows = Rows("select F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11 from T1 order by F0");
    ASSERT_EQ(rows.size(), static_cast<size_t>(n + 2));
    EXPECT_EQ(rows[n], (std::vector<std::string>{"6901", "可乐", "瓶", "3", "2", "6", "饮料", "A018", "", kTime, c.Memo}));
    EXPECT_EQ(rows[n + 1],
              (std::vector<std::string>{"6902", "Green Tea", "瓶", "4", "1", "4", "饮料", "A018", "买一送一", kTime, c.Memo}));
    n += 2;
  }
  ASSERT_TRUE(nettest::WaitUntil([&] { return Requests().size() == 3; }));
  EXPECT_EQ(Requests()[0],
            // New keys go right before the next section's header, behind its empty line.
            "\r\n[[Inf]]\r\nsCom=A018\r\niNum=2\r\ncCheckMny=10\r\ncCheckMnyReal=15\r\n\r\nCmd=10202\r\ndtNow=" +
                kTime + "\r\n[Goods]\r\n0=" + kLine0 + "\r\n1=" + kLine1 + "\r\n");
  auto posts = Sink.Snapshot();
  ASSERT_EQ(posts.size(), 3u);
  for (const TPost& p : posts) {
    EXPECT_EQ(p.Msg, 2024u);
    EXPECT_EQ(p.WParam, 1);
    EXPECT_EQ(p.LParam, Id);
  }
  EXPECT_TRUE(LogHas("客户端请求购买商品：数据="));
}

// The goods line i of the orders below: "69i,货i,个,1,1,1,杂,".
std::string GoodsLine(int i) { return fmt::format("69{},货{},个,1,1,1,杂,", i, i); }

// Every order size a cart makes is stored whole; an order that names a line
// the seat did not send, or a short line, stores nothing and says so, yet the
// window hears of it as the station's failures go; a count outside the cart's
// 1..9 is refused without an answer.
TEST_F(RequestTest, PurchaseTable) {
  const std::string lineOf1 = "     1  货{}\r\n";
  struct TCase {
    std::string Name;
    int Num;
    std::vector<std::string> Lines;  // as sent; an empty entry is a line not sent
    std::string Answer;              // exact; empty: no answer at all
    int Stored;                      // rows of T1 it adds
  };
  std::vector<TCase> cases;
  for (int n = 1; n <= 9; ++n) {
    TCase c{fmt::format("{} lines", n), n, {}, fmt::format("已收到您点购的商品： 共{}个\r\n  数量  品名\r\n", n), n};
    for (int i = 0; i < n; ++i) {
      c.Lines.push_back(GoodsLine(i));
      c.Answer += fmt::format(fmt::runtime(lineOf1), i);
    }
    c.Answer += "\r\n请稍等，工作人员稍后就送到您位置上！\r\n";
    cases.push_back(c);
  }
  cases.push_back({"a missing line", 3, {GoodsLine(0), "", GoodsLine(2)},
                   "已收到您点购的商品： 共3个\r\n  数量  品名\r\n     1  货0\r\n        \r\n     1  货2\r\n\r\n"
                   "购买失败，发生如下异常：缺少商品行1\r\n",
                   0});
  cases.push_back({"iNum beyond the lines sent", 2, {GoodsLine(0)},
                   "已收到您点购的商品： 共2个\r\n  数量  品名\r\n     1  货0\r\n        \r\n\r\n"
                   "购买失败，发生如下异常：缺少商品行1\r\n",
                   0});
  cases.push_back({"a short line", 2, {kLine0, "6902,茶,瓶,4,1,4"},
                   "已收到您点购的商品： 共2个\r\n  数量  品名\r\n     2  可乐\r\n     1  茶\r\n\r\n"
                   "购买失败，发生如下异常：商品行1只有6个字段，应有8个\r\n",
                   0});
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(GoodsLine(i));
  cases.push_back({"iNum 10", 10, ten, "", 0});
  cases.push_back({"iNum 0", 0, {GoodsLine(0)}, "", 0});
  cases.push_back({"iNum -1", -1, {GoodsLine(0)}, "", 0});

  size_t rows = 0, queued = 0;
  const std::string refused = fmt::format("客户端请求购买商品，其Socket句柄={}，购买数量不对，对方IP=127.0.0.1", Id);
  const auto refusals = [&] {
    const auto lines = Log->Lines(cv::logRequests);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(refused); });
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIniFile32 ini;
    ini.WriteString("[Inf]", "sCom", "A018");
    ini.WriteInteger("[Inf]", "iNum", c.Num);
    ini.WriteString("[Inf]", "cCheckMny", "9");
    ini.WriteString("[Inf]", "cCheckMnyReal", "0");
    for (size_t i = 0; i < c.Lines.size(); ++i)
      if (!c.Lines[i].empty()) ini.WriteString("Goods", std::to_string(i), c.Lines[i]);
    const auto before = refusals();
    ASSERT_TRUE(Seat->Send(cmdBuyGoods, ini.GetText()));
    if (c.Answer.empty()) {
      EXPECT_TRUE(nettest::WaitUntil([&] { return refusals() == before + 1; }));
      EXPECT_TRUE(NothingElseArrives(*Seat)) << "no answer";
    } else {
      auto m = Seat->Receive();
      ASSERT_TRUE(m);
      EXPECT_EQ(m->Command(), cmdBuyGoods);
      EXPECT_EQ(m->RetCode(), 0);
      EXPECT_EQ(m->Text, c.Answer);
      ++queued;
      ASSERT_TRUE(nettest::WaitUntil([&] { return Requests().size() == queued; }));
      // As sent, with the two keys placed before the Goods section's header; an order that was
      // not stored also says why.
      const std::string sent = ini.GetText();
      const size_t goods = sent.find("[Goods]");
      const std::string failed = "购买失败，发生如下异常：";
      const size_t why = c.Answer.find(failed);
      const std::string notStored =
          why == std::string::npos ? "" : "sErr=" + c.Answer.substr(why + failed.size(), c.Answer.size() - why - failed.size() - 2) + "\r\n";
      EXPECT_EQ(Requests().back(),
                sent.substr(0, goods) + notStored + "Cmd=10202\r\ndtNow=" + kTime + "\r\n" + sent.substr(goods));
    }
    const auto names = Rows("select F2, F8 from T1 order by F0");
    ASSERT_EQ(names.size(), rows + static_cast<size_t>(c.Stored));
    for (int i = 0; i < c.Stored; ++i)
      EXPECT_EQ(names[rows + static_cast<size_t>(i)], (std::vector<std::string>{fmt::format("货{}", i), "A018"}));
    rows = names.size();
  }
  PassCloseDelay();
  EXPECT_TRUE(NothingElseArrives(*Seat)) << "the connection stays";
  const auto posts = Sink.Snapshot();
  EXPECT_EQ(posts.size(), queued);
  for (const TPost& p : posts) EXPECT_EQ(p, (TPost{2024, 1, Id}));
}

// An order the database refuses is answered with the database's message, and its request text
// carries that message to the window, which shows the order as not stored. The key is the
// station's own: one a seat sends neither marks a stored order nor hides why one failed.
TEST_F(RequestTest, TheRequestTextOfAnOrderTheDatabaseRefusedSaysWhy) {
  struct TCase {
    std::string Name;
    bool Refuse;           // T1 refuses every insert
    std::string SeatsOwn;  // a value of the key the seat sends itself
    std::string LastLine;  // of the answer
    std::string NotStored; // the key's value in the request text
    std::string Rows;      // of T1 afterwards
  };
  const std::string failed = "购买失败，发生如下异常：database is locked\r\n";
  const std::string taken = "请稍等，工作人员稍后就送到您位置上！\r\n";
  size_t queued = 0;
  for (const TCase& c : {TCase{"refused", true, "", failed, "database is locked", "0"},
                         TCase{"refused, the seat's own key", true, "已付过", failed, "database is locked", "0"},
                         TCase{"stored, the seat's own key", false, "数据库坏了", taken, "", "1"},
                         TCase{"stored", false, "", taken, "", "2"}}) {
    SCOPED_TRACE(c.Name);
    Exec(c.Refuse ? "CREATE TRIGGER IF NOT EXISTS refuse BEFORE INSERT ON T1 BEGIN SELECT RAISE(ABORT, 'database is locked'); END"
                  : "DROP TRIGGER IF EXISTS refuse");
    TIniFile32 ini;
    ini.SetText(BuyText("A018", 1, "6", "10", {kLine0}));
    if (!c.SeatsOwn.empty()) ini.WriteString("[Inf]", "sErr", c.SeatsOwn);
    ASSERT_TRUE(Seat->Send(cmdBuyGoods, ini.GetText()));
    auto m = Seat->Receive();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->Text.ends_with(c.LastLine)) << m->Text;
    ++queued;
    ASSERT_TRUE(nettest::WaitUntil([&] { return Requests().size() == queued; }));
    TIniFile32 text;
    text.SetText(Requests().back());
    EXPECT_EQ(text.ReadString("[Inf]", "sErr", ""), c.NotStored) << Requests().back();
    EXPECT_EQ(text.ReadInteger("[Inf]", "Cmd", 0), cmdBuyGoods);
    EXPECT_EQ(Rows("select count(*) from T1"), (std::vector<std::vector<std::string>>{{c.Rows}}));
  }
}

// Numbers no cart produces are refused with the failure answer: nothing is
// stored, shown to the window or spoken. Zero and an empty paid amount are
// what a cart sends and are taken.
TEST_F(RequestTest, PurchaseNumbersTable) {
  struct TCase {
    std::string Due, Paid, Line, Reason;  // Reason empty: stored
  };
  const std::string good = "6901,可乐,瓶,3,2,6,饮料,";
  const TCase cases[] = {
      {"-5", "0", good, "金额不对"},
      {"6", "-1", good, "金额不对"},
      {"abc", "0", good, "金额不对"},
      {"6", "12x", good, "金额不对"},
      {"1E15", "0", good, "金额不对"},
      {"6", "-1E300", good, "金额不对"},
      {"-5", "0", "6901,可乐,瓶,-5,1,-5,饮料,", "金额不对"},
      {"6", "0", "6901,可乐,瓶,-5,1,-5,饮料,", "商品行0的单价不对"},
      {"6", "0", "6901,可乐,瓶,三,2,6,饮料,", "商品行0的单价不对"},
      {"6", "0", "6901,可乐,瓶,,2,6,饮料,", "商品行0的单价不对"},
      {"6", "0", "6901,可乐,瓶,3,-2,6,饮料,", "商品行0的数量不对"},
      {"6", "0", "6901,可乐,瓶,3,1.5,6,饮料,", "商品行0的数量不对"},
      {"6", "0", "6901,可乐,瓶,3,二,6,饮料,", "商品行0的数量不对"},
      {"6", "0", "6901,可乐,瓶,3,2,-6,饮料,", "商品行0的金额不对"},
      {"6", "0", "6901,可乐,瓶,3,2,NaN,饮料,", "商品行0的金额不对"},
      {"0", "", "6901,可乐,瓶,0,2,0,饮料,", ""},
      {"6", "6.5", good, ""},
  };
  size_t rows = 0, queued = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Due + " " + c.Paid + " " + c.Line);
    ASSERT_TRUE(Seat->Send(cmdBuyGoods, BuyText("A018", 1, c.Due, c.Paid, {c.Line})));
    auto m = Seat->Receive();
    ASSERT_TRUE(m);
    const cv::TGoodsLine g = cv::TGoodsLine::FromCommaText(c.Line);
    EXPECT_EQ(m->Text, fmt::format("已收到您点购的商品： 共1个\r\n  数量  品名\r\n{:>6}  可乐\r\n\r\n{}\r\n", g.Quantity,
                                   c.Reason.empty() ? "请稍等，工作人员稍后就送到您位置上！"
                                                    : "购买失败，发生如下异常：" + c.Reason));
    if (c.Reason.empty()) {
      ++rows;
      ++queued;
      ASSERT_TRUE(nettest::WaitUntil([&] { return Requests().size() == queued; }));
    } else {
      EXPECT_TRUE(LogHas(fmt::format("客户端请求购买商品，其Socket句柄={}，{}，对方IP=127.0.0.1", Id, c.Reason)));
    }
    EXPECT_EQ(Rows("select * from T1").size(), rows);
  }
  EXPECT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Sink.Snapshot().size(), 2u);
}

TEST_F(RequestTest, PurchaseRefusalsAreLoggedAndKeepTheConnection) {
  TSeatSocket other(Port);
  ASSERT_EQ(Login(other, "B007").size(), 7u);
  const std::string head = fmt::format("客户端请求购买商品，其Socket句柄={}", Id);
  struct TCase {
    std::string Text, Reason;
  };
  for (const TCase& c : {
           TCase{BuyText("A019", 1, "3", "0", {kLine0}), "，机器名称列表中，没找到该机器，对方IP=127.0.0.1"},
           TCase{BuyText("B007", 1, "3", "0", {kLine0}), "，机器名与该连接登录的机器名不符，对方IP=127.0.0.1"},
           TCase{BuyText("A018", 0, "3", "0", {kLine0}), "，购买数量不对，对方IP=127.0.0.1"},
       }) {
    SCOPED_TRACE(c.Text);
    ASSERT_TRUE(Seat->Send(cmdBuyGoods, c.Text));
    EXPECT_TRUE(LogHas(head + c.Reason));
    EXPECT_TRUE(NothingElseArrives(*Seat)) << "no answer";
    PassCloseDelay();
    EXPECT_TRUE(NothingElseArrives(*Seat)) << "the connection stays";
  }
  EXPECT_TRUE(Rows("select * from T1").empty());
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(Sink.Snapshot().empty());
}

TEST_F(RequestTest, RequestsBeforeLoginAreRefusedAndClosedAfterOneSecond) {
  struct TCase {
    uint16_t Command;
    std::string Text, Head;
  };
  for (const TCase& c : {TCase{cmdBuyGoods, BuyText("A018", 1, "3", "0", {kLine0}), "客户端请求购买商品，其Socket句柄="},
                         TCase{cmdCallService, CallText("A018", 0, "x"), "客户端呼叫服务，其Socket句柄="},
                         TCase{cmdRequestSong, SongText("A018", "月亮代表我的心", kSongFile, "流行"),
                               "客户端点播歌曲，其Socket句柄="}}) {
    SCOPED_TRACE(c.Head);
    TSeatSocket stranger(Port);
    ASSERT_TRUE(stranger.Send(c.Command, c.Text));
    ASSERT_TRUE(LogHas(c.Head));
    for (const std::string& line : Log->Lines(cv::logRequests)) {
      if (line.find(c.Head) != std::string::npos) {
        EXPECT_TRUE(line.ends_with("，机器句柄列表中，没找到该机器，对方IP=127.0.0.1")) << line;
      }
    }
    // The fixture's seat is served after the refused request: by then a
    // close at once would have been made.
    ASSERT_TRUE(NothingElseArrives(*Seat));
    EXPECT_TRUE(stranger.Quiet(0)) << "neither answered nor closed at once";
    PassCloseDelay();
    EXPECT_TRUE(stranger.PeerClosed());
  }
  EXPECT_TRUE(Rows("select * from T1").empty());
  EXPECT_TRUE(Rows("select * from T5").empty());
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(NothingElseArrives(*Seat)) << "the logged-in seat hears nothing of it";
}

// A connection that has not logged in is refused once: what it sent behind
// a refused request, or behind its refused login, is never read (nothing of
// it is logged or stored), and it is closed a second later as ever.
TEST_F(RequestTest, NothingBehindARefusalBeforeLoginIsRead) {
  auto wire = [](uint16_t Command, const std::string& Text) {
    std::string packet;
    EXPECT_TRUE(cv::BuildPacket(Command, cv::Utf8ToGbk(Text), packet));
    return packet;
  };
  const std::string buyHead = "客户端请求购买商品，其Socket句柄=";
  struct TCase {
    uint16_t Command;
    std::string Text, Head;
  };
  for (const TCase& c : {TCase{cmdCallService, CallText("A018", 0, "x"), "客户端呼叫服务，其Socket句柄="},
                         TCase{cmdLogin, LoginText(""), "客户端请求登录，其Socket句柄="}}) {
    SCOPED_TRACE(c.Head);
    TSeatSocket stranger(Port);
    ASSERT_TRUE(nettest::SendAll(stranger.Fd, wire(c.Command, c.Text) + wire(cmdBuyGoods, BuyText("A018", 1, "3", "0", {kLine0}))));
    ASSERT_TRUE(LogHas(c.Head));
    // The fixture's seat is served after both: by then the purchase would
    // have been refused too.
    ASSERT_TRUE(NothingElseArrives(*Seat));
    PassCloseDelay();
    EXPECT_TRUE(stranger.PeerClosed());
  }
  EXPECT_FALSE(Log->Contains(cv::logRequests, buyHead));
  EXPECT_TRUE(Rows("select * from T1").empty());
  EXPECT_TRUE(Requests().empty());
}

// ---------------------------------------------------------------- songs

TEST_F(RequestTest, SongAtAnOpenHourIsQueuedAnsweredAndBroadcast) {
  TSeatSocket other(Port);
  ASSERT_EQ(Login(other, "B007").size(), 7u);
  const std::string text = SongText("A018", "月亮代表我的心", kSongFile, "流行");
  ASSERT_TRUE(Seat->Send(cmdRequestSong, text));
  auto answer = Seat->Receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Command(), cmdRequestSong);
  EXPECT_EQ(answer->RetCode(), 0);
  EXPECT_EQ(answer->Text,
            "\r\n  已收到您点播的歌曲：\r\n\r\n    歌曲：月亮代表我的心\r\n\r\n    类别：流行\r\n\r\n"
            "  将按点播先后顺序播放，请注意收听！\r\n");
  // Every seat, the requester included, gets the queue as it stands.
  for (TSeatSocket* s : {Seat.get(), &other}) {
    auto songs = s->Receive();
    ASSERT_TRUE(songs);
    EXPECT_EQ(songs->Command(), cmdSongs);
    EXPECT_EQ(songs->RetCode(), 0);
    EXPECT_EQ(songs->Text, "\r\n[[Inf]]\r\niNum=0\r\n");
  }
  ASSERT_TRUE(PostedOnce(2, Id));
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0], text + "Cmd=10203\r\ndtNow=" + kTime + "\r\n");
  EXPECT_TRUE(LogHas("客户端点播歌曲：数据="));
}

TEST_F(RequestTest, SongOutsideTheLibraryOrUnderAnotherNameIsRefused) {
  TSeatSocket other(Port);
  ASSERT_EQ(Login(other, "B007").size(), 7u);
  const std::string head = fmt::format("客户端点播歌曲，其Socket句柄={}", Id);
  struct TCase {
    std::string Text, Reason;
  };
  for (const TCase& c : {TCase{SongText("A018", "x", "/etc/passwd", "流行"), "，歌曲文件不在歌曲库中，对方IP=127.0.0.1"},
                         TCase{SongText("A018", "x", "", "流行"), "，歌曲文件不在歌曲库中，对方IP=127.0.0.1"},
                         TCase{SongText("B007", "x", kSongFile, "流行"), "，机器名与该连接登录的机器名不符，对方IP=127.0.0.1"}}) {
    SCOPED_TRACE(c.Text);
    ASSERT_TRUE(Seat->Send(cmdRequestSong, c.Text));
    EXPECT_TRUE(LogHas(head + c.Reason));
    EXPECT_TRUE(NothingElseArrives(*Seat)) << "no answer";
    PassCloseDelay();
    EXPECT_TRUE(NothingElseArrives(*Seat)) << "the connection stays";
  }
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(NothingElseArrives(other));
}

// Song hours 8 to 22 open.
class ClosedHourTest : public RequestTest {
 protected:
  void Seed() override {
    RequestTest::Seed();
    Exec("UPDATE T12 SET F2='0' WHERE F0 BETWEEN 11 AND 18 OR F0 = 34");
  }
};

TEST_F(ClosedHourTest, SongAtAClosedHourAnswersTheOpenHours) {
  cv::TLocalTime t = Clock->Now();
  t.Hour = 0;
  Clock->SetNow(t);
  ASSERT_TRUE(Seat->Send(cmdRequestSong, SongText("A018", "月亮代表我的心", kSongFile, "流行")));
  auto answer = Seat->Receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Command(), cmdRequestSong);
  EXPECT_EQ(answer->RetCode(), 1);
  EXPECT_EQ(answer->Text,
            "本网吧在时段未开放点歌，开发时段如下：8点 9点 10点 11点 12点 13点 14点 15点 16点 17点 18点 19点 20点 "
            "21点 22点\r\n");
  EXPECT_TRUE(NothingElseArrives(*Seat)) << "no song list follows";
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(Sink.Snapshot().empty());
  // At 08:00 the same request is taken.
  t.Hour = 8;
  Clock->SetNow(t);
  ASSERT_TRUE(Seat->Send(cmdRequestSong, SongText("A018", "月亮代表我的心", kSongFile, "流行")));
  answer = Seat->Receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->RetCode(), 0);
}

// ---------------------------------------------------------------- service calls

// Voice on, each prompt twice, only the seat's number spoken.
class VoiceTest : public RequestTest {
 protected:
  void Seed() override {
    RequestTest::Seed();
    Exec("UPDATE T12 SET F2='1' WHERE F0 IN (36, 37)");
    // A call problem of a type the seats' menu does not name.
    Exec("INSERT INTO T7(F1, F2) VALUES(7, '键盘 坏了')");
  }
  std::string Sound(const std::string& Name) { return (ProgramDir() / "其它播音" / Name).string(); }
};

TEST_F(VoiceTest, ServiceCallOfType7StoresItAndSpeaksOnlyTheSeatName) {
  ASSERT_TRUE(Seat->Send(cmdCallService, CallText("A018", 7, "键盘 坏了")));
  auto m = Seat->Receive();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Command(), cmdCallService);
  EXPECT_EQ(m->RetCode(), 0);
  EXPECT_EQ(m->Text, "已收到，马上就有工作人员过来为您服务！");
  EXPECT_EQ(Rows("select F1, F2, F3, F4, F5 from T5"),
            (std::vector<std::vector<std::string>>{{kTime, "A018", "7", "键盘 坏了", "0"}}));
  ASSERT_TRUE(PostedOnce(3, Id));
  EXPECT_EQ(Requests()[0], CallText("A018", 7, "键盘 坏了") + "Cmd=10204\r\ndtNow=" + kTime + "\r\n");
  ASSERT_TRUE(nettest::WaitUntil([&] { return Announcer.Get().size() == 2; }));
  const std::vector<std::string> chain = {"", Sound("0.wav"), Sound("1.wav"), Sound("8.wav"), ""};
  EXPECT_EQ(Announcer.Get(), (std::vector<std::vector<std::string>>{chain, chain}));
}

TEST_F(VoiceTest, CallTypesAndPurchasesSpeakTheirPrompts) {
  ASSERT_TRUE(Seat->Send(cmdCallService, CallText("A018", 0, "网络故障")));
  ASSERT_TRUE(Seat->Receive());
  ASSERT_TRUE(Seat->Send(cmdBuyGoods, BuyText("A018", 1, "6", "0", {kLine0})));
  ASSERT_TRUE(Seat->Receive());
  ASSERT_TRUE(nettest::WaitUntil([&] { return Announcer.Get().size() == 4; }));
  const std::vector<std::string> digits = {Sound("0.wav"), Sound("1.wav"), Sound("8.wav")};
  std::vector<std::string> call = {Sound("请网管到.wav")};
  call.insert(call.end(), digits.begin(), digits.end());
  call.push_back(Sound("号机.wav"));
  std::vector<std::string> buy = {Sound("请服务员到.wav")};
  buy.insert(buy.end(), digits.begin(), digits.end());
  buy.push_back(Sound("号机.wav"));
  EXPECT_EQ(Announcer.Get(), (std::vector<std::vector<std::string>>{call, call, buy, buy}));
}

// Only a stored order is spoken: one that was not stored (a missing line) failed for the
// customer, and one refused for its numbers was never taken.
TEST_F(VoiceTest, OnlyAStoredOrderIsSpoken) {
  const std::vector<std::string> buy = {Sound("请服务员到.wav"), Sound("0.wav"), Sound("1.wav"), Sound("8.wav"),
                                        Sound("号机.wav")};
  ASSERT_TRUE(Seat->Send(cmdBuyGoods, BuyText("A018", 2, "6", "0", {kLine0})));
  auto m = Seat->Receive();
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->Text.ends_with("购买失败，发生如下异常：缺少商品行1\r\n"));
  ASSERT_TRUE(Seat->Send(cmdBuyGoods, BuyText("A018", 1, "-6", "0", {kLine0})));
  ASSERT_TRUE(Seat->Receive());
  // A stored order behind them, then a heartbeat: once it is answered, the data thread is done
  // with all three.
  ASSERT_TRUE(Seat->Send(cmdBuyGoods, BuyText("A018", 1, "6", "0", {kLine0})));
  ASSERT_TRUE(Seat->Receive());
  ASSERT_TRUE(Seat->Send(cmdHeartbeat, ""));
  ASSERT_TRUE(Seat->Receive());
  EXPECT_EQ(Announcer.Get(), (std::vector<std::vector<std::string>>{buy, buy}));
  EXPECT_EQ(Requests().size(), 2u) << "the window hears of the failed order, not of the refused one";
}

// The sound output queues a seat's prompt once while it waits: a seat that repeats its order
// cannot queue the announcer without end. What is not queued is counted, one line per interval for
// all seats together; a prompt of another kind is queued all the same.
TEST_F(VoiceTest, RepeatedOrdersOfASeatQueueOnePromptAndTheRestAreCounted) {
  Announcer.Bounded = true;
  constexpr int kOrders = 20;
  for (int i = 0; i < kOrders; ++i) {
    ASSERT_TRUE(Seat->Send(cmdBuyGoods, BuyText("A018", 1, "6", "0", {kLine0})));
    ASSERT_TRUE(Seat->Receive());
  }
  // Heartbeats answered behind the last order: the data thread has handled it whole.
  ASSERT_TRUE(NothingElseArrives(*Seat));
  EXPECT_EQ(Requests().size(), size_t{kOrders}) << "every order reaches the window";
  EXPECT_EQ(Announcer.WaitingChains(), 2) << "one prompt, said twice";
  ASSERT_TRUE(LogHas("语音提示未排队"));
  EXPECT_EQ(Log->Count(1, {"语音提示未排队"}), 1u) << "the first refusal, then a count";
  EXPECT_TRUE(Log->Contains(1, "：机器A018"));
  Clock->Advance(10000);
  ASSERT_TRUE(LogHas(fmt::format("10秒内又有{}次", kOrders - 2)));
  ASSERT_TRUE(Seat->Send(cmdCallService, CallText("A018", 0, "网络故障")));
  ASSERT_TRUE(Seat->Receive());
  ASSERT_TRUE(nettest::WaitUntil([&] { return Announcer.WaitingChains() == 4; }));
}

TEST_F(RequestTest, ServiceCallUnderAnotherNameIsRefusedAndLogged) {
  TSeatSocket other(Port);
  ASSERT_EQ(Login(other, "B007").size(), 7u);
  ASSERT_TRUE(Seat->Send(cmdCallService, CallText("B007", 1, "加水")));
  EXPECT_TRUE(LogHas(fmt::format("客户端呼叫服务，其Socket句柄={}，机器名与该连接登录的机器名不符，对方IP=127.0.0.1", Id)));
  ASSERT_TRUE(Seat->Send(cmdCallService, CallText("Z9", 1, "加水")));
  EXPECT_TRUE(LogHas(fmt::format("客户端呼叫服务，其Socket句柄={}，机器名称列表中，没找到该机器，对方IP=127.0.0.1", Id)));
  EXPECT_TRUE(NothingElseArrives(*Seat)) << "no answer";
  PassCloseDelay();
  EXPECT_TRUE(NothingElseArrives(*Seat)) << "the connection stays";
  EXPECT_TRUE(Rows("select * from T5").empty());
  // Its own name still works on the same connection.
  ASSERT_TRUE(Seat->Send(cmdCallService, CallText("A018", 1, "加水")));
  auto m = Seat->Receive();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Text, "已收到，马上就有工作人员过来为您服务！");
}

TEST(SpokenSeatName, KeepsTheDigitsAfterTheLeadingLetters) {
  EXPECT_EQ(TNBStnCommSvrDispose::SpokenSeatName("A018", false), "018");
  EXPECT_EQ(TNBStnCommSvrDispose::SpokenSeatName("A018K12", false), "018");
  EXPECT_EQ(TNBStnCommSvrDispose::SpokenSeatName("PCX", false), "");
  EXPECT_EQ(TNBStnCommSvrDispose::SpokenSeatName("A018", true), "A018");
}

}  // namespace
}  // namespace svctest
