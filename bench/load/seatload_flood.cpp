// The flood scenario of seatload. See seatload_flood.h.

#include "bench/load/seatload_flood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/load/seatload_seats.h"
#include "protocol/commands.h"
#include "protocol/gbk_codec.h"
#include "protocol/packet.h"

namespace cvload {

namespace {

// The first host address of the flooding seats, far from the honest ones'.
constexpr int kFloodAddress = 200000;
// Packets one send of a flooder carries.
constexpr int kBatch = 200;
// The honest purchase's tag: its goods are named "T<tag>-<line>". New for
// every run, so that a row or line of an earlier run in the same folder is
// not taken for this one's.
const uint64_t kPurchaseTag = static_cast<uint64_t>(std::time(nullptr));
// The longest wait for one answer of the honest seat or the new seat.
constexpr int64_t kAnswerWaitUs = 60LL * 1000000;

// A logged-in seat that sends one kind of request as fast as the station
// takes it and reads nothing after its login's first answer. Logs in again
// when the station closes it.
class TFlooder {
 public:
  TFlooder(const TFloodOptions& O, std::string Name, int Address, bool Heartbeats)
      : O_(O), Name_(std::move(Name)), Address_(SeatAddress(Address)) {
    const std::string one = Heartbeats ? RequestPacket(cmdHeartbeat, "")
                                       : RequestPacket(cmdCallService, "\r\n[[Inf]]\r\nsCom=" + Name_ +
                                                                     "\r\niType=0\r\nsMemo=这不是列表里的问题\r\n");
    for (int i = 0; i < kBatch; ++i) Batch_ += one;
  }
  ~TFlooder() { Stop(); }
  void Start() {
    Thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    Stop_ = true;
    if (Thread_.joinable()) Thread_.join();
  }

  std::atomic<uint64_t> Sent{0};    // packets handed to the system
  std::atomic<uint64_t> Logins{0};  // logins answered (again after each close)

 private:
  // A blocked send looks at Stop_ ten times a second.
  int Open() { return ConnectFrom(Address_, O_.Host, O_.Port, 100); }
  // Sends the login and waits for the first bytes of its answer.
  bool Login(int S) {
    const std::string login = RequestPacket(cmdLogin, "\r\n[[Inf]]\r\nsCom=" + Name_ + "\r\n");
    if (::send(S, login.data(), login.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(login.size())) return false;
    pollfd p{S, POLLIN, 0};
    char buf[256];
    if (::poll(&p, 1, 5000) <= 0 || ::recv(S, buf, sizeof buf, 0) <= 0) return false;
    int small = 4096;  // and it reads nothing from now on
    setsockopt(S, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    return true;
  }
  void Run() {
    int s = -1;
    size_t off = 0;
    while (!Stop_.load()) {
      if (s < 0) {
        s = Open();
        if (s < 0 || !Login(s)) {
          if (s >= 0) ::close(s);
          s = -1;
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          continue;
        }
        ++Logins;
        off = 0;
      }
      const ssize_t n = ::send(s, Batch_.data() + off, Batch_.size() - off, MSG_NOSIGNAL);
      if (n > 0) {
        const size_t packet = Batch_.size() / kBatch;
        Sent += (off + static_cast<size_t>(n)) / packet - off / packet;
        off = (off + static_cast<size_t>(n)) % Batch_.size();
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      ::close(s);  // closed by the station: log in again a moment later
      s = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (s >= 0) ::close(s);
  }

  const TFloodOptions& O_;
  const std::string Name_, Address_;
  std::string Batch_;
  std::atomic<bool> Stop_{false};
  std::thread Thread_;
};

uint64_t Answers(TSeat& S, int Kind) {
  std::lock_guard lk(S.Lock);
  return S.Answers[Kind];
}

}  // namespace

THonest RunHonest(TSeatFarm& Farm, int64_t EndUs, int64_t PurchaseAtUs, uint64_t Tag, const std::atomic<bool>& Stop) {
  THonest h;
  TSeat& s = Farm.Seat(0);
  while (NowUs() < EndUs && !Stop.load()) {
    if (!h.Bought && NowUs() >= PurchaseAtUs) {
      h.Bought = true;
      const int64_t t0 = NowUs();
      Farm.SendBuy(s, Tag, 2);
      h.Answered = WaitUs(kAnswerWaitUs, [&] {
        std::lock_guard lk(s.Lock);
        return !s.BuyResults.empty();
      });
      h.PurchaseMs = static_cast<double>(NowUs() - t0) / 1000;
      std::lock_guard lk(s.Lock);
      h.StoredAnswer = h.Answered && s.BuyResults.front().Stored;
      continue;
    }
    const uint64_t before = Answers(s, kHeartbeat);
    const int64_t t0 = NowUs();
    if (!Farm.SendHeartbeat(s)) break;
    if (!WaitUs(kAnswerWaitUs, [&] { return Answers(s, kHeartbeat) > before; })) ++h.Unanswered;
    h.WaitsUs.push_back(static_cast<uint32_t>(NowUs() - t0));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return h;
}

bool LogInHonest(TSeatFarm& Farm, const TFloodReport& Report) {
  Farm.SetKeepBuyResults(true);
  TSeat& seat = Farm.Seat(0);
  if (Farm.Connect(seat) && Farm.SendLogin(seat) &&
      TSeatFarm::WaitFor([&] { std::lock_guard lk(seat.Lock); return (seat.Lists & gotAll) == gotAll; }, 20000))
    return true;
  Report.Note("error", "the honest seat did not log in");
  return false;
}

TBeside RunBeside(TSeatFarm& Honest, pid_t Pid, int Seconds, int CapMb, double Rss0, uint64_t Tag,
                  const std::function<void()>& StopFlood) {
  TBeside b;
  b.RssMax = Rss0;
  const int64_t t0 = NowUs();
  const int64_t end = t0 + Seconds * 1000000LL;
  std::atomic<bool> stop{false};
  std::thread honest([&] { b.Honest = RunHonest(Honest, end, t0 + 1000000, Tag, stop); });
  while (NowUs() < end) {
    const double rss = RssMb(Pid);
    b.RssMax = std::max(b.RssMax, rss);
    if (rss > CapMb) {
      b.Capped = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  b.Seconds = static_cast<double>(NowUs() - t0) / 1e6;
  stop = true;
  StopFlood();
  honest.join();
  return b;
}

double RssMb(pid_t Pid) {
  if (Pid <= 0) return -1;
  const TProcStat p = ReadProcStat(Pid);
  return p.Ok ? static_cast<double>(p.RssBytes) / 1048576.0 : -1;
}

void HeartbeatRows(const TFloodReport& R, const std::string& Prefix, const THonest& H) {
  TLatency l;
  l.Us = H.WaitsUs;
  R.Row(Prefix + "_heartbeats", static_cast<double>(l.Us.size()), "", 0);
  R.Row(Prefix + "_heartbeats_unanswered", H.Unanswered, "", 0);
  R.Row(Prefix + "_hb_p50_ms", l.Percentile(50) / 1000, "ms", 2);
  R.Row(Prefix + "_hb_p99_ms", l.Percentile(99) / 1000, "ms", 2);
  R.Row(Prefix + "_hb_max_ms", l.Percentile(100) / 1000, "ms", 2);
}

int StoredRows(const std::string& DbPath, uint64_t Tag) {
  sqlite3* db = nullptr;
  int rows = -1;
  if (sqlite3_open_v2(DbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    const std::string sql = fmt::format("select count(*) from T1 where F2 like 'T{}-%'", Tag);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      rows = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return rows;
}

bool LoggedPurchase(const std::string& Home, uint64_t Tag) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string tag = fmt::format("T{}-0", Tag);
  for (const auto& e : fs::directory_iterator(fs::path(Home) / "log", ec)) {
    if (e.path().filename().string().rfind("requests-", 0) != 0) continue;
    std::ifstream f(e.path(), std::ios::binary);
    for (std::string line; std::getline(f, line);)
      if (line.find("客户端请求购买商品：数据=") != std::string::npos && line.find(tag) != std::string::npos) return true;
  }
  return false;
}

bool RunFlood(const TFloodOptions& O, const std::function<void()>& StopStation, const TFloodReport& R) {
  TSeatFarm honest(O.Host, O.Port, 1, "A", 2, 0);
  if (!LogInHonest(honest, R)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double rss0 = RssMb(O.Pid);

  std::vector<std::unique_ptr<TFlooder>> flooders;
  for (int i = 0; i < O.RefusedCallers + O.HeartbeatSenders; ++i) {
    const bool heartbeats = i >= O.RefusedCallers;
    flooders.push_back(std::make_unique<TFlooder>(O, fmt::format("{}{:04}", heartbeats ? "H" : "C", i + 1),
                                                  kFloodAddress + i, heartbeats));
    flooders.back()->Start();
  }
  uint64_t calls = 0, beats = 0, logins = 0;
  const TBeside b = RunBeside(honest, O.Pid, O.Seconds, O.RssCapMb, rss0, kPurchaseTag, [&] {
    for (size_t i = 0; i < flooders.size(); ++i) {
      flooders[i]->Stop();
      (static_cast<int>(i) < O.RefusedCallers ? calls : beats) += flooders[i]->Sent.load();
      logins += flooders[i]->Logins.load();
    }
    flooders.clear();
  });
  const THonest& h = b.Honest;
  const double rssMax = b.RssMax, floodSecs = b.Seconds;
  const bool capped = b.Capped;
  const double rssEnd = RssMb(O.Pid);

  // A seat that comes after the flood: its first answer, then all its lists.
  TSeatFarm late(O.Host, O.Port, 1, "N", 2, 1);
  TSeat& n = late.Seat(0);
  double firstMs = -1, listsMs = -1;
  if (late.Connect(n)) {
    const int64_t l0 = NowUs();
    late.SendLogin(n);
    if (WaitUs(kAnswerWaitUs, [&] { std::lock_guard lk(n.Lock); return (n.Lists & gotLogin) != 0; }))
      firstMs = static_cast<double>(NowUs() - l0) / 1000;
    if (WaitUs(kAnswerWaitUs, [&] { std::lock_guard lk(n.Lock); return (n.Lists & gotAll) == gotAll; }))
      listsMs = static_cast<double>(NowUs() - l0) / 1000;
  }
  const double rssAfter = RssMb(O.Pid);

  R.Row("flood_seconds", floodSecs, "s", 1);
  R.Row("refused_call_seats", O.RefusedCallers, "", 0);
  R.Row("heartbeat_seats", O.HeartbeatSenders, "", 0);
  R.Row("refused_calls_sent", static_cast<double>(calls), "", 0);
  R.Row("flood_heartbeats_sent", static_cast<double>(beats), "", 0);
  R.Row("flooder_logins", static_cast<double>(logins), "", 0);
  HeartbeatRows(R, "honest", h);
  R.Row("purchase_sent", h.Bought ? 1 : 0, "", 0);
  R.Row("purchase_acknowledged", h.Answered && h.StoredAnswer ? 1 : 0, "", 0);
  R.Row("purchase_answer_ms", h.PurchaseMs, "ms", 2);
  if (rss0 >= 0) {
    R.Row("station_rss_before_mb", rss0, "MiB", 1);
    R.Row("station_rss_max_mb", rssMax, "MiB", 1);
    R.Row("station_rss_growth_mb", rssMax - rss0, "MiB", 1);
    R.Row("station_rss_flood_end_mb", rssEnd, "MiB", 1);
    R.Row("station_rss_after_mb", rssAfter, "MiB", 1);
  }
  if (capped) R.Note("rss_cap", fmt::format("passed {} MiB: the flood was stopped after {:.1f} s", O.RssCapMb, floodSecs));
  R.Row("new_seat_first_answer_ms", firstMs, "ms", 1);
  R.Row("new_seat_all_lists_ms", listsMs, "ms", 1);
  honest.CloseAll();
  late.CloseAll();
  StopStation();
  if (!O.Home.empty()) {
    R.Row("purchase_rows_stored", StoredRows((std::filesystem::path(O.Home) / "cvDB.db").string(), kPurchaseTag), "",
          0);
    R.Row("request_log_has_purchase", LoggedPurchase(O.Home, kPurchaseTag) ? 1 : 0, "", 0);
  }
  return true;
}

}  // namespace cvload
