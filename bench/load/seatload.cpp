// seatload: many simulated seats in one process against a station, to
// measure what a café's morning does to it. Scenarios:
//   storm   every seat logs in at once; time until each holds all six lists
//           (every part of every list received and framed), bytes received,
//           and the same connections and bytes over plain loopback sockets as
//           the physical limit (ratio station / limit)
//   stormz  the same, and every seat also decompresses every part as a real
//           seat does; here all seats do that on the station's own CPUs (about
//           1 ms per seat for a 5000-song library), where a café spreads it
//           over as many PCs
//   steady  every logged-in seat heartbeats, buys, requests songs and calls
//           at set intervals; round trips per second and p50/p99/p99.9
//   idle    seats connected and logged in, then quiet: station resident
//           memory per connection
//   idleraw as idle, without logging in (the connection alone)
//   hostile steady twice on fresh stations: "calm", then "hostile" with one
//           hostile host of the LAN beside the honest seats (idle connections
//           by the thousand, a logged-in seat that floods requests and never
//           reads, oversized names; see seatload_hostile.h): the honest seats'
//           login and steady latencies with and without it
//   flood   seats that flood the station with valid requests and never read
//           (two with refused service calls, two with heartbeats) beside an
//           honest seat, for --flood seconds: the honest heartbeat's p50,
//           p99 and max, its purchase acknowledged and stored, the station's
//           memory growth, a new seat's wait after the flood, and the request
//           log (see seatload_flood.h)
//   resetflood  990 seats (--flooders) from as many addresses flood refused
//           calls until the station holds them at their bound, then all
//           reset at once: the time until their connections and their seats
//           are gone, and a new seat's login and heartbeats for --flood
//           seconds from then on (see seatload_flooders.h)
//   inflate 400, then 990 seats (--flooders: that many only), eight from each
//           address, flood calls that inflate to 64 KiB for --flood seconds
//           beside an honest seat, each on a fresh station: its heartbeat's
//           p50, p99 and max, its purchase, the station's memory growth and
//           its memory once the flooders left
//   refused 400 connections (--flooders) from 50 addresses (--addresses)
//           send calls that inflate to 64 KiB without logging in and
//           reconnect as soon as the station closes them, beside an honest
//           seat, for --flood seconds: its heartbeat's p50, p99 and max, its
//           purchase's answer, a new seat's login, the connections made per
//           second, the station's CPU; then ("refused_login") the same
//           behind a login the station refuses (see seatload_flooders.h)
//   library a large song library (--songs, --row-bytes; needs --spawn): the
//           station's start to its listening, and a real seat's login to its
//           six lists (see seatload_library.h)
//   notices one logged-in seat sends --notices packets of the station's own
//           notice commands: still logged in, its next purchase stored and
//           logged, the log's growth in lines (needs --spawn; see
//           seatload_budget.h)
//   reconnect --loop-threads threads from --loop-addresses addresses loop
//           connect, login, --loop-calls refused calls, reset for --loop S
//           seconds, then connect-and-reset as long: the log files and the
//           terminal copy against the daily cap, the honest seat's latency
//           and purchase (needs --spawn). Both start with an empty log/ in
//           the program folder, so that each day's file is the run's own.
//   manyaddr --many-addresses addresses (20000) connect and reset for --loop
//           S seconds: the growth of each day's log file and of the terminal
//           copy, and the honest seat's purchase after (needs --spawn)
//   day     a whole /24 in a reconnect loop with refused calls for a
//           simulated day (--day-hours, 24) on a station run inside this
//           tool on a fake clock, on --home's database and log/: each day
//           file against a quarter of its cap, and how many honest purchases
//           are in the request log (see seatload_budget.h)
// The station's CPU time and resident memory come from /proc. Output: one
// table on stdout, then one line "JSON {...}" for machines.
//
// Against a station this tool starts itself (a fresh process per scenario,
// the program folder filled by gencafe first):
//   gencafe --home /tmp/cafe
//   seatload --spawn build/bin/cvstationd --home /tmp/cafe --seats 2000
// Against a running station (CPU and memory need its pid):
//   seatload --port 7788 --pid 1234 --scenario storm --seats 500
// Other options: --scenario storm,stormz,steady,idle,idleraw,hostile,flood,resetflood,inflate,refused,
//   library,notices,reconnect,manyaddr,day (default: all but hostile, flood, resetflood, inflate,
//   refused, library, notices, reconnect, manyaddr and day)  --flood S (flood, resetflood, inflate,
//   refused: seconds, 20)  --flooders N (resetflood, inflate, refused)  --addresses N (refused: the
//   flooders' addresses, 50)  --songs N --row-bytes B
//   (library: 100000 songs, 200 bytes a row)
//   --duration S (steady, 30)  --hb S --buy S --song S --call S (steady: seconds
//   between two requests of one seat, 0 = none; 25, 60, 600, 120)
//   --hold S (idle, 5)  --workers N (seat engine threads; 0 = the engine's
//   default of 2 x CPUs + 2, which is also the default except in storm: there
//   the seats take 4, as many as the senders, since they share the machine
//   with the station they measure and the reference's seats run on one)
//   --senders N (storm: threads the seats send their logins from, 4)
//   --repeat N (storm: runs, each on a fresh station and each with its own
//   reference run; the median and the best of each are compared, 3)
//   --timeout S (a login storm's limit, 120)  --seed N
// Every wait is bounded; the tool ends by itself.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "base/cpu_count.h"
#include "bench/load/seatload_budget.h"
#include "bench/load/seatload_flood.h"
#include "bench/load/seatload_flooders.h"
#include "bench/load/seatload_hostile.h"
#include "bench/load/seatload_library.h"
#include "bench/load/seatload_seats.h"
#include "protocol/commands.h"
#include "protocol/string_list.h"

using namespace cvload;

namespace {

constexpr int kStormSeatWorkers = 4;

struct TOptions {
  std::string Host = "127.0.0.1";
  uint16_t Port = 7788;
  pid_t Pid = -1;
  std::string Spawn, Home;
  std::vector<std::string> Scenarios = {"storm", "stormz", "steady", "idle", "idleraw"};
  int Seats = 2000;
  int Duration = 30;
  double Hb = 25, Buy = 60, Song = 600, Call = 120;
  int Hold = 5;
  int Workers = -1;  // -1: the scenario's own choice
  int Senders = 4;
  int Repeat = 3;
  int Timeout = 120;
  uint64_t Seed = 1;
  int Flood = 20;
  int Flooders = 0;  // 0: the scenario's own
  int Addresses = 50;
  int Songs = 100000, RowBytes = 200;
  int Notices = 10000;
  int Loop = 60, LoopThreads = 4, LoopAddresses = 200, LoopCalls = 30;
  int ManyAddresses = 20000, DayHours = 24;
};

// Table rows and JSON fields, in order.
class TReport {
 public:
  void Row(const std::string& Scenario, const std::string& Key, double Value, const std::string& Unit,
           int Decimals = 3) {
    Rows.push_back({Scenario, Key, fmt::format("{:.{}f}", Value, Decimals), Unit});
    Json.push_back(fmt::format("\"{}.{}\":{:.{}f}", Scenario, Key, Value, Decimals));
  }
  void Note(const std::string& Scenario, const std::string& Key, const std::string& Text) {
    Rows.push_back({Scenario, Key, Text, ""});
    std::string esc;
    for (char c : Text) {
      if (c == '"' || c == '\\') esc += '\\';
      esc += c;
    }
    Json.push_back(fmt::format("\"{}.{}\":\"{}\"", Scenario, Key, esc));
  }
  void Print() const {
    std::printf("\n%-8s  %-34s  %16s  %s\n", "scenario", "measure", "value", "unit");
    for (const auto& r : Rows) std::printf("%-8s  %-34s  %16s  %s\n", r[0].c_str(), r[1].c_str(), r[2].c_str(), r[3].c_str());
    std::string j = "{\"tool\":\"seatload\"";
    for (const auto& f : Json) j += "," + f;
    std::printf("JSON %s}\n", j.c_str());
    std::fflush(stdout);
  }

 private:
  std::vector<std::array<std::string, 4>> Rows;
  std::vector<std::string> Json;
};

// The station of one scenario: started fresh by this tool, or the one given.
class TTarget {
 public:
  explicit TTarget(const TOptions& O) : O(O) {}
  bool Up() {
    if (O.Spawn.empty()) return PortOpen(O.Host, O.Port, 3000);
    Process = std::make_unique<TStationProcess>(O.Spawn, O.Home, FreePort());
    return Process->Start(true, 20000);
  }
  void Down() {
    if (Process) Process->Stop(false, 15000);
    Process.reset();
  }
  uint16_t Port() const { return Process ? Process->Port() : O.Port; }
  pid_t Pid() const { return Process ? Process->Pid() : O.Pid; }
  TProcStat Stat() const {
    TProcStat r;
    for (int i = 0; i < 3 && Pid() > 0 && !r.Ok; ++i) r = ReadProcStat(Pid());
    return r;
  }

 private:
  const TOptions& O;
  std::unique_ptr<TStationProcess> Process;
};

void Progress(const std::string& Text) {
  std::fprintf(stderr, "seatload: %s\n", Text.c_str());
}

// Every seat's login packet, made before a storm's clock starts.
std::vector<std::string> LoginPackets(TSeatFarm& Farm) {
  std::vector<std::string> packets;
  packets.reserve(static_cast<size_t>(Farm.Size()));
  for (int i = 0; i < Farm.Size(); ++i) packets.push_back(Farm.LoginPacket(Farm.Seat(i)));
  return packets;
}

void WaitLoggedIn(TSeatFarm& Farm, int TimeoutSeconds);

// Logs every connected seat in and waits until each holds its lists or lost
// its connection (a refused login is closed by the station). The seats send
// from Senders threads at once, as many PCs do, not one after another from a
// single thread. Returns the time the first login was sent.
int64_t LoginAll(TSeatFarm& Farm, const std::vector<std::string>& Packets, int Senders, int TimeoutSeconds) {
  Senders = std::clamp(Senders, 1, std::max(1, Farm.Size()));
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < Senders; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      for (int i = t; i < Farm.Size(); i += Senders) Farm.SendLogin(Farm.Seat(i), Packets[static_cast<size_t>(i)]);
    });
  }
  while (ready.load() < Senders) std::this_thread::yield();
  const int64_t t0 = NowUs();
  go = true;
  for (auto& t : threads) t.join();
  WaitLoggedIn(Farm, TimeoutSeconds);
  return t0;
}

// Waits until every connected seat holds its lists (or lost its connection).
void WaitLoggedIn(TSeatFarm& Farm, int TimeoutSeconds) {
  TSeatFarm::WaitFor(
      [&] {
        for (int i = 0; i < Farm.Size(); ++i) {
          TSeat& s = Farm.Seat(i);
          std::lock_guard lk(s.Lock);
          if (s.Connected && (s.Lists & gotAll) != gotAll) return false;
        }
        return true;
      },
      TimeoutSeconds * 1000);
}

// Connects the seats one after another, each logging in as soon as it is
// connected, as a café's PCs do when they start: a seat never sits
// connected without its login for as long as it takes to connect the rest
// (which on a busy machine can pass the station's login deadline). Returns
// how many connected.
int ConnectAndLoginAll(TSeatFarm& Farm, const TOptions& O) {
  int connected = 0;
  for (int i = 0; i < Farm.Size(); ++i) {
    TSeat& s = Farm.Seat(i);
    if (!Farm.Connect(s)) continue;
    ++connected;
    Farm.SendLogin(s);
  }
  WaitLoggedIn(Farm, O.Timeout);
  return connected;
}

// What one login storm measured.
struct TStormRun {
  int Connected = 0, Done = 0;
  double ConnectSeconds = 0, Seconds = 0, FirstDone = 0, MedianDone = 0;
  uint64_t Bytes = 0, DecompressErrors = 0;
  bool StationStat = false;
  double StationCpu = 0, StationBusiest = 0, StationRssMb = 0, SeatsCpu = 0;
  double Reference = -1;  // the same connections and bytes over plain loopback sockets
  int SeatThreads = 0;
};

TStormRun Storm(const TOptions& O, TTarget& T, bool Inflate) {
  TStormRun run;
  // Inflating every part (stormz) is the seats' own work: there they get the
  // engine's full team.
  const int workers = O.Workers >= 0 ? O.Workers : Inflate ? 0 : kStormSeatWorkers;
  TSeatFarm farm(O.Host, T.Port(), O.Seats, "A", workers);
  run.SeatThreads = workers > 0 ? workers : GetCPUCount() * 2 + 2;
  farm.SetInflate(Inflate);
  int64_t c0 = NowUs();
  run.Connected = farm.ConnectAll();
  run.ConnectSeconds = static_cast<double>(NowUs() - c0) / 1e6;
  const std::vector<std::string> packets = LoginPackets(farm);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const TProcStat p0 = T.Stat();
  const TProcStat self0 = ReadProcStat(getpid());
  const auto threads0 = T.Pid() > 0 ? ReadThreadCpu(T.Pid()) : std::map<int, double>{};
  Progress(fmt::format("storm: {} seats connected, logging in", run.Connected));
  const int64_t t0 = LoginAll(farm, packets, O.Senders, O.Timeout);
  int64_t last = t0;
  std::vector<uint64_t> bytes;
  std::vector<int64_t> doneAt;
  for (int i = 0; i < farm.Size(); ++i) {
    TSeat& s = farm.Seat(i);
    std::lock_guard lk(s.Lock);
    if (s.LoginDoneUs > 0) {
      last = std::max(last, s.LoginDoneUs);
      doneAt.push_back(s.LoginDoneUs - t0);
    }
    bytes.push_back(s.BytesReceived.load());
  }
  std::sort(doneAt.begin(), doneAt.end());
  const TProcStat p1 = T.Stat();
  const TProcStat self1 = ReadProcStat(getpid());
  const auto threads1 = T.Pid() > 0 ? ReadThreadCpu(T.Pid()) : std::map<int, double>{};
  run.Done = static_cast<int>(doneAt.size());
  run.Seconds = static_cast<double>(last - t0) / 1e6;
  // How the logins spread: all late means a stall, evenly spread a queue.
  if (!doneAt.empty()) {
    run.FirstDone = static_cast<double>(doneAt.front()) / 1e6;
    run.MedianDone = static_cast<double>(doneAt[doneAt.size() / 2]) / 1e6;
  }
  run.Bytes = farm.BytesReceived();
  run.DecompressErrors = farm.DecompressErrors();
  run.StationStat = p0.Ok && p1.Ok;
  run.StationCpu = p1.CpuSeconds - p0.CpuSeconds;
  run.StationBusiest = BusiestThreadSeconds(threads0, threads1);
  run.StationRssMb = static_cast<double>(p1.RssBytes) / 1048576.0;
  // The seats' own work (receiving, and decompressing in stormz) shares the machine.
  run.SeatsCpu = self1.CpuSeconds - self0.CpuSeconds;
  farm.CloseAll();
  Progress("storm: loopback reference");
  run.Reference = RunLoopbackReference(bytes, 200, O.Timeout * 1000);
  return run;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Storm and reference alike: the median and the best of the runs. Details
// come from the run with the median time.
void ReportStorm(const std::string& Sc, const TOptions& O, std::vector<TStormRun> Runs, TReport& R) {
  std::sort(Runs.begin(), Runs.end(), [](const TStormRun& a, const TStormRun& b) { return a.Seconds < b.Seconds; });
  const TStormRun& m = Runs[Runs.size() / 2];
  std::vector<double> secs, refs;
  for (const TStormRun& r : Runs) {
    if (r.Done > 0) secs.push_back(r.Seconds);
    if (r.Reference > 0) refs.push_back(r.Reference);
  }
  R.Row(Sc, "seats", O.Seats, "", 0);
  R.Row(Sc, "runs", static_cast<double>(Runs.size()), "", 0);
  R.Row(Sc, "seat_threads", m.SeatThreads, "", 0);
  R.Row(Sc, "connected", m.Connected, "", 0);
  R.Row(Sc, "connect_s", m.ConnectSeconds, "s");
  R.Row(Sc, "logged_in", m.Done, "", 0);
  R.Row(Sc, "refused_or_lost", m.Connected - m.Done, "", 0);
  R.Row(Sc, "seconds", Median(secs), "s");
  R.Row(Sc, "seconds_best", secs.empty() ? -1 : *std::min_element(secs.begin(), secs.end()), "s");
  R.Row(Sc, "first_login_done_s", m.FirstDone, "s");
  R.Row(Sc, "median_login_done_s", m.MedianDone, "s");
  R.Row(Sc, "mb_received", static_cast<double>(m.Bytes) / 1e6, "MB");
  R.Row(Sc, "mb_per_seat", m.Done > 0 ? static_cast<double>(m.Bytes) / 1e6 / m.Done : 0, "MB");
  R.Row(Sc, "decompress_errors", static_cast<double>(m.DecompressErrors), "", 0);
  if (m.StationStat) {
    R.Row(Sc, "station_cpu_s", m.StationCpu, "s");
    R.Row(Sc, "station_busiest_thread_cpu_s", m.StationBusiest, "s");
    R.Row(Sc, "station_rss_mb", m.StationRssMb, "MiB");
  }
  R.Row(Sc, "seatload_cpu_s", m.SeatsCpu, "s");
  R.Row(Sc, "reference_s", Median(refs), "s");
  R.Row(Sc, "reference_best_s", refs.empty() ? -1 : *std::min_element(refs.begin(), refs.end()), "s");
  if (!secs.empty() && !refs.empty()) {
    R.Row(Sc, "ratio_station_to_reference", Median(secs) / Median(refs), "x", 1);
    R.Row(Sc, "ratio_best_to_best", *std::min_element(secs.begin(), secs.end()) /
                                         *std::min_element(refs.begin(), refs.end()), "x", 1);
  }
}

// One seat's next request.
struct TEvent {
  int64_t At;
  int Seat;
  int Kind;
  bool operator>(const TEvent& o) const { return At > o.At; }
};

void Steady(const TOptions& O, TTarget& T, TReport& R, const std::string& sc = "steady") {
  TSeatFarm farm(O.Host, T.Port(), O.Seats, "A", std::max(O.Workers, 0));
  farm.SetTimeHeartbeats(O.Song <= 0);
  const int connected = ConnectAndLoginAll(farm, O);
  const int loggedIn = farm.LoggedIn();
  R.Row(sc, "seats", O.Seats, "", 0);
  R.Row(sc, "logged_in", loggedIn, "", 0);
  // Each seat's login, from its request to its last list.
  TLatency logins;
  for (int i = 0; i < farm.Size(); ++i) {
    TSeat& s = farm.Seat(i);
    std::lock_guard lk(s.Lock);
    if (s.LoginDoneUs > 0) logins.Us.push_back(static_cast<uint32_t>(s.LoginDoneUs - s.LoginSentUs));
  }
  R.Row(sc, "login_p50_ms", logins.Percentile(50) / 1000, "ms");
  R.Row(sc, "login_p99_ms", logins.Percentile(99) / 1000, "ms");
  Progress(fmt::format("steady: {} connected, {} logged in, running {} s", connected, loggedIn, O.Duration));

  // Songs to ask for: the station's own library.
  std::vector<std::vector<std::string>> songs;
  for (const std::string& row : cv::ReadListRows(farm.MusicsText(), cv::secMusics)) {
    auto f = cv::SplitCommaText(row);
    if (f.size() >= 3) songs.push_back(f);
  }

  std::mt19937_64 rng(O.Seed);
  const double interval[kKinds] = {O.Hb, O.Buy, O.Song, O.Call};
  auto gap = [&](int kind) {
    std::exponential_distribution<double> e(1.0 / interval[kind]);
    return static_cast<int64_t>(std::min(e(rng), interval[kind] * 10) * 1e6);
  };
  std::priority_queue<TEvent, std::vector<TEvent>, std::greater<>> due;
  const int64_t t0 = NowUs();
  for (int i = 0; i < farm.Size(); ++i) {
    TSeat& s = farm.Seat(i);
    {
      std::lock_guard lk(s.Lock);
      if (!s.Connected || (s.Lists & gotAll) != gotAll) continue;
    }
    for (int k = 0; k < kKinds; ++k) {
      if (interval[k] <= 0 || (k == kSong && songs.empty())) continue;
      std::uniform_real_distribution<double> first(0, interval[k]);
      due.push({t0 + static_cast<int64_t>(first(rng) * 1e6), i, k});
    }
  }
  const TProcStat p0 = T.Stat();
  const auto threads0 = T.Pid() > 0 ? ReadThreadCpu(T.Pid()) : std::map<int, double>{};
  const int64_t end = t0 + O.Duration * 1000000LL;
  uint64_t sent[kKinds] = {}, failed = 0, tag = 0;
  while (!due.empty() && due.top().At < end) {
    const TEvent e = due.top();
    const int64_t now = NowUs();
    if (e.At > now) {
      std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(e.At - now, 2000)));
      continue;
    }
    due.pop();
    TSeat& s = farm.Seat(e.Seat);
    bool ok = false;
    switch (e.Kind) {
      case kHeartbeat: ok = farm.SendHeartbeat(s); break;
      case kBuy: ok = farm.SendBuy(s, ++tag, 2); break;
      case kSong: {
        const auto& song = songs[rng() % songs.size()];
        ok = farm.SendSong(s, song[0], song[2], song[1]);
        break;
      }
      case kCall: ok = farm.SendCall(s, static_cast<int>(rng() % 3)); break;
    }
    ++(ok ? sent[e.Kind] : failed);
    due.push({e.At + gap(e.Kind), e.Seat, e.Kind});
  }
  const int64_t sendEnd = NowUs();
  // Answers still on their way.
  TSeatFarm::WaitFor(
      [&] {
        for (int i = 0; i < farm.Size(); ++i) {
          TSeat& s = farm.Seat(i);
          std::lock_guard lk(s.Lock);
          for (int k = kBuy; k < kKinds; ++k)
            if (!s.Waiting[k].empty()) return false;
        }
        return true;
      },
      15000);
  const TProcStat p1 = T.Stat();
  const auto threads1 = T.Pid() > 0 ? ReadThreadCpu(T.Pid()) : std::map<int, double>{};
  const double secs = static_cast<double>(sendEnd - t0) / 1e6;
  uint64_t answered[kKinds] = {};
  for (int i = 0; i < farm.Size(); ++i) {
    TSeat& s = farm.Seat(i);
    std::lock_guard lk(s.Lock);
    for (int k = 0; k < kKinds; ++k) answered[k] += s.Answers[k];
  }
  uint64_t allSent = 0, allAnswered = 0;
  TLatency all;
  for (int k = 0; k < kKinds; ++k) {
    allSent += sent[k];
    allAnswered += answered[k];
    TLatency l = farm.TakeLatency(k);
    const std::string n = KindName(k);
    R.Row(sc, n + "_sent", static_cast<double>(sent[k]), "", 0);
    R.Row(sc, n + "_answered", static_cast<double>(answered[k]), "", 0);
    if (l.Us.empty()) continue;
    R.Row(sc, n + "_p50_ms", l.Percentile(50) / 1000, "ms");
    R.Row(sc, n + "_p99_ms", l.Percentile(99) / 1000, "ms");
    all.Us.insert(all.Us.end(), l.Us.begin(), l.Us.end());
  }
  R.Row(sc, "send_failures", static_cast<double>(failed), "", 0);
  R.Row(sc, "seconds", secs, "s");
  R.Row(sc, "requests_per_s", static_cast<double>(allSent) / secs, "/s", 1);
  // Answers that arrive after the last request still count, over the time
  // they took: an overloaded station shows its real rate.
  const double answerSecs = static_cast<double>(std::max(sendEnd, farm.LastMessageUs()) - t0) / 1e6;
  R.Row(sc, "round_trips_per_s", static_cast<double>(allAnswered) / answerSecs, "/s", 1);
  R.Row(sc, "timed_round_trips", static_cast<double>(all.Us.size()), "", 0);
  R.Row(sc, "p50_ms", all.Percentile(50) / 1000, "ms");
  R.Row(sc, "p99_ms", all.Percentile(99) / 1000, "ms");
  R.Row(sc, "p99.9_ms", all.Percentile(99.9) / 1000, "ms");
  R.Row(sc, "mb_received", static_cast<double>(farm.BytesReceived()) / 1e6, "MB");
  if (p0.Ok && p1.Ok) {
    R.Row(sc, "station_cpu_percent", 100.0 * (p1.CpuSeconds - p0.CpuSeconds) / secs, "%", 1);
    R.Row(sc, "station_busiest_thread_percent", 100.0 * BusiestThreadSeconds(threads0, threads1) / secs, "%", 1);
    R.Row(sc, "station_rss_mb", static_cast<double>(p1.RssBytes) / 1048576.0, "MiB");
  }
  if (O.Song > 0) R.Note(sc, "heartbeat_latency", "not timed while songs run (broadcasts share its answer code)");
  farm.CloseAll();
}

void Idle(const TOptions& O, TTarget& T, TReport& R, bool Login) {
  const std::string sc = Login ? "idle" : "idleraw";
  // A moment for the fresh station to settle before its baseline.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const TProcStat p0 = T.Stat();
  TSeatFarm farm(O.Host, T.Port(), O.Seats, "A", std::max(O.Workers, 0));
  // Every connection the station accepted made a connection object, and a
  // refused seat's object waits in the station's pool for a minute: the
  // memory is spread over all of them, not over those still open.
  const int made = Login ? ConnectAndLoginAll(farm, O) : farm.ConnectAll();
  Progress(fmt::format("{}: holding {} s", sc, O.Hold));
  std::this_thread::sleep_for(std::chrono::seconds(O.Hold));
  const int held = farm.ConnectedCount();
  const int loggedIn = Login ? farm.LoggedIn() : 0;
  const TProcStat p1 = T.Stat();
  R.Row(sc, "seats", O.Seats, "", 0);
  R.Row(sc, "connections_made", made, "", 0);
  R.Row(sc, "connections_held", held, "", 0);
  if (Login) R.Row(sc, "logged_in", loggedIn, "", 0);
  if (p0.Ok && p1.Ok && made > 0) {
    const double grown = static_cast<double>(p1.RssBytes) - static_cast<double>(p0.RssBytes);
    R.Row(sc, "station_rss_before_mb", static_cast<double>(p0.RssBytes) / 1048576.0, "MiB");
    R.Row(sc, "station_rss_after_mb", static_cast<double>(p1.RssBytes) / 1048576.0, "MiB");
    R.Row(sc, "rss_per_connection_kib", grown / made / 1024.0, "KiB", 1);
    // Per logged-in seat only when every connection made is one (run with
    // no more seats than the station logs in).
    if (Login && loggedIn == made)
      R.Row(sc, "rss_per_logged_in_seat_kib", grown / loggedIn / 1024.0, "KiB", 1);
    else if (Login)
      R.Note(sc, "rss_per_logged_in_seat_kib", "not measured (refused seats hold connection objects too; use --seats 1000)");
  } else {
    R.Note(sc, "rss_per_connection_kib",
           T.Pid() > 0 ? "not measured (no connection made or /proc unreadable)" : "not measured (no station pid)");
  }
  farm.CloseAll();
}

// The hostile host's address: far from the honest seats' addresses.
constexpr int kHostileAddress = 100000;

// Steady load without, then with, the hostile host, each on a fresh station.
int Hostile(const TOptions& O, TReport& R) {
  for (const bool attacked : {false, true}) {
    const std::string sc = attacked ? "hostile" : "calm";
    TTarget t(O);
    if (!t.Up()) {
      R.Note(sc, "error", "station not reachable");
      return 1;
    }
    std::unique_ptr<THostileHost> host;
    if (attacked) {
      host = std::make_unique<THostileHost>(O.Host, t.Port(), SeatAddress(kHostileAddress));
      host->Start();
      Progress(fmt::format("hostile: host {} attacking", SeatAddress(kHostileAddress)));
    }
    Progress(fmt::format("{}: station on port {}, pid {}", sc, t.Port(), t.Pid()));
    Steady(O, t, R, sc);
    if (host) {
      host->Stop();
      R.Row(sc, "hostile_idle_connects", static_cast<double>(host->Connects.load()), "", 0);
      R.Row(sc, "hostile_idle_closed_by_station", static_cast<double>(host->ClosedByPeer.load()), "", 0);
      R.Row(sc, "hostile_idle_held_max", host->HeldMax.load(), "", 0);
      R.Row(sc, "hostile_requests_sent", static_cast<double>(host->Requests.load()), "", 0);
      R.Row(sc, "hostile_logins", static_cast<double>(host->Logins.load()), "", 0);
    }
    t.Down();
  }
  return 0;
}

// The rows of a scenario that reports through a TFloodReport.
TFloodReport ScenarioReport(TReport& R, const std::string& Scenario) {
  TFloodReport report;
  report.Row = [&R, Scenario](const std::string& Key, double Value, const std::string& Unit, int Decimals) {
    R.Row(Scenario, Key, Value, Unit, Decimals);
  };
  report.Note = [&R, Scenario](const std::string& Key, const std::string& Text) { R.Note(Scenario, Key, Text); };
  return report;
}

// The flood scenario on a fresh station.
int Flood(const TOptions& O, TReport& R) {
  TTarget t(O);
  if (!t.Up()) {
    R.Note("flood", "error", "station not reachable");
    return 1;
  }
  Progress(fmt::format("flood: station on port {}, pid {}, flooding {} s", t.Port(), t.Pid(), O.Flood));
  TFloodOptions f;
  f.Host = O.Host;
  f.Port = t.Port();
  f.Pid = t.Pid();
  f.Home = O.Spawn.empty() ? "" : O.Home;
  f.Seconds = O.Flood;
  const bool ok = RunFlood(f, [&] { t.Down(); }, ScenarioReport(R, "flood"));
  t.Down();
  return ok ? 0 : 1;
}

// A log budget scenario on a fresh station (day: this tool's own) whose log
// folder starts empty.
int Budget(const TOptions& O, const std::string& Scenario, TReport& R) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(O.Home) / "log", ec))
    if (e.path().extension() == ".log") std::filesystem::remove(e.path(), ec);
  TBudgetOptions b;
  b.Host = O.Host;
  b.Home = O.Home;
  b.Notices = O.Notices;
  b.Seconds = O.Loop;
  b.Threads = O.LoopThreads;
  b.Addresses = O.LoopAddresses;
  b.Calls = O.LoopCalls;
  b.ManyAddresses = O.ManyAddresses;
  b.DayHours = O.DayHours;
  const TFloodReport report = ScenarioReport(R, Scenario);
  if (Scenario == "day") return RunDay(b, report) ? 0 : 1;
  TTarget t(O);
  if (!t.Up()) {
    R.Note(Scenario, "error", "station not reachable");
    return 1;
  }
  Progress(fmt::format("{}: station on port {}, pid {}", Scenario, t.Port(), t.Pid()));
  b.Port = t.Port();
  b.Pid = t.Pid();
  const auto stop = [&] { t.Down(); };
  const bool ok = Scenario == "notices"     ? RunNotices(b, stop, report)
                  : Scenario == "reconnect" ? RunReconnect(b, stop, report)
                                            : RunManyAddresses(b, stop, report);
  t.Down();
  return ok ? 0 : 1;
}

// The scenarios of flooders by the hundred (resetflood: 990; inflate: 400,
// then 990; refused: 400, without a login and then behind a refused one),
// each run on a fresh station.
int Flooders(const TOptions& O, const std::string& Sc, TReport& R) {
  std::vector<int> counts = {O.Flooders};
  if (O.Flooders <= 0)
    counts = Sc == "resetflood" ? std::vector<int>{990} : Sc == "refused" ? std::vector<int>{400} : std::vector<int>{400, 990};
  const std::vector<bool> logins = Sc == "refused" ? std::vector<bool>{false, true} : std::vector<bool>{false};
  int rc = 0;
  for (const int n : counts)
  for (const bool login : logins) {
    const std::string name = (counts.size() > 1 ? fmt::format("{}{}", Sc, n) : Sc) + (login ? "_login" : "");
    TTarget t(O);
    if (!t.Up()) {
      R.Note(name, "error", "station not reachable");
      return 1;
    }
    Progress(fmt::format("{}: station on port {}, pid {}, {} flooders", name, t.Port(), t.Pid(), n));
    TFloodersOptions f;
    f.Host = O.Host;
    f.Port = t.Port();
    f.Pid = t.Pid();
    f.Flooders = n;
    f.Addresses = O.Addresses;
    f.RefusedLogin = login;
    f.Seconds = O.Flood;
    TFloodReport report;
    report.Row = [&](const std::string& Key, double Value, const std::string& Unit, int Decimals) {
      R.Row(name, Key, Value, Unit, Decimals);
    };
    report.Note = [&](const std::string& Key, const std::string& Text) { R.Note(name, Key, Text); };
    const bool ok = Sc == "resetflood" ? RunResetFlood(f, report)
                    : Sc == "refused"  ? RunRefusedFlood(f, report)
                                       : RunInflateFlood(f, report);
    t.Down();
    rc |= ok ? 0 : 1;
  }
  return rc;
}

// A large song library on a fresh station of its own.
int Library(const TOptions& O, TReport& R) {
  TLibraryOptions l;
  l.Spawn = O.Spawn;
  l.Home = O.Home;
  l.Songs = O.Songs;
  l.RowBytes = O.RowBytes;
  l.Repeat = O.Repeat;
  l.TimeoutSeconds = O.Timeout;
  return RunLibrary(
      l, [&](const std::string& K, double V, const std::string& U, int D) { R.Row("library", K, V, U, D); },
      [&](const std::string& K, const std::string& T) { R.Note("library", K, T); });
}

int Usage() {
  std::fprintf(stderr,
               "usage: seatload (--spawn CVSTATIOND --home DIR | [--host H] --port N [--pid P])\n"
               "                [--scenario storm,stormz,steady,idle,idleraw,hostile,flood,resetflood,inflate,refused,\n"
               "                library,notices,reconnect,manyaddr,day] [--seats N]\n"
               "                [--duration S] [--hb S] [--buy S] [--song S] [--call S] [--hold S] [--workers N]\n"
               "                [--senders N] [--repeat N] [--timeout S] [--seed N] [--flood S] [--flooders N]\n"
               "                [--addresses N]\n"
               "                [--songs N] [--row-bytes B] [--notices N] [--loop S] [--loop-threads N]\n"
               "                [--loop-addresses N] [--loop-calls N] [--many-addresses N] [--day-hours H]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  TOptions o;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (i + 1 >= argc) return Usage();
      const std::string v = argv[++i];
      if (a == "--host") o.Host = v;
      else if (a == "--port") o.Port = static_cast<uint16_t>(std::stoi(v));
      else if (a == "--pid") o.Pid = std::stoi(v);
      else if (a == "--spawn") o.Spawn = v;
      else if (a == "--home") o.Home = v;
      else if (a == "--scenario") {
        o.Scenarios.clear();
        size_t p = 0;
        while (p <= v.size()) {
          const size_t q = std::min(v.find(',', p), v.size());
          o.Scenarios.push_back(v.substr(p, q - p));
          p = q + 1;
        }
      } else if (a == "--seats") o.Seats = std::stoi(v);
      else if (a == "--duration") o.Duration = std::stoi(v);
      else if (a == "--hb") o.Hb = std::stod(v);
      else if (a == "--buy") o.Buy = std::stod(v);
      else if (a == "--song") o.Song = std::stod(v);
      else if (a == "--call") o.Call = std::stod(v);
      else if (a == "--hold") o.Hold = std::stoi(v);
      else if (a == "--workers") o.Workers = std::stoi(v);
      else if (a == "--senders") o.Senders = std::stoi(v);
      else if (a == "--repeat") o.Repeat = std::stoi(v);
      else if (a == "--timeout") o.Timeout = std::stoi(v);
      else if (a == "--seed") o.Seed = std::stoull(v);
      else if (a == "--flood") o.Flood = std::stoi(v);
      else if (a == "--flooders") o.Flooders = std::stoi(v);
      else if (a == "--addresses") o.Addresses = std::stoi(v);
      else if (a == "--songs") o.Songs = std::stoi(v);
      else if (a == "--row-bytes") o.RowBytes = std::stoi(v);
      else if (a == "--notices") o.Notices = std::stoi(v);
      else if (a == "--loop") o.Loop = std::stoi(v);
      else if (a == "--loop-threads") o.LoopThreads = std::stoi(v);
      else if (a == "--loop-addresses") o.LoopAddresses = std::stoi(v);
      else if (a == "--loop-calls") o.LoopCalls = std::stoi(v);
      else if (a == "--many-addresses") o.ManyAddresses = std::stoi(v);
      else if (a == "--day-hours") o.DayHours = std::stoi(v);
      else return Usage();
    }
  } catch (const std::exception&) {
    return Usage();
  }
  if (o.Seats < 1 || o.Duration < 1 || o.Duration > 3600 || o.Hold < 0 || o.Hold > 600 || o.Timeout < 1 ||
      o.Timeout > 3600 || o.Repeat < 1 || o.Repeat > 100 || o.Flood < 1 || o.Flood > 600 ||
      (!o.Spawn.empty() && o.Home.empty()))
    return Usage();
  for (const auto& s : o.Scenarios)
    if (s != "storm" && s != "stormz" && s != "steady" && s != "idle" && s != "idleraw" && s != "hostile" &&
        s != "flood" && s != "resetflood" && s != "inflate" && s != "refused" &&
        (s != "library" || o.Spawn.empty() || o.Songs < 0 || o.RowBytes < 1) &&
        ((s != "notices" && s != "reconnect" && s != "manyaddr") || o.Spawn.empty()) &&
        (s != "day" || o.Home.empty()))
      return Usage();
  if (o.Notices < 1 || o.Loop < 1 || o.Loop > 3600 || o.LoopThreads < 1 || o.LoopThreads > 64 ||
      o.LoopAddresses < 1 || o.LoopAddresses > 60000 || o.LoopCalls < 0 || o.LoopCalls > 1000 ||
      o.ManyAddresses < 1 || o.ManyAddresses > 60000 || o.DayHours < 1 || o.DayHours > 24 || o.Addresses < 1 ||
      o.Addresses > 60000)
    return Usage();
  // Thousands of seats and a host with its own thousands of connections.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  TReport r;
  int rc = 0;
  for (const auto& s : o.Scenarios) {
    if (s == "hostile") {
      rc |= Hostile(o, r);
      continue;
    }
    if (s == "flood") {
      rc |= Flood(o, r);
      continue;
    }
    if (s == "library") {
      rc |= Library(o, r);
      continue;
    }
    if (s == "resetflood" || s == "inflate" || s == "refused") {
      rc |= Flooders(o, s, r);
      continue;
    }
    if (s == "notices" || s == "reconnect" || s == "manyaddr" || s == "day") {
      rc |= Budget(o, s, r);
      continue;
    }
    if (s == "storm" || s == "stormz") {
      // Each run on a fresh station, like every other scenario.
      std::vector<TStormRun> runs;
      for (int i = 0; i < o.Repeat; ++i) {
        TTarget t(o);
        if (!t.Up()) break;
        Progress(fmt::format("{} {}/{}: station on port {}, pid {}", s, i + 1, o.Repeat, t.Port(), t.Pid()));
        runs.push_back(Storm(o, t, s == "stormz"));
        t.Down();
      }
      if (runs.empty()) {
        r.Note(s, "error", "station not reachable");
        rc = 1;
      } else {
        ReportStorm(s, o, std::move(runs), r);
      }
      continue;
    }
    TTarget t(o);
    if (!t.Up()) {
      r.Note(s, "error", "station not reachable");
      rc = 1;
      continue;
    }
    Progress(fmt::format("{}: station on port {}, pid {}", s, t.Port(), t.Pid()));
    if (s == "steady") Steady(o, t, r);
    else Idle(o, t, r, s == "idle");
    t.Down();
  }
  r.Print();
  return rc;
}
