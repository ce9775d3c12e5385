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

#include "bench/load/seatload_flood.h"
#include "bench/load/seatload_seats.h"
#include "protocol/commands.h"
#include "protocol/packet.h"

namespace cvload {

namespace {

namespace fs = std::filesystem;

// The first host address of the looping connections, far from the honest one's.
constexpr int kLoopAddress = 300000;
// Notice packets one send carries.
constexpr int kNoticeBatch = 200;
// The longest wait for one answer of the honest seat.
constexpr int kAnswerWaitMs = 30000;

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

// The looping connections of one thread until EndUs: with Login, each logs
// in under a new name, waits for its answer's first bytes and sends Calls
// refused service calls before it resets; without, it resets at once.
struct TLoopCounts {
  std::atomic<uint64_t> Connections{0}, Logins{0}, Calls{0}, Failed{0};
};

void Loop(const TBudgetOptions& O, int Thread, bool Login, int64_t EndUs, TLoopCounts& Counts) {
  const int mine = std::max(1, O.Addresses / std::max(1, O.Threads));
  for (uint64_t n = 0; NowUs() < EndUs; ++n) {
    const int address = kLoopAddress + (Thread + static_cast<int>(n % static_cast<uint64_t>(mine)) * O.Threads) %
                                           std::max(1, O.Addresses);
    const int s = ConnectFrom(SeatAddress(address), O.Host, O.Port);
    if (s < 0) {
      ++Counts.Failed;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    ++Counts.Connections;
    if (Login) {
      const std::string name = fmt::format("L{}-{:06}", Thread, n % 1000000);
      pollfd p{s, POLLIN, 0};
      char buf[256];
      if (SendWhole(s, RequestPacket(cmdLogin, "\r\n[[Inf]]\r\nsCom=" + name + "\r\n")) && ::poll(&p, 1, 5000) > 0 &&
          ::recv(s, buf, sizeof buf, 0) > 0) {
        ++Counts.Logins;
        const std::string call =
            RequestPacket(cmdCallService, "\r\n[[Inf]]\r\nsCom=" + name + "\r\niType=0\r\nsMemo=这不是列表里的问题\r\n");
        std::string calls;
        for (int i = 0; i < O.Calls; ++i) calls += call;
        if (SendWhole(s, calls)) Counts.Calls += static_cast<uint64_t>(O.Calls);
      }
    }
    Reset(s);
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
  while (NowUs() < end) {
    RssMax = std::max(RssMax, RssMb(O.Pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (auto& t : threads) t.join();
  honest.join();
  const double secs = static_cast<double>(NowUs() - t0) / 1e6;
  // What the station still had queued for its log reaches the files.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const TWritten after = Written(O.Home, false);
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

}  // namespace cvload
