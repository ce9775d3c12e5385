// The station against the faults of a real café: switched off in the middle
// of a purchase storm, restarted under its connected seats, and one host of
// the LAN flooding it with bad packets. Each test runs the built cvstationd as
// a child process on a free loopback port in a temporary program folder and
// drives it with simulated seats. Every wait is bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "protocol/ini_text.h"
#include "bench/load/seatload_seats.h"
#include "tests/net/net_test_util.h"
#include "protocol/gbk_codec.h"
#include "protocol/commands.h"
#include "protocol/packet.h"

namespace fs = std::filesystem;
using namespace cvload;

namespace {

const std::string kStation = std::string(CV_PROGRAM_DIR) + "/cvstationd";

class StationFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/cv-load-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Home = tmpl;
    // A start that ends at once lost the port to another process: again on another.
    Port = static_cast<uint16_t>(nettest::StartOnFreePort([&](int P) {
      Station = std::make_unique<TStationProcess>(kStation, Home, static_cast<uint16_t>(P));
      return Station->Start(true, 20000);
    }));
    ASSERT_NE(Port, 0) << "cvstationd did not start: " << kStation << "\n" << StationLog();
  }
  // What the station printed (for failure messages).
  std::string StationLog() const {
    std::ifstream f(Home + "/cvstationd.out");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
  }
  void TearDown() override {
    Station.reset();
    std::error_code ec;
    fs::remove_all(Home, ec);
  }

  // Connects and logs in every seat of Farm; true when all hold their lists.
  // The bound is generous: on a loaded machine 200 logins have taken over
  // seven seconds where they take one on a quiet one. A failure says which
  // step fell short.
  static bool LogInAll(TSeatFarm& Farm, int Ms = kLoginBoundMs) {
    const int connected = Farm.ConnectAll();
    if (connected != Farm.Size()) {
      std::fprintf(stderr, "%d of %d seats connected\n", connected, Farm.Size());
      return false;
    }
    for (int i = 0; i < Farm.Size(); ++i) Farm.SendLogin(Farm.Seat(i));
    if (TSeatFarm::WaitFor([&] { return Farm.LoggedIn() == Farm.Size(); }, Ms)) return true;
    std::fprintf(stderr, "%d of %d seats logged in within %d ms\n", Farm.LoggedIn(), Farm.Size(), Ms);
    return false;
  }
  static constexpr int kLoginBoundMs = 60000;

  std::string Home;
  uint16_t Port = 0;
  std::unique_ptr<TStationProcess> Station;
};

// Rows of T1 per goods name.
std::map<std::string, int> PurchaseRows(const std::string& Db) {
  std::map<std::string, int> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(Db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << Db;
    return rows;
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT F2, count(*) FROM T1 GROUP BY F2", -1, &st, nullptr), SQLITE_OK);
  while (st != nullptr && sqlite3_step(st) == SQLITE_ROW)
    rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int(st, 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

TEST_F(StationFaults, KilledDuringPurchaseStormKeepsEveryConfirmedOrderOnce) {
  constexpr int kSeats = 40, kLines = 3, kInFlight = 3;
  TSeatFarm farm("127.0.0.1", Port, kSeats, "K");
  farm.SetKeepBuyResults(true);
  ASSERT_TRUE(LogInAll(farm));

  // Every seat keeps a few orders in flight; the station dies under them, once
  // it has confirmed some (a loaded machine may take far longer than the
  // 0.7 s a quiet one needs for that).
  uint64_t tag = 0;
  const int64_t start = NowUs(), killAt = start + 700000, giveUpAt = start + 60000000;
  int64_t stopAt = giveUpAt;
  bool killed = false;
  int sentBeforeKill = 0;
  while (NowUs() < stopAt) {
    int open = 0;
    size_t answered = 0;
    for (int i = 0; i < kSeats; ++i) {
      TSeat& s = farm.Seat(i);
      size_t waiting;
      {
        std::lock_guard lk(s.Lock);
        answered += s.BuyResults.size();
        if (!s.Connected) continue;
        waiting = s.BuyTags.size();
      }
      ++open;
      if (waiting < kInFlight && farm.SendBuy(s, ++tag, kLines) && !killed) ++sentBeforeKill;
    }
    // Right behind a round of sends, so orders are surely in flight even
    // when this thread was held up before it.
    if (!killed && NowUs() >= killAt && (answered > 0 || NowUs() >= giveUpAt - 3000000)) {
      ASSERT_TRUE(Station->Stop(true, 5000));
      killed = true;
      stopAt = std::min(giveUpAt, NowUs() + 2300000);
    }
    if (killed && open == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(killed);
  ASSERT_TRUE(TSeatFarm::WaitFor([&] { return farm.ConnectedCount() == 0; }, 10000));

  std::set<uint64_t> confirmed;
  for (int i = 0; i < kSeats; ++i) {
    TSeat& s = farm.Seat(i);
    std::lock_guard lk(s.Lock);
    for (const TBuyResult& r : s.BuyResults) {
      EXPECT_TRUE(r.Stored) << "order " << r.Tag << " was answered as not stored";
      if (r.Stored) confirmed.insert(r.Tag);
    }
  }
  // Otherwise the kill came too early or too late to test anything.
  ASSERT_GT(confirmed.size(), 0u);
  ASSERT_GT(static_cast<size_t>(sentBeforeKill), confirmed.size()) << "no order was in flight at the kill";

  // The database opens again after the crash and holds each order whole or not at all.
  ASSERT_TRUE(Station->Start(false, 20000)) << StationLog();
  const auto rows = PurchaseRows(Home + "/cvDB.db");
  std::map<uint64_t, int> linesOfOrder;
  for (const auto& [name, count] : rows) {
    EXPECT_EQ(count, 1) << name << " stored " << count << " times";
    uint64_t t = 0;
    int line = -1;
    ASSERT_EQ(std::sscanf(name.c_str(), "T%lu-%d", &t, &line), 2) << name;
    ++linesOfOrder[t];
  }
  for (const auto& [t, lines] : linesOfOrder) EXPECT_EQ(lines, kLines) << "order " << t << " is half-stored";
  for (uint64_t t : confirmed) EXPECT_EQ(linesOfOrder.count(t), 1u) << "confirmed order " << t << " is lost";
  std::printf("orders sent before the kill %d, confirmed %zu, found stored %zu\n", sentBeforeKill, confirmed.size(),
              linesOfOrder.size());

  // And the restarted station takes orders again.
  TSeatFarm after("127.0.0.1", Port, 1, "K");
  after.SetKeepBuyResults(true);
  ASSERT_TRUE(LogInAll(after));
  ASSERT_TRUE(after.SendBuy(after.Seat(0), 999999999, 1));
  ASSERT_TRUE(TSeatFarm::WaitFor(
      [&] {
        std::lock_guard lk(after.Seat(0).Lock);
        return !after.Seat(0).BuyResults.empty();
      },
      10000));
  std::lock_guard lk(after.Seat(0).Lock);
  EXPECT_TRUE(after.Seat(0).BuyResults[0].Stored);
}

class StationRestart : public StationFaults, public ::testing::WithParamInterface<bool> {};

TEST_P(StationRestart, EverySeatReconnectsAndLogsInAgain) {
  const bool hard = GetParam();
  constexpr int kSeats = 200;
  TSeatFarm farm("127.0.0.1", Port, kSeats, "R");
  ASSERT_TRUE(LogInAll(farm));
  farm.StartReconnect(300, 300);

  ASSERT_TRUE(Station->Stop(hard, 10000));
  ASSERT_TRUE(TSeatFarm::WaitFor([&] { return farm.ConnectedCount() == 0; }, 10000));
  ASSERT_TRUE(Station->Start(false, 20000)) << StationLog();

  const bool all = TSeatFarm::WaitFor(
      [&] {
        for (int i = 0; i < kSeats; ++i) {
          TSeat& s = farm.Seat(i);
          std::lock_guard lk(s.Lock);
          if (!s.Connected || s.Logins < 2 || (s.Lists & gotAll) != gotAll) return false;
        }
        return true;
      },
      kLoginBoundMs);
  farm.StopReconnect();
  EXPECT_TRUE(all) << farm.LoggedIn() << " of " << kSeats << " seats logged in again";
  EXPECT_EQ(farm.DecompressErrors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Stop, StationRestart, ::testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "Killed" : "Terminated"; });

// A plain socket from a given loopback address.
int ConnectFrom(const char* From, uint16_t Port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in src{};
  src.sin_family = AF_INET;
  inet_pton(AF_INET, From, &src.sin_addr);
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(Port);
  inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
  timeval t{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
  if (bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads until the peer closes: true. Data arriving or Ms passing: false.
bool ClosedWithoutAnswer(int Fd, int Ms) {
  const int64_t end = NowUs() + Ms * 1000LL;
  while (NowUs() < end) {
    pollfd p{Fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char c[512];
    const ssize_t r = recv(Fd, c, sizeof c, 0);
    if (r == 0 || (r < 0 && errno == ECONNRESET)) return true;
    if (r > 0) return false;
  }
  return false;
}

TEST_F(StationFaults, FloodingHostIsBannedWhileOtherSeatsAreServed) {
  const int probe = ConnectFrom("127.0.0.2", Port);
  if (probe < 0) GTEST_SKIP() << "127.0.0.2 is not usable on this machine";
  close(probe);

  constexpr int kSeats = 20;
  TSeatFarm farm("127.0.0.1", Port, kSeats, "F");
  farm.SetTimeHeartbeats(true);
  ASSERT_TRUE(LogInAll(farm));

  // The flooder: connection after connection of bytes that are no packet.
  std::atomic<int> floods{0};
  std::atomic<bool> stop{false};
  std::thread flooder([&] {
    const std::string junk(400, '\x5a');
    const int64_t end = NowUs() + 2000000;
    for (int i = 0; i < 500 && NowUs() < end && !stop.load(); ++i) {
      const int fd = ConnectFrom("127.0.0.2", Port);
      if (fd < 0) continue;
      send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
      ClosedWithoutAnswer(fd, 500);
      close(fd);
      ++floods;
    }
  });

  // Meanwhile every seat keeps asking and must keep getting answers.
  int sent = 0;
  const int64_t end = NowUs() + 2000000;
  while (NowUs() < end) {
    for (int i = 0; i < kSeats; ++i) sent += farm.SendHeartbeat(farm.Seat(i)) ? 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stop = true;
  flooder.join();
  ASSERT_GT(floods.load(), 0);
  const auto answered = [&] {
    uint64_t n = 0;
    for (int i = 0; i < kSeats; ++i) {
      std::lock_guard lk(farm.Seat(i).Lock);
      n += farm.Seat(i).Answers[kHeartbeat];
    }
    return n;
  };
  EXPECT_TRUE(TSeatFarm::WaitFor([&] { return answered() == static_cast<uint64_t>(sent); }, 10000))
      << answered() << " of " << sent << " heartbeats answered during the flood";
  EXPECT_EQ(farm.LoggedIn(), kSeats);

  // The flooder's address is banned: even a proper login from it is dropped.
  const int fd = ConnectFrom("127.0.0.2", Port);
  ASSERT_GE(fd, 0);
  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, "FLOODER");
  std::string packet;
  ASSERT_TRUE(cv::BuildPacket(cmdLogin, cv::Utf8ToGbk(ini.GetText()), packet));
  ASSERT_EQ(send(fd, packet.data(), packet.size(), MSG_NOSIGNAL), static_cast<ssize_t>(packet.size()));
  EXPECT_TRUE(ClosedWithoutAnswer(fd, 5000));
  close(fd);

  // While a new seat from another address logs in as usual.
  TSeatFarm late("127.0.0.1", Port, 1, "L");
  EXPECT_TRUE(LogInAll(late));
}

}  // namespace
