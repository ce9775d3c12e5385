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
//              copy's growth (and, for loops of two minutes or more, that of
//              their last minute), the station's memory; and whether the
//              purchase is stored and in the request log.
//   manyaddr   the bare loop of reconnect from ManyAddresses addresses (each
//              connects and resets) for Seconds beside the honest seat: the
//              growth of each day's log file and of the terminal copy, and
//              the honest purchase afterwards.
//   day        a whole /24 (254 addresses) in a reconnect loop for DayHours
//              of a simulated day, on a station that runs inside this
//              process on a fake clock (as the station's tests run it) and
//              writes its log files into Home's log/ as cvstationd does: each
//              round every address connects, logs in under a new name, sends
//              kDayCalls refused service calls and resets, then the clock
//              moves kDayStepMs on; the honest seat heartbeats every round
//              and buys every 15 minutes. Reported: each day file against a
//              quarter of the daily cap, and how many honest purchases have
//              their line in the request log.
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
  int ManyAddresses = 20000;
  int DayHours = 24;
  // The station's daily cap of one log file (its default).
  int64_t DailyCapBytes = 64ll * 1024 * 1024;
};

// Notices, reconnect and manyaddr run against the running station;
// StopStation ends it (so that its log is written out) before the database
// and the log are read. False when the honest seat could not log in.
// Their rows go to Report as the flood's do.
bool RunNotices(const TBudgetOptions& Options, const std::function<void()>& StopStation, const TFloodReport& Report);
bool RunReconnect(const TBudgetOptions& Options, const std::function<void()>& StopStation, const TFloodReport& Report);
bool RunManyAddresses(const TBudgetOptions& Options, const std::function<void()>& StopStation,
                      const TFloodReport& Report);
// Starts its own station (Home's database, Home's log/; Port and Pid unused)
// and stops it before it reads the log. False when it could not start.
bool RunDay(const TBudgetOptions& Options, const TFloodReport& Report);

}  // namespace cvload
