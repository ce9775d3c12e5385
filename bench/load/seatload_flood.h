#pragma once
// The flood scenario of seatload: logged-in seats that send valid requests as
// fast as the station takes them and never read, beside one honest seat.
//   - RefusedCallers seats send service calls of a problem the station never
//     listed (refused, unanswered);
//   - HeartbeatSenders seats send heartbeats and never read the song lists
//     they are answered with (the station closes them once their answers
//     pile up; they log in again, as such a seat would);
//   - the honest seat sends a heartbeat, waits for its answer, and sends the
//     next 100 ms later, and buys once, 1 s into the flood.
// Measured: the honest heartbeat's p50, p99 and max during the flood, the
// purchase's answer and its row in the station's database, the station's
// resident memory (growth over the flood), the time a new seat waits for its
// first answer after the flood, and whether the station's request log (read
// after it stopped) holds the honest purchase.
//
// Bounded: the flood lasts Seconds; it stops early when the station's memory
// passes RssCapMb (a station without bounds would take the machine's memory),
// and each wait is bounded. The flooders use plain blocking sockets, one
// thread each.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/load/seatload_seats.h"

namespace cvload {

struct TFloodOptions {
  std::string Host = "127.0.0.1";
  uint16_t Port = 0;
  pid_t Pid = -1;          // the station's, for its memory; -1: not measured
  std::string Home;        // its program folder, for its database and log; empty: not checked
  int Seconds = 20;
  int RefusedCallers = 2;
  int HeartbeatSenders = 2;
  int RssCapMb = 2048;
};

// The scenario's output: Row(key, value, unit, decimals) and Note(key, text).
struct TFloodReport {
  std::function<void(const std::string&, double, const std::string&, int)> Row;
  std::function<void(const std::string&, const std::string&)> Note;
};

// Runs the flood against the running station; StopStation ends it (so that
// its log is written out) before the database and the log are read. False
// when the honest seat could not log in before the flood.
bool RunFlood(const TFloodOptions& Options, const std::function<void()>& StopStation, const TFloodReport& Report);

// The honest seat's requests beside a flood: one heartbeat at a time, each
// 100 ms after the last one's answer, until EndUs (NowUs()) or Stop; one
// purchase of Tag (two goods lines) at PurchaseAtUs. Seat 0 of Farm, logged in.
struct THonest {
  std::vector<uint32_t> WaitsUs;  // of every heartbeat, answered or not
  int Unanswered = 0;
  bool Bought = false, Answered = false, StoredAnswer = false;
  double PurchaseMs = -1;
};
THonest RunHonest(TSeatFarm& Farm, int64_t EndUs, int64_t PurchaseAtUs, uint64_t Tag, const std::atomic<bool>& Stop);
// Resident memory of a process in MiB, -1 when it cannot be read.
double RssMb(pid_t Pid);

// The rows of an honest seat's heartbeats: Prefix + "_heartbeats",
// "_heartbeats_unanswered", "_hb_p50_ms", "_hb_p99_ms", "_hb_max_ms".
void HeartbeatRows(const TFloodReport& Report, const std::string& Prefix, const THonest& Honest);

// Connects the farm's first seat, logs it in and waits (20 s at most) for all
// its lists; keeps its purchase answers. False (noted) when it did not log in.
bool LogInHonest(TSeatFarm& Farm, const TFloodReport& Report);
// What the honest seat saw beside a flood, and the station's memory.
struct TBeside {
  THonest Honest;
  double RssMax = -1;    // the most the station's memory was read at (MiB)
  bool Capped = false;   // it passed the cap: the flood was cut short
  double Seconds = 0;    // how long the flood went on
};
// Runs the honest seat (RunHonest, its purchase of Tag 1 s in) beside a
// flood for Seconds, or until the station's memory (read every 50 ms, Rss0
// at the start) passes CapMb; then StopFlood, and waits for the seat's last
// answer.
TBeside RunBeside(TSeatFarm& Honest, pid_t Pid, int Seconds, int CapMb, double Rss0, uint64_t Tag,
                  const std::function<void()>& StopFlood);

// Polls Done every 200 us until it is true or Us pass; Done's last value.
template <class TDone>
bool WaitUs(int64_t Us, TDone Done) {
  const int64_t end = NowUs() + Us;
  while (!Done()) {
    if (NowUs() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// A purchase made by TSeatFarm::SendBuy with Tag, traced after the station
// stopped: the rows of T1 in the database at DbPath whose goods carry it, and
// whether a request log under Home/log holds its line.
int StoredRows(const std::string& DbPath, uint64_t Tag);
bool LoggedPurchase(const std::string& Home, uint64_t Tag);

}  // namespace cvload
