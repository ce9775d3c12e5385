#pragma once
// Flooders by the hundred for seatload: logged-in seats that send refused
// service calls as fast as the station takes them and never read.
//   resetflood  Flooders seats, each from an address of its own, flood until
//               the station holds them at their bound (their sends block),
//               then all reset at once. Measured: the time until the
//               station has closed their connections (its open descriptors
//               are back to what they were), the time until their seats are
//               logged out (seats that log in under a few of their names get
//               in), and a new seat's login and heartbeat p50, p99 and max
//               from the reset on, for Seconds.
//   inflate     Flooders seats, eight from each address, flood calls of a
//               few hundred bytes on the wire that inflate to 64 KiB beside
//               an honest seat (a heartbeat at a time, a purchase 1 s in),
//               for Seconds: the honest heartbeat's p50, p99 and max, the
//               purchase answered, the station's memory growth; then the
//               flooders leave and, once the honest seat's answers are quick
//               again, the station's memory after the flood.
//   refused     Flooders connections from Addresses addresses (spread
//               evenly, eight from each at 400 and 50) send calls that
//               inflate to 64 KiB without logging in (with RefusedLogin,
//               behind a login without a name); the station refuses and
//               closes each, and each reconnects as soon as it is closed (or
//               refused at connect), beside an honest seat (a heartbeat at a
//               time, a purchase 1 s in), for Seconds: the honest heartbeat's
//               p50, p99 and max, the purchase's answer, a new seat's login
//               2 s in, the connections made per second and the station's CPU.
// Plain non-blocking sockets, a few threads for all flooders; every wait is
// bounded.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "bench/load/seatload_flood.h"

namespace cvload {

struct TFloodersOptions {
  std::string Host = "127.0.0.1";
  uint16_t Port = 0;
  pid_t Pid = -1;  // the station's, for its memory and descriptors; -1: not measured
  int Flooders = 990;
  int Addresses = 0;  // refused: the flooders' addresses (0: one per flooder)
  bool RefusedLogin = false;  // refused: each connection sends a refused login first
  int Seconds = 10;
  int RssCapMb = 4096;  // a station without bounds would take the machine's memory
};

// False when the honest or new seat could not log in, or no flooder did.
bool RunResetFlood(const TFloodersOptions& Options, const TFloodReport& Report);
bool RunInflateFlood(const TFloodersOptions& Options, const TFloodReport& Report);
// False when the honest seat could not log in.
bool RunRefusedFlood(const TFloodersOptions& Options, const TFloodReport& Report);

}  // namespace cvload
