#pragma once
// The scenarios of seatload that try the station's log budget (needs --spawn:
// the station's log files and its terminal copy, cvstationd.out, are read
// from its program folder):
//   notices    one logged-in seat sends Notices packets of the two commands
//              the station keeps for its own notices (connected,
//              disconnected; header only, half of each): whether the seat
//              is still logged in (its heartbeat answered), whether its next
//              purchase is stored and logged, and how many lines the log and
//              the terminal copy grew by.
//   reconnect  Threads threads, each from its share of Addresses loopback
//              addresses, loop for Seconds: connect, log in under a new
//              name, Calls service calls the station refuses, reset; then as
//              long a loop of bare connect-and-reset. Beside them an honest
//              seat heartbeats (p50, p99, max) and buys once both loops are
//              over. Reported per loop: its rate, the growth of each day's
//              log file against a quarter of the daily cap, the terminal
//              copy's growth, the station's memory; and whether the purchase
//              is stored and in the request log.
// Every wait is bounded.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "bench/load/seatload_flood.h"

namespace cvload {

struct TBudgetOptions {
  std::string Host = "127.0.0.1";
  uint16_t Port = 0;
  pid_t Pid = -1;
  std::string Home;  // the station's program folder
  int Notices = 10000;
  int Seconds = 60;
  int Threads = 4;
  int Addresses = 200;
  int Calls = 30;
  // The station's daily cap of one log file (its default).
  int64_t DailyCapBytes = 64ll * 1024 * 1024;
};

// Both run against the running station; StopStation ends it (so that its log
// is written out) before the database and the log are read. False when the
// honest seat could not log in.
// Their rows go to Report as the flood's do.
bool RunNotices(const TBudgetOptions& Options, const std::function<void()>& StopStation, const TFloodReport& Report);
bool RunReconnect(const TBudgetOptions& Options, const std::function<void()>& StopStation, const TFloodReport& Report);

}  // namespace cvload
