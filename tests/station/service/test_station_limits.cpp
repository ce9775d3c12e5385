// The station against seats that do not follow the seats' own rules, over
// loopback against the real server: song limits, the library's own names, the
// call interval and problems, seat names, connection slots, the login
// deadline, and a seat that stops reading.
#include <sys/socket.h>

#include <fmt/format.h>

#include <memory>
#include <random>

#include "protocol/answers.h"
#include "protocol/ini_text.h"
#include "tests/station/service/station_fixture.h"

namespace svctest {
namespace {

constexpr int kLibrary = 4;
std::string SongName(int I) { return fmt::format("歌{}", I); }
std::string SongFile(int I) { return fmt::format("/m/s{}.mp3", I); }

class LimitTest : public TStationTest {
 protected:
  void Seed() override {
    TStationTest::Seed();
    for (int i = 0; i < kLibrary; ++i)
      Exec(fmt::format("INSERT INTO T4(F1, F2, F3) VALUES('{}', '流行', '{}')", SongName(i), SongFile(i)));
    Exec(Settings());
  }
  virtual std::string Settings() { return ""; }

  void SetUp() override {
    TStationTest::SetUp();
    // The fake clock runs minutes ahead in some tests; the seat stays connected.
    StnServer->SetTimeOut(24 * 3600);
    Seat = std::make_unique<TSeatSocket>(Port);
    ASSERT_EQ(Login(*Seat, "A018").size(), 7u);
  }
  void TearDown() override {
    Seat.reset();
    TStationTest::TearDown();
  }

  std::unique_ptr<TSeatSocket> Seat;
};

// ---------------------------------------------------------------- songs

struct TStep {
  int Song;
  uint32_t AdvanceMs;   // before the request
  std::string Refusal;  // the answer; empty: accepted
};
struct TSongCase {
  const char* Name;
  const char* Settings;
  int Queued;  // songs of another seat already in the queue
  std::vector<TStep> Steps;
};

class SongRulesTest : public LimitTest, public ::testing::WithParamInterface<TSongCase> {
 protected:
  std::string Settings() override { return GetParam().Settings; }
};

TEST_P(SongRulesTest, EachRequestIsAnsweredAsTheSeatsOwnRulesSay) {
  const TSongCase& c = GetParam();
  {
    std::lock_guard lk(*SongQueue);
    for (int i = 0; i < c.Queued; ++i) SongQueue->Add(std::make_unique<TMusic>(TMusic{"旧歌", "流行", "", "", 0, "Z9"}));
  }
  size_t accepted = 0, refused = 0;
  for (size_t k = 0; k < c.Steps.size(); ++k) {
    const TStep& s = c.Steps[k];
    SCOPED_TRACE(k);
    Clock->Advance(s.AdvanceMs);
    ASSERT_TRUE(Seat->Send(cmdRequestSong, SongText("A018", SongName(s.Song), SongFile(s.Song), "流行")));
    auto answer = Seat->Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Command(), cmdRequestSong);
    if (s.Refusal.empty()) {
      EXPECT_EQ(answer->RetCode(), 0);
      EXPECT_EQ(answer->Text, cv::BuildSongAnswer(SongName(s.Song), "流行"));
      auto songs = Seat->Receive();  // the broadcast
      ASSERT_TRUE(songs);
      EXPECT_EQ(songs->Command(), cmdSongs);
      ++accepted;
    } else {
      EXPECT_EQ(answer->RetCode(), 1);
      EXPECT_EQ(answer->Text, s.Refusal);
      EXPECT_TRUE(NothingElseArrives(*Seat)) << "no broadcast for a refused song";
      ++refused;
    }
    EXPECT_EQ(Requests().size(), accepted) << "a refused song is not queued";
  }
  size_t lines = 0;
  for (const std::string& l : Log->Lines(cv::logRequests))
    lines += l.find("客户端点播歌曲，其Socket句柄=") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, refused) << "each refusal leaves a line";
}

const std::string kTwoAtOnce = "系统规定：一次只能点播2首歌曲，请稍后再点播！\r\n";
const std::string kThreeAtOnce = "系统规定：一次只能点播3首歌曲，请稍后再点播！\r\n";
const std::string kNotWithin15 = "系统规定：在15分钟内不能重复点播同一首歌曲，请稍后再点播！\r\n";
const std::string kTooMany = "当前点播歌曲太多了，避免点播的歌曲久等不播，请稍后再点播！\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, SongRulesTest,
    ::testing::Values(
        TSongCase{"ThirdOfASeatWithTwoAllowed", "UPDATE T12 SET F2='2' WHERE F0=35", 0,
                  {{0, 0, ""}, {1, 0, ""}, {2, 0, kTwoAtOnce}}},
        TSongCase{"UnreadableLimitIsThree", "UPDATE T12 SET F2='x' WHERE F0=35", 0,
                  {{0, 0, ""}, {1, 0, ""}, {2, 0, ""}, {3, 0, kThreeAtOnce}}},
        TSongCase{"NoLimitWithZero", "UPDATE T12 SET F2='0' WHERE F0 IN (35, 41)", 0,
                  {{0, 0, ""}, {1, 0, ""}, {2, 0, ""}, {3, 0, ""}, {0, 0, ""}}},
        TSongCase{"SameSongWithinFifteenMinutes", "UPDATE T12 SET F2='0' WHERE F0=35", 0,
                  {{0, 0, ""}, {0, 14 * 60000, kNotWithin15}, {1, 0, ""}, {0, 60000, ""}}},
        TSongCase{"EmptyMinutesAreFifteen", "UPDATE T12 SET F2=CASE F0 WHEN 35 THEN '0' ELSE '' END WHERE F0 IN (35, 41)",
                  0, {{0, 0, ""}, {0, 14 * 60000, kNotWithin15}}},
        TSongCase{"SixtiethWaitingSong", "UPDATE T12 SET F2='0' WHERE F0 IN (35, 41)", 57,
                  {{0, 0, ""}, {1, 0, ""}, {2, 0, kTooMany}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LimitTest, ASongIsQueuedAnsweredAndListedUnderTheLibrarysNameWhateverTheSeatWrote) {
  const std::string longName(60000, 'x');
  ASSERT_TRUE(Seat->Send(cmdRequestSong, SongText("A018", longName, kSongFile, "假类别")));
  auto answer = Seat->Receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->RetCode(), 0);
  EXPECT_EQ(answer->Text, cv::BuildSongAnswer("月亮代表我的心", "流行"));
  ASSERT_TRUE(Seat->Receive());  // the broadcast
  ASSERT_EQ(Requests().size(), 1u);
  TIniFile32 text;
  text.SetText(Requests()[0]);
  EXPECT_EQ(text.ReadString("[Inf]", "sName", ""), "月亮代表我的心");
  EXPECT_EQ(text.ReadString("[Inf]", "sType", ""), "流行");
  EXPECT_EQ(Requests()[0].find(longName.substr(0, 100)), std::string::npos);
  // The window queues it from the text; every seat then sees the library's name.
  {
    std::lock_guard lk(*SongQueue);
    SongQueue->Add(std::make_unique<TMusic>(TMusic{text.ReadString("[Inf]", "sName", ""),
                                                   text.ReadString("[Inf]", "sType", ""), "",
                                                   text.ReadString("[Inf]", "dtNow", ""), 0,
                                                   text.ReadString("[Inf]", "sCom", "")}));
  }
  ASSERT_TRUE(Seat->Send(cmdHeartbeat, ""));
  auto songs = Seat->Receive();
  ASSERT_TRUE(songs);
  EXPECT_EQ(songs->Text, "\r\n[[Inf]]\r\niNum=1\r\n\r\n[Songs]\r\n0=月亮代表我的心,A018,流行\r\n");
  // The log quotes the request cut, with its length.
  bool seen = false;
  for (const std::string& l : Log->Lines(cv::logRequests)) {
    if (l.find("客户端点播歌曲：数据=") == std::string::npos) continue;
    seen = true;
    EXPECT_LT(l.size(), 2000u);
    EXPECT_NE(l.find(" bytes)"), std::string::npos) << l.substr(0, 200);
  }
  EXPECT_TRUE(seen);
}

// ---------------------------------------------------------------- calls

TEST_F(LimitTest, OneProblemIsCalledAtMostOncePerIntervalAndOnlyFromTheList) {
  auto call = [&](int Type, const std::string& Memo) {
    EXPECT_TRUE(Seat->Send(cmdCallService, CallText("A018", Type, Memo)));
    return Seat->Receive(2000);
  };
  const std::string stored = "已收到，马上就有工作人员过来为您服务！";
  auto m = call(0, "网络故障");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Text, stored);
  Clock->Advance(10000);
  m = call(0, "网络故障");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Text, "呼叫服务不能频繁点击，谢谢支持！");
  EXPECT_EQ(m->RetCode(), 1);
  EXPECT_TRUE(LogHas("，同一问题呼叫过于频繁，对方IP=127.0.0.1"));
  m = call(1, "加水");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Text, stored) << "another problem at once";
  // The setting's 30 s less 2 s of slack after the first.
  Clock->Advance(18000);
  m = call(0, "网络故障");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Text, stored);
  // A text or type the station never sent is no call at all.
  for (const auto& [type, memo] : std::vector<std::pair<int, std::string>>{{0, "网络故障 再来"}, {1, "网络故障"}, {0, ""}}) {
    ASSERT_TRUE(Seat->Send(cmdCallService, CallText("A018", type, memo)));
    EXPECT_TRUE(NothingElseArrives(*Seat)) << memo << ": no answer";
  }
  EXPECT_TRUE(LogHas("，呼叫的问题不在工作站发出的列表中，对方IP=127.0.0.1"));
  EXPECT_EQ(Rows("select F2, F3, F4 from T5 order by F0"),
            (std::vector<std::vector<std::string>>{{"A018", "0", "网络故障"}, {"A018", "1", "加水"}, {"A018", "0", "网络故障"}}));
  EXPECT_EQ(Requests().size(), 3u);
}

// ---------------------------------------------------------------- names

TEST_F(LimitTest, ANameThatIsNotOneShortPlainLineIsRefused) {
  struct TCase {
    const char* Name;
    std::string Wire;  // the login text in the wire's code page
  };
  const auto login = [](const std::string& NameBytes) { return "\r\n[[Inf]]\r\nsCom=" + NameBytes + "\r\n"; };
  for (const TCase& c : {TCase{"CR", login("AB\rCD")}, TCase{"LF", login("AB\nCD")},
                         TCase{"NUL", login(std::string("B\0C", 3))}, TCase{"64 bytes", login(std::string(64, 'n'))},
                         TCase{"10 KB", login(std::string(10240, 'n'))}, TCase{"tab", login("B\tC")},
                         TCase{"equals", login("B=C")}, TCase{"bracket", login("[B]")},
                         TCase{"no character", login("B\xFF")}}) {
    SCOPED_TRACE(c.Name);
    const size_t before = Log->Lines(cv::logRequests).size();
    TSeatSocket seat(Port);
    std::string packet;
    ASSERT_TRUE(cv::BuildPacket(cmdLogin, c.Wire, packet));
    ASSERT_TRUE(nettest::SendAll(seat.Fd, packet));
    ASSERT_TRUE(nettest::WaitUntil([&] {
      const auto lines = Log->Lines(cv::logRequests);
      return lines.size() > before && lines.back().ends_with("，但该机器名不合规定，对方IP=127.0.0.1");
    }));
    // The logged-in seat is served after it: by then an answer or a close at
    // once would have been made.
    ASSERT_TRUE(NothingElseArrives(*Seat));
    EXPECT_TRUE(seat.Quiet(0)) << "no answer";
    PassCloseDelay();
    EXPECT_TRUE(seat.PeerClosed());
  }
  {
    std::lock_guard lk(*ComputersById);
    EXPECT_EQ(ComputersById->List.Count(), 1) << "only A018";
  }
  // "B\0C" never took the name "B", nor "B\xFF" the name "B?".
  for (const std::string& name : std::vector<std::string>{"B", "B?", std::string(63, 'n')}) {
    TSeatSocket seat(Port);
    EXPECT_EQ(Login(seat, name).size(), 7u) << name;
  }
}

// ---------------------------------------------------------------- connections

TEST_F(LimitTest, NineConnectionsFromOneAddressLeaveTheNinthClosedAndOthersServed) {
  const std::string host = nettest::LoopbackAddress(7);
  std::vector<std::unique_ptr<TSeatSocket>> idle;
  for (int i = 0; i < MAX_CONNECTIONS_PER_ADDRESS; ++i) {
    idle.push_back(std::make_unique<TSeatSocket>(Port, host));
    ASSERT_TRUE(idle.back()->Ok());
    ASSERT_TRUE(nettest::SendAll(idle.back()->Fd, "x"));  // one byte, never a packet
  }
  ASSERT_TRUE(nettest::WaitUntil([&] { return StnServer->ConnectionsFrom(host) == MAX_CONNECTIONS_PER_ADDRESS; }));
  TSeatSocket ninth(Port, host);
  EXPECT_TRUE(ninth.PeerClosed());
  EXPECT_TRUE(LogHas(host + "请求连接，但该地址的连接数已达上限8个", cv::logEngine));
  // A seat of its own address logs in meanwhile.
  TSeatSocket seat(Port, nettest::LoopbackAddress(8));
  EXPECT_EQ(Login(seat, "B007").size(), 7u);
  // The ninth was refused before that login was taken: the others are open.
  for (auto& s : idle) EXPECT_TRUE(s->Quiet(0));
}

TEST_F(LimitTest, AConnectionWithoutALoginIsClosedAfterTenSeconds) {
  TSeatSocket silent(Port);
  ASSERT_TRUE(nettest::WaitUntil([&] { return StnServer->AwaitingLogins() == 1; }));
  Clock->Advance(LOGIN_DEADLINE_SECONDS * 1000 - 1);
  ASSERT_TRUE(NothingElseArrives(*Seat));  // the sweep has run since
  EXPECT_FALSE(Log->Contains(cv::logEngine, "未发来登录请求"));
  EXPECT_TRUE(silent.Quiet(0));
  Clock->Advance(1);
  EXPECT_TRUE(silent.PeerClosed());
  EXPECT_TRUE(LogHas("连接后10秒内未发来登录请求，关闭连接", cv::logEngine));
  EXPECT_TRUE(NothingElseArrives(*Seat)) << "the logged-in seat stays";
}

// A logged-in seat that sends heartbeats but never reads: its queue reaches
// the bound, it is closed, and what was queued for it is freed.
TEST_F(LimitTest, ASeatThatNeverReadsIsClosedAtFourMebibytesWithItsMemoryBack) {
  TSeatSocket hog(Port, nettest::LoopbackAddress(9));
  int small = 4096;
  setsockopt(hog.Fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_EQ(Login(hog, "H1").size(), 7u);
  auto* c = static_cast<TComputer*>(ComputersByName->Find("H1"));
  ASSERT_NE(c, nullptr);
  const int id = c->ClientId;
  {
    const TClientRef conn = StnServer->FindClient(id);
    ASSERT_NE(conn, nullptr);
    setsockopt(conn->Socket.load(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  }
  // A long song queue that compresses badly: each heartbeat answer is large.
  std::mt19937 rng(3);
  {
    std::lock_guard lk(*SongQueue);
    for (int i = 0; i < MAX_WAITING_SONGS; ++i) {
      std::string name(400, ' ');
      for (char& ch : name) ch = static_cast<char>('a' + rng() % 26);
      SongQueue->Add(std::make_unique<TMusic>(TMusic{name, "流行", "", "", 0, "Z9"}));
    }
  }
  const std::string heartbeat = [] {
    std::string p;
    cv::BuildPacket(cmdHeartbeat, "", p);
    return p;
  }();
  int sent = 0;
  while (sent < 5000 && ComputersByName->Find("H1") != nullptr) {
    if (!nettest::SendAll(hog.Fd, heartbeat)) break;
    ++sent;
  }
  ASSERT_TRUE(nettest::WaitUntil([&] { return ComputersByName->Find("H1") == nullptr; }, 20000)) << sent;
  EXPECT_TRUE(LogHas("不接收数据，发送队列已有", cv::logEngine));
  EXPECT_TRUE(LogHas(fmt::format("上限{}字节，关闭连接，其Socket句柄={}", StnServer->GetMaxSendQueue(), id), cv::logEngine));
  EXPECT_TRUE(nettest::WaitUntil([&] { return StnServer->GetQueuedBytes() == 0; }));
  EXPECT_TRUE(hog.PeerClosed());
  // The reading seat was served all along.
  ASSERT_TRUE(Seat->Send(cmdHeartbeat, ""));
  EXPECT_TRUE(Seat->Receive());
}

// ---------------------------------------------------------------- a large library

// A song library whose packed login lists alone outweigh the send bound
// (names that hardly compress): a seat still taking in its login is not
// closed when every seat gets the song list because another seat asked for a
// song, and it reads everything once it reads.
class LargeLibraryTest : public TStationTest {
 protected:
  static constexpr int kSongs = 45000;
  void Seed() override {
    TStationTest::Seed();
    std::mt19937 rng(11);
    const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string sql = "BEGIN;";
    std::string name(180, ' ');
    for (int i = 0; i < kSongs; ++i) {
      for (char& ch : name) ch = kChars[rng() % (sizeof kChars - 1)];
      sql += fmt::format("INSERT INTO T4(F1, F2, F3) VALUES('{}', '流行', '/m/{}.mp3');", name, i);
    }
    Exec(sql + "COMMIT;");
  }
};

TEST_F(LargeLibraryTest, ASeatStillTakingItsLoginKeepsItsConnectionWhenEverySeatGetsTheSongList) {
  TSeatSocket reader(Port);
  ASSERT_EQ(Login(reader, "A018").size(), 7u);
  TSeatSocket slow(Port);
  // The station's side of the slow seat's connection keeps little in the kernel, so what its
  // login sends waits in the station's own queue, as it does on a slow LAN.
  ASSERT_TRUE(nettest::WaitUntil([&] { return StnServer->GetConnectedCount() == 2; }));
  const int readerId = ClientIdOf("A018");
  ASSERT_NE(readerId, 0);
  bool narrowed = false;
  for (int id = 1000; id < readerId + 1000 && !narrowed; ++id) {
    if (id == readerId) continue;
    const TClientRef conn = StnServer->FindClient(id);
    if (conn == nullptr) continue;
    const int small = 64 * 1024;
    narrowed = setsockopt(conn->Socket.load(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small) == 0;
  }
  ASSERT_TRUE(narrowed);
  ASSERT_TRUE(slow.Send(cmdLogin, LoginText("A019")));
  // Its login lists wait in the station's queue, beyond the plain bound.
  ASSERT_TRUE(nettest::WaitUntil([&] { return StnServer->GetQueuedBytes() > MAX_SEND_QUEUE; }))
      << StnServer->GetQueuedBytes();
  ASSERT_TRUE(reader.Send(cmdRequestSong, SongText("A018", "月亮代表我的心", kSongFile, "流行")));
  ASSERT_TRUE(reader.Receive()) << "the song is answered";
  std::vector<uint16_t> commands;
  for (int i = 0; i < 8; ++i) {
    auto m = slow.Receive();
    if (!m) break;
    commands.push_back(m->Command());
  }
  ASSERT_EQ(commands.size(), 8u) << "the slow seat was closed";
  EXPECT_EQ(commands[0], cmdLogin);
  EXPECT_EQ(commands.back(), cmdSongs);
}

}  // namespace
}  // namespace svctest
