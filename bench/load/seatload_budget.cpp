// The log budget scenarios of seatload. See seatload_budget.h.

#include "bench/load/seatload_budget.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/file_log.h"
#include "base/lock_guard.h"
#include "bench/load/seatload_flood.h"
#include "bench/load/seatload_seats.h"
#include "protocol/commands.h"
#include "protocol/packet.h"
#include "station/service/seat_server.h"
#include "station/service/station_globals.h"
#include "station/service/station_service.h"

namespace cvload {

namespace {

namespace fs = std::filesystem;

// The first host address of the looping connections, far from the honest one's.
constexpr int kLoopAddress = 300000;
// Notice packets one send carries.
constexpr int kNoticeBatch = 200;
// The longest wait for one answer of the honest seat.
constexpr int kAnswerWaitMs = 30000;
// The day's /24: SeatAddress of these 254 numbers is 127.x.y.1 to 127.x.y.254.
constexpr int kDayAddress = 254 * 1200;
constexpr int kDayAddresses = 254;
// Refused service calls of each looping connection of the day.
constexpr int kDayCalls = 3;
// Simulated time between two rounds of the day: each address comes back
// well within the log's 10 s interval, as a loop that never stops does.
constexpr uint32_t kDayStepMs = 8000;
// Simulated time between two honest purchases of the day.
constexpr uint32_t kDayPurchaseMs = 15 * 60 * 1000;
// Connections of a day's round that work at once.
constexpr int kDayThreads = 8;

// What the station has written so far: its log files of each channel, and
// its terminal copy.
struct TWritten {
  uint64_t EngineBytes = 0, RequestsBytes = 0, TerminalBytes = 0;
  uint64_t EngineLines = 0, RequestsLines = 0;
};

uint64_t CountLines(const fs::path& File) {
  std::ifstream f(File, std::ios::binary);
  uint64_t lines = 0;
  char buf[65536];
  while (f.read(buf, sizeof buf) || f.gcount() > 0) lines += static_cast<uint64_t>(std::count(buf, buf + f.gcount(), '\n'));
  return lines;
}

TWritten Written(const std::string& Home, bool Lines) {
  TWritten w;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(Home) / "log", ec)) {
    const std::string name = e.path().filename().string();
    const bool engine = name.rfind("engine-", 0) == 0, requests = name.rfind("requests-", 0) == 0;
    if (!engine && !requests) continue;
    const uint64_t bytes = e.file_size(ec);
    (engine ? w.EngineBytes : w.RequestsBytes) += ec ? 0 : bytes;
    if (Lines) (engine ? w.EngineLines : w.RequestsLines) += CountLines(e.path());
  }
  const uint64_t out = fs::file_size(fs::path(Home) / "cvstationd.out", ec);
  w.TerminalBytes = ec ? 0 : out;
  return w;
}

double Mb(uint64_t Bytes) { return static_cast<double>(Bytes) / 1048576.0; }

// The largest of Home's log files whose names start with Prefix ("engine-").
uint64_t LargestFile(const std::string& Home, const std::string& Prefix) {
  uint64_t largest = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(Home) / "log", ec))
    if (e.path().filename().string().rfind(Prefix, 0) == 0) largest = std::max<uint64_t>(largest, e.file_size(ec));
  return largest;
}

// Of the purchases Tags, how many have their line in Home's request log.
size_t LoggedPurchases(const std::string& Home, const std::vector<uint64_t>& Tags) {
  std::vector<bool> found(Tags.size());
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(Home) / "log", ec)) {
    if (e.path().filename().string().rfind("requests-", 0) != 0) continue;
    std::ifstream f(e.path(), std::ios::binary);
    for (std::string line; std::getline(f, line);) {
      if (line.find("客户端请求购买商品：数据=") == std::string::npos) continue;
      for (size_t i = 0; i < Tags.size(); ++i)
        if (line.find(fmt::format("T{}-0", Tags[i])) != std::string::npos) found[i] = true;
    }
  }
  return static_cast<size_t>(std::count(found.begin(), found.end(), true));
}

// The honest seat, logged in; nullptr (noted) when it could not log in.
std::unique_ptr<TSeatFarm> HonestSeat(const TBudgetOptions& O, const TFloodReport& R) {
  auto farm = std::make_unique<TSeatFarm>(O.Host, O.Port, 1, "A", 2, 0);
  farm->SetKeepBuyResults(true);
  TSeat& seat = farm->Seat(0);
  if (!farm->Connect(seat) || !farm->SendLogin(seat) ||
      !TSeatFarm::WaitFor([&] { std::lock_guard lk(seat.Lock); return (seat.Lists & gotAll) == gotAll; }, 20000)) {
    R.Note("error", "the honest seat did not log in");
    return nullptr;
  }
  return farm;
}

// One heartbeat of the honest seat answered within the wait: it is still
// logged in (the station answers no other seat's heartbeat).
bool StillLoggedIn(TSeatFarm& Farm) {
  TSeat& s = Farm.Seat(0);
  uint64_t before;
  {
    std::lock_guard lk(s.Lock);
    before = s.Answers[kHeartbeat];
  }
  if (!Farm.SendHeartbeat(s)) return false;
  return TSeatFarm::WaitFor([&] { std::lock_guard lk(s.Lock); return s.Answers[kHeartbeat] > before; },
                            kAnswerWaitMs);
}

// The honest purchase of Tag: whether the station said it was stored.
bool Buy(TSeatFarm& Farm, uint64_t Tag) {
  TSeat& s = Farm.Seat(0);
  if (!Farm.SendBuy(s, Tag, 2)) return false;
  if (!TSeatFarm::WaitFor([&] { std::lock_guard lk(s.Lock); return !s.BuyResults.empty(); }, kAnswerWaitMs))
    return false;
  std::lock_guard lk(s.Lock);
  return s.BuyResults.back().Stored;
}

// The purchase traced after the station stopped.
void ReportPurchase(const TBudgetOptions& O, uint64_t Tag, bool Acknowledged, const TFloodReport& R) {
  R.Row("purchase_acknowledged", Acknowledged ? 1 : 0, "", 0);
  R.Row("purchase_rows_stored", StoredRows((fs::path(O.Home) / "cvDB.db").string(), Tag), "", 0);
  R.Row("request_log_has_purchase", LoggedPurchase(O.Home, Tag) ? 1 : 0, "", 0);
}

// Closes S with a reset, as a peer that pulls its cable or is killed does.
void Reset(int S) {
  linger l{1, 0};
  setsockopt(S, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::close(S);
}

// What a run of looping connections did.
struct TLoopCounts {
  std::atomic<uint64_t> Connections{0}, Logins{0}, Calls{0}, Failed{0};
};

// One looping connection from Address: with Name, it logs in under that
// name, waits for its answer's first bytes and sends Calls refused service
// calls before it resets; without, it resets at once.
void LoopOnce(const std::string& Host, uint16_t Port, int Address, const std::string& Name, int Calls,
              TLoopCounts& Counts) {
  const int s = ConnectFrom(SeatAddress(Address), Host, Port);
  if (s < 0) {
    ++Counts.Failed;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  ++Counts.Connections;
  if (!Name.empty()) {
    pollfd p{s, POLLIN, 0};
    char buf[256];
    if (SendWhole(s, RequestPacket(cmdLogin, "\r\n[[Inf]]\r\nsCom=" + Name + "\r\n")) && ::poll(&p, 1, 5000) > 0 &&
        ::recv(s, buf, sizeof buf, 0) > 0) {
      ++Counts.Logins;
      const std::string call =
          RequestPacket(cmdCallService, "\r\n[[Inf]]\r\nsCom=" + Name + "\r\niType=0\r\nsMemo=这不是列表里的问题\r\n");
      std::string calls;
      for (int i = 0; i < Calls; ++i) calls += call;
      if (SendWhole(s, calls)) Counts.Calls += static_cast<uint64_t>(Calls);
    }
  }
  Reset(s);
}

// The looping connections of one thread until EndUs, each from the next of
// the thread's share of the addresses (see LoopOnce).
void Loop(const TBudgetOptions& O, int Thread, bool Login, int64_t EndUs, TLoopCounts& Counts) {
  const int mine = std::max(1, O.Addresses / std::max(1, O.Threads));
  for (uint64_t n = 0; NowUs() < EndUs; ++n) {
    const int address = kLoopAddress + (Thread + static_cast<int>(n % static_cast<uint64_t>(mine)) * O.Threads) %
                                           std::max(1, O.Addresses);
    LoopOnce(O.Host, O.Port, address, Login ? fmt::format("L{}-{:06}", Thread, n % 1000000) : "", O.Calls, Counts);
  }
}

// One loop of the reconnect scenario, with the honest seat heartbeating beside
// it and the station's memory sampled; its rows carry Prefix.
void RunLoop(const TBudgetOptions& O, TSeatFarm& Honest, bool Login, const std::string& Prefix,
             const TFloodReport& R, double& RssMax) {
  const TWritten before = Written(O.Home, false);
  const int64_t t0 = NowUs();
  const int64_t end = t0 + O.Seconds * 1000000LL;
  TLoopCounts counts;
  std::vector<std::thread> threads;
  for (int t = 0; t < O.Threads; ++t) threads.emplace_back([&, t] { Loop(O, t, Login, end, counts); });
  std::atomic<bool> stop{false};
  THonest h;
  std::thread honest([&] { h = RunHonest(Honest, end, INT64_MAX, 0, stop); });
  // A loop of two minutes or more also gives its last minute's growth: what
  // a minute costs once the first lines are out.
  const bool lastMinute = O.Seconds >= 120;
  TWritten minuteAgo;
  bool marked = false;
  while (NowUs() < end) {
    RssMax = std::max(RssMax, RssMb(O.Pid));
    if (lastMinute && !marked && NowUs() >= end - 60000000LL) {
      minuteAgo = Written(O.Home, false);
      marked = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (auto& t : threads) t.join();
  honest.join();
  const double secs = static_cast<double>(NowUs() - t0) / 1e6;
  // What the station still had queued for its log reaches the files.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const TWritten after = Written(O.Home, false);
  if (marked) {
    R.Row(Prefix + "_last_minute_engine_log_growth_mb", Mb(after.EngineBytes - minuteAgo.EngineBytes), "MiB", 2);
    R.Row(Prefix + "_last_minute_requests_log_growth_mb", Mb(after.RequestsBytes - minuteAgo.RequestsBytes), "MiB", 2);
    R.Row(Prefix + "_last_minute_terminal_growth_mb", Mb(after.TerminalBytes - minuteAgo.TerminalBytes), "MiB", 2);
  }
  R.Row(Prefix + "_seconds", secs, "s", 1);
  R.Row(Prefix + "_connections", static_cast<double>(counts.Connections.load()), "", 0);
  R.Row(Prefix + "_connections_per_s", static_cast<double>(counts.Connections.load()) / secs, "/s", 0);
  R.Row(Prefix + "_connects_failed", static_cast<double>(counts.Failed.load()), "", 0);
  if (Login) {
    R.Row(Prefix + "_logins", static_cast<double>(counts.Logins.load()), "", 0);
    R.Row(Prefix + "_refused_calls_sent", static_cast<double>(counts.Calls.load()), "", 0);
  }
  R.Row(Prefix + "_engine_log_growth_mb", Mb(after.EngineBytes - before.EngineBytes), "MiB", 2);
  R.Row(Prefix + "_requests_log_growth_mb", Mb(after.RequestsBytes - before.RequestsBytes), "MiB", 2);
  R.Row(Prefix + "_terminal_growth_mb", Mb(after.TerminalBytes - before.TerminalBytes), "MiB", 2);
  HeartbeatRows(R, Prefix + "_honest", h);
}

}  // namespace

bool RunNotices(const TBudgetOptions& O, const std::function<void()>& StopStation, const TFloodReport& R) {
  const uint64_t tag = static_cast<uint64_t>(std::time(nullptr)) * 10 + 1;
  std::unique_ptr<TSeatFarm> honest = HonestSeat(O, R);
  if (!honest) return false;
  TSeat& seat = honest->Seat(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const TWritten before = Written(O.Home, true);

  std::string batch;
  for (int i = 0; i < kNoticeBatch; ++i) {
    TPacketHeader h;
    InitPacketHeader(h);
    h.Command = i % 2 == 0 ? cmdDisconnected : cmdConnected;
    batch += cv::PacketBytes(h, "");
  }
  int sent = 0;
  const int64_t t0 = NowUs();
  while (sent < O.Notices && honest->SendRaw(seat, batch)) sent += kNoticeBatch;
  const bool loggedIn = StillLoggedIn(*honest);
  const double ms = static_cast<double>(NowUs() - t0) / 1000;
  const bool stored = loggedIn && Buy(*honest, tag);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  honest->CloseAll();
  StopStation();
  const TWritten after = Written(O.Home, true);

  R.Row("notices_sent", sent, "", 0);
  R.Row("notices_handled_ms", ms, "ms", 1);
  R.Row("seat_still_logged_in", loggedIn ? 1 : 0, "", 0);
  ReportPurchase(O, tag, stored, R);
  R.Row("engine_log_lines_growth", static_cast<double>(after.EngineLines - before.EngineLines), "", 0);
  R.Row("requests_log_lines_growth", static_cast<double>(after.RequestsLines - before.RequestsLines), "", 0);
  R.Row("log_bytes_growth", static_cast<double>(after.EngineBytes + after.RequestsBytes - before.EngineBytes -
                                                before.RequestsBytes), "B", 0);
  R.Row("terminal_bytes_growth", static_cast<double>(after.TerminalBytes - before.TerminalBytes), "B", 0);
  return true;
}

bool RunReconnect(const TBudgetOptions& O, const std::function<void()>& StopStation, const TFloodReport& R) {
  const uint64_t tag = static_cast<uint64_t>(std::time(nullptr)) * 10 + 2;
  std::unique_ptr<TSeatFarm> honest = HonestSeat(O, R);
  if (!honest) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const TWritten start = Written(O.Home, false);
  const double rss0 = RssMb(O.Pid);
  double rssMax = rss0;
  RunLoop(O, *honest, true, "login_loop", R, rssMax);
  RunLoop(O, *honest, false, "bare_loop", R, rssMax);
  const double rssEnd = RssMb(O.Pid);
  const bool stored = Buy(*honest, tag);
  honest->CloseAll();
  StopStation();
  const TWritten end = Written(O.Home, false);

  if (rss0 >= 0) {
    R.Row("station_rss_before_mb", rss0, "MiB", 1);
    R.Row("station_rss_max_mb", rssMax, "MiB", 1);
    R.Row("station_rss_end_mb", rssEnd, "MiB", 1);
  }
  ReportPurchase(O, tag, stored, R);
  R.Row("engine_log_day_mb", Mb(end.EngineBytes), "MiB", 2);
  R.Row("requests_log_day_mb", Mb(end.RequestsBytes), "MiB", 2);
  R.Row("quarter_of_daily_cap_mb", Mb(static_cast<uint64_t>(O.DailyCapBytes / 4)), "MiB", 2);
  R.Row("terminal_growth_mb", Mb(end.TerminalBytes - start.TerminalBytes), "MiB", 2);
  return true;
}

bool RunManyAddresses(const TBudgetOptions& O, const std::function<void()>& StopStation, const TFloodReport& R) {
  const uint64_t tag = static_cast<uint64_t>(std::time(nullptr)) * 10 + 3;
  std::unique_ptr<TSeatFarm> honest = HonestSeat(O, R);
  if (!honest) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  TBudgetOptions many = O;
  many.Addresses = O.ManyAddresses;
  double rssMax = RssMb(O.Pid);
  RunLoop(many, *honest, false, "loop", R, rssMax);
  const bool stored = Buy(*honest, tag);
  honest->CloseAll();
  StopStation();
  ReportPurchase(O, tag, stored, R);
  R.Row("addresses", O.ManyAddresses, "", 0);
  if (rssMax >= 0) R.Row("station_rss_max_mb", rssMax, "MiB", 1);
  return true;
}

namespace {

// Starts the station service in this process on Home's database, listening
// on a free port (a server starts once: a lost race for the port takes a new
// service). Its port, or 0 (noted) when it could not start.
uint16_t StartStationHere(const std::string& Home, const TFloodReport& R) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    CreateDataModule();
    std::string cause;
    if (!OpenStationDatabase((fs::path(Home) / "cvDB.db").string(), cause)) {
      R.Note("error", "the database does not open: " + cause);
      StopStationServer();
      return 0;
    }
    TStationStartOptions options;
    options.ProgramDir = Home;
    options.CreateAudio = false;
    StartStationServer(options);
    const uint16_t port = FreePort();
    if (StnServer->Start(nullptr, 1, port)) return port;
    StopStationServer();
  }
  R.Note("error", "the station does not listen");
  return 0;
}

}  // namespace

bool RunDay(const TBudgetOptions& O, const TFloodReport& R) {
  const cv::TLocalTime start{2026, 12, 15, 0, 0, 0, 0, cv::DayOfWeekOf(2026, 12, 15)};
  cv::TFakeClock clock(1000, start);
  cv::TClockOverride clockGuard(clock);
  const uint64_t end = static_cast<uint64_t>(O.DayHours) * 3600000;
  uint64_t simulated = 0;
  {
    cv::TFileLogOptions logOptions;
    logOptions.DailyCapBytes = O.DailyCapBytes;
    const std::unique_ptr<cv::TProgramLog> log = cv::InstallProgramLog(O.Home, logOptions);
    const uint16_t port = StartStationHere(O.Home, R);
    if (port == 0) return false;
    TBudgetOptions at = O;
    at.Port = port;
    std::unique_ptr<TSeatFarm> honest = HonestSeat(at, R);
    if (!honest) {
      StopStationServer();
      return false;
    }
    const int64_t t0 = NowUs();
    TLoopCounts counts;
    std::vector<uint64_t> tags;
    uint64_t acknowledged = 0, rounds = 0, stalls = 0, lostHeartbeats = 0;
    uint64_t nextPurchase = 0;
    for (; simulated < end; ++rounds) {
      std::vector<std::thread> threads;
      for (int t = 0; t < kDayThreads; ++t)
        threads.emplace_back([&, t] {
          for (int a = t; a < kDayAddresses; a += kDayThreads)
            LoopOnce(O.Host, port, kDayAddress + a, fmt::format("D{:03}-{}", a, rounds), kDayCalls, counts);
        });
      for (auto& t : threads) t.join();
      // The round is over once the station has handled every packet of it:
      // each looping seat's disconnect, the last packet of its connection.
      const bool settled = TSeatFarm::WaitFor(
          [] {
            cv::TLockGuard lk(*ComputersById);
            return ComputersById->List.Count() == 1 && StnServer->GetConnectedCount() == 1;
          },
          10000);
      stalls += settled ? 0 : 1;
      lostHeartbeats += StillLoggedIn(*honest) ? 0 : 1;
      if (simulated >= nextPurchase) {
        const uint64_t tag = static_cast<uint64_t>(std::time(nullptr)) * 100000 + tags.size();
        tags.push_back(tag);
        acknowledged += Buy(*honest, tag) ? 1 : 0;
        nextPurchase += kDayPurchaseMs;
      }
      clock.Advance(kDayStepMs);
      simulated += kDayStepMs;
    }
    const double secs = static_cast<double>(NowUs() - t0) / 1e6;
    honest->CloseAll();
    StopStationServer();
    log->Writer().Flush();
    R.Row("simulated_hours", static_cast<double>(simulated) / 3600000.0, "h", 1);
    R.Row("real_seconds", secs, "s", 0);
    R.Row("rounds", static_cast<double>(rounds), "", 0);
    R.Row("rounds_not_settled", static_cast<double>(stalls), "", 0);
    R.Row("connections", static_cast<double>(counts.Connections.load()), "", 0);
    R.Row("connects_failed", static_cast<double>(counts.Failed.load()), "", 0);
    R.Row("logins", static_cast<double>(counts.Logins.load()), "", 0);
    R.Row("refused_calls_sent", static_cast<double>(counts.Calls.load()), "", 0);
    R.Row("honest_heartbeats_unanswered", static_cast<double>(lostHeartbeats), "", 0);
    R.Row("honest_purchases", static_cast<double>(tags.size()), "", 0);
    R.Row("honest_purchases_acknowledged", static_cast<double>(acknowledged), "", 0);
    R.Row("honest_purchases_logged", static_cast<double>(LoggedPurchases(O.Home, tags)), "", 0);
  }
  R.Row("engine_log_day_mb", Mb(LargestFile(O.Home, "engine-")), "MiB", 2);
  R.Row("requests_log_day_mb", Mb(LargestFile(O.Home, "requests-")), "MiB", 2);
  R.Row("quarter_of_daily_cap_mb", Mb(static_cast<uint64_t>(O.DailyCapBytes / 4)), "MiB", 2);
  return true;
}

}  // namespace cvload
