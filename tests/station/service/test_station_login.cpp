// Logins, heartbeats, disconnects and the sending of lists, over loopback
// against the real server.
#include <algorithm>

#include "tests/station/service/station_fixture.h"

namespace svctest {
namespace {

class LoginTest : public TStationTest {};

TEST_F(LoginTest, LoginGivesTheSevenMessagesInOrderWithExactTexts) {
  TSeatSocket seat(Port);
  ASSERT_TRUE(seat.Ok());
  std::vector<TMessage> m = Login(seat, "A018");
  ASSERT_EQ(m.size(), 7u);
  const uint16_t order[7] = {cmdLogin, cmdNotices, cmdMusics, cmdGoods, cmdServices, cmdCltOpts, cmdSongs};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(m[i].Command(), order[i]) << i;
    EXPECT_EQ(m[i].RetCode(), 0) << i;
    EXPECT_TRUE(m[i].PartsConsistent) << i;
  }
  EXPECT_EQ(m[0].Text, "\r\n[[Inf]]\r\nsCom=A018\r\nsIP=127.0.0.1\r\nAdUrl=\r\n");
  EXPECT_EQ(m[1].Text, "\r\n[[Inf]]\r\niNum=2\r\n\r\n[Notices]\r\n0=第二条 通知\r\n1=第一条\r\n");
  EXPECT_EQ(m[2].Text,
            "\r\n[[Inf]]\r\niNum=2\r\n\r\n[Musics]\r\n0=月亮代表我的心,流行,/music/流行/月亮代表我的心.mp3\r\n"
            "1=Yesterday,Oldies,/music/Oldies/Yesterday.mp3\r\n");
  EXPECT_EQ(m[3].Text, "\r\n[[Inf]]\r\niNum=2\r\n\r\n[Goods]\r\n0=,泡面,桶,4.5,食品,买一送一\r\n1=6901,可乐,瓶,3,饮料,\r\n");
  EXPECT_EQ(m[4].Text, "\r\n[[Inf]]\r\niNum=2\r\n\r\n[Services]\r\n0=0,网络故障\r\n1=1,加水\r\n");
  std::string opts;
  StnDataModule->GetCltOptsText(opts);
  EXPECT_EQ(m[5].Text, opts);
  EXPECT_NE(opts.find("iNum=41"), std::string::npos);
  EXPECT_EQ(m[6].Text, "\r\n[[Inf]]\r\niNum=0\r\n");

  EXPECT_TRUE(LogHas("有机器连上服务端，其Socket句柄="));
  EXPECT_TRUE(LogHas("客户端请求登录：数据=\\r\\n[[Inf]]\\r\\nsCom=A018\\r\\n，Socket句柄="));
  // Lists are compressed once at start (log 3 holds their lines then), not per login.
  const size_t packed = Log->Lines(cv::logCompressedSends).size();
  TSeatSocket other(Port);
  ASSERT_EQ(Login(other, "B007").size(), 7u);
  // Only the login answer is compressed for the second seat: the song queue
  // has not changed since the first seat got it packed.
  EXPECT_EQ(Log->Lines(cv::logCompressedSends).size(), packed + 1);
}

TEST_F(LoginTest, EveryMessageGetsItsOwnMsgIdThoughItsDataIsShared) {
  TSeatSocket a(Port), b(Port);
  std::vector<TMessage> ma = Login(a, "A1"), mb = Login(b, "B2");
  ASSERT_EQ(ma.size(), 7u);
  ASSERT_EQ(mb.size(), 7u);
  std::set<std::string> ids;
  for (auto* v : {&ma, &mb})
    for (const TMessage& m : *v) {
      ASSERT_EQ(m.MsgIds.size(), 1u);
      EXPECT_EQ(m.MsgIds.begin()->size(), 36u);
      ids.insert(*m.MsgIds.begin());
    }
  EXPECT_EQ(ids.size(), 14u);
  EXPECT_EQ(ma[3].Text, mb[3].Text);
}

TEST_F(LoginTest, LoginRefusalsAreLoggedAndClosedAfterOneSecond) {
  const std::string head = "客户端请求登录，其Socket句柄=";
  struct TCase {
    std::string Text;
    std::string Reason;
  };
  // A login without a name, and one whose name another seat holds.
  TSeatSocket holder(Port);
  ASSERT_EQ(Login(holder, "A018").size(), 7u);
  for (const TCase& c : {TCase{"", "，但该机器名为空或已存在，对方IP=127.0.0.1"},
                         TCase{LoginText("  A018 "), "，但该机器名为空或已存在，对方IP=127.0.0.1"}}) {
    // Both refusals log the same reason: the second is waited for by its count, so the clock
    // moves on only after the station refused it.
    auto reasons = [&] {
      const std::vector<std::string> lines = Log->Lines(cv::logRequests);
      return std::count_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(c.Reason) != std::string::npos; });
    };
    const auto before = reasons();
    TSeatSocket seat(Port);
    if (c.Text.empty()) {
      TPacketHeader h;
      InitPacketHeader(h);
      h.Command = cmdLogin;
      ASSERT_TRUE(nettest::SendAll(seat.Fd, cv::PacketBytes(h, "")));
    } else {
      ASSERT_TRUE(seat.Send(cmdLogin, c.Text));
    }
    ASSERT_TRUE(nettest::WaitUntil([&] { return reasons() > before; })) << c.Reason;
    // The holder is served after it: by then an answer or a close at once
    // would have been made.
    ASSERT_TRUE(NothingElseArrives(holder));
    EXPECT_TRUE(seat.Quiet(0)) << "refused, but neither answered nor closed at once";
    PassCloseDelay();
    EXPECT_TRUE(seat.PeerClosed());
  }
  // A second login on a logged-in connection is refused before its text is logged.
  TSeatSocket seat(Port);
  ASSERT_EQ(Login(seat, "C3").size(), 7u);
  const size_t logged = Log->Lines(cv::logRequests).size();
  ASSERT_TRUE(seat.Send(cmdLogin, LoginText("C4")));
  EXPECT_TRUE(LogHas("，但该句柄已存在，对方IP=127.0.0.1"));
  for (const std::string& line : Log->Lines(cv::logRequests)) EXPECT_EQ(line.find("sCom=C4"), std::string::npos);
  EXPECT_EQ(Log->Lines(cv::logRequests).size(), logged + 1);
  ASSERT_TRUE(NothingElseArrives(holder));
  EXPECT_TRUE(seat.Quiet(0));
  PassCloseDelay();
  EXPECT_TRUE(seat.PeerClosed());
  EXPECT_TRUE(NothingElseArrives(holder)) << "other seats stay";
}

TEST_F(LoginTest, TheSeatNameIsStoredTrimmed) {
  TSeatSocket seat(Port);
  ASSERT_EQ(Login(seat, "  A018 ").size(), 7u);
  std::lock_guard lk(*ComputersByName);
  ASSERT_EQ(ComputersByName->List.Count(), 1);
  auto* c = static_cast<TComputer*>(ComputersByName->List.GetItem(0));
  EXPECT_EQ(c->Name, "A018");
  EXPECT_EQ(c->IP, "127.0.0.1");
  EXPECT_EQ(c->LoginTime, "09:30");
}

TEST_F(LoginTest, HeartbeatAnswersTheSongQueue) {
  TSeatSocket seat(Port);
  ASSERT_EQ(Login(seat, "A018").size(), 7u);
  {
    std::lock_guard lk(*SongQueue);
    SongQueue->Add(std::make_unique<TMusic>(TMusic{"Hey Jude", "Oldies", "", "2008-05-01 09:30:15:042", 0, "A018"}));
    SongQueue->Add(std::make_unique<TMusic>(TMusic{"月亮,代表", "流行", "", "", 0, "B007"}));
  }
  ASSERT_TRUE(seat.Send(cmdHeartbeat, ""));
  auto m = seat.Receive();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Command(), cmdSongs);
  EXPECT_EQ(m->RetCode(), 0);
  EXPECT_EQ(m->Text, "\r\n[[Inf]]\r\niNum=2\r\n\r\n[Songs]\r\n0=\"Hey Jude\",A018,Oldies\r\n1=\"月亮,代表\",B007,流行\r\n");
}

TEST_F(LoginTest, HeartbeatBeforeLoginClosesWithoutAnswerOrLogLine) {
  TSeatSocket marker(Port);
  ASSERT_EQ(Login(marker, "M1").size(), 7u);
  TSeatSocket seat(Port);
  // Both connections announced (its line is the data thread's).
  ASSERT_TRUE(nettest::WaitUntil([&] {
    const auto all = Log->Lines(cv::logRequests);
    return std::count_if(all.begin(), all.end(), [](const std::string& l) {
             return l.find("有机器连上服务端") != std::string::npos;
           }) == 2;
  }));
  const size_t lines = Log->Lines(cv::logRequests).size();
  ASSERT_TRUE(seat.Send(cmdHeartbeat, ""));
  // Handled: its close is asked for. Then a seat served after it.
  ASSERT_TRUE(nettest::WaitUntil([&] {
    cv::TLockGuard lk(*StnServer->WaitCloseList);
    return StnServer->WaitCloseList->List.Count() == 1;
  }));
  ASSERT_TRUE(NothingElseArrives(marker));
  EXPECT_TRUE(seat.Quiet(0)) << "neither answered nor closed at once";
  PassCloseDelay();
  EXPECT_TRUE(seat.PeerClosed());
  EXPECT_EQ(Log->Lines(cv::logRequests).size(), lines);
}

TEST_F(LoginTest, DisconnectFreesTheSeatNameForANewLogin) {
  TSeatSocket first(Port);
  ASSERT_EQ(Login(first, "A018").size(), 7u);
  first.Close();
  ASSERT_TRUE(nettest::WaitUntil([] { return ComputersByName->Find("A018") == nullptr; }));
  {
    std::lock_guard lk(*ComputersById);
    EXPECT_EQ(ComputersById->List.Count(), 0);
  }
  TSeatSocket second(Port);
  std::vector<TMessage> m = Login(second, "A018");
  ASSERT_EQ(m.size(), 7u);
  EXPECT_EQ(m[0].Text, "\r\n[[Inf]]\r\nsCom=A018\r\nsIP=127.0.0.1\r\nAdUrl=\r\n");
}

// A goods catalogue too long for one packet.
class LargeListTest : public TStationTest {
 protected:
  void Seed() override {
    std::string sql = "INSERT INTO T3(F1, F2, F3, F4, F5, F6, F7) VALUES";
    for (int i = 0; i < 1500; ++i)
      sql += (i ? "," : "") + fmt::format("('69{:06d}', '商品名称很长的一种饮料第{}号', '瓶', '3.5', '饮料', '', 0)", i, i);
    Exec(sql);
  }
};

TEST_F(LargeListTest, AListOverOnePartArrivesInPartsUnderOneMsgId) {
  std::string goods;
  StnDataModule->GetGoodsText(goods);
  ASSERT_GT(cv::Utf8ToGbk(goods).size(), PART_TEXT);
  TSeatSocket seat(Port);
  std::vector<TMessage> m = Login(seat, "A018");
  ASSERT_EQ(m.size(), 7u);
  EXPECT_EQ(m[3].Command(), cmdGoods);
  EXPECT_GE(m[3].Parts, 2);
  EXPECT_EQ(m[3].Parts, static_cast<int>(cv::PartCountFor(cv::Utf8ToGbk(goods).size())));
  EXPECT_EQ(m[3].MsgIds.size(), 1u);
  EXPECT_TRUE(m[3].PartsConsistent);
  EXPECT_EQ(m[3].Text, goods);
  EXPECT_EQ(m[4].Command(), cmdServices);

  // The answer and the six lists, parts and all, leave in one send operation.
  auto* c = static_cast<TComputer*>(ComputersByName->Find("A018"));
  ASSERT_NE(c, nullptr);
  const TClientRef conn = StnServer->FindClient(c->ClientId);
  ASSERT_NE(conn, nullptr);
  EXPECT_EQ(conn->GetSendOps(), 1u);
}

}  // namespace
}  // namespace svctest
