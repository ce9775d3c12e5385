#pragma once
// One hostile host of the café's LAN (one address) for seatload: what a
// customer who wants to hurt the station can do from his seat, all at once,
// while the honest seats work.
//   - keeps up to 2000 connections open that each sent one byte (one more
//     byte each every 40 s), opening new ones as the station closes them;
//   - logs in as a seat that never reads again, and sends song requests with
//     60,000-character names, service calls of the list and of made-up
//     problems, and heartbeats, as fast as the station takes them;
//   - now and then tries a login with a 10 KB seat name.
// Plain blocking sockets on two threads of its own; every wait is bounded.
//
// Threads: Start, Stop and the counters are for the owner thread; the
// counters may be read while it runs.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace cvload {

class THostileHost {
 public:
  // Address: the host's own loopback address (never one of the honest seats').
  THostileHost(std::string Host, uint16_t Port, std::string Address);
  ~THostileHost();  // Stop
  THostileHost(const THostileHost&) = delete;
  THostileHost& operator=(const THostileHost&) = delete;

  // Starts the flooding seat, and once it holds the song library (or after
  // 10 s without it) the idle connections.
  void Start();
  void Stop();

  std::atomic<uint64_t> Connects{0};      // idle connections opened
  std::atomic<uint64_t> ClosedByPeer{0};  // of those, closed by the station
  std::atomic<uint64_t> Requests{0};      // requests the flooding seat sent
  std::atomic<uint64_t> Logins{0};        // logins of the flooding seat (again after each close)
  std::atomic<int> HeldMax{0};            // most idle connections open at once

 private:
  void IdleLoop();
  void FloodLoop();
  int Open();
  bool Login(int Socket, const std::string& Name, bool ReadLibrary);

  std::string Host_, Address_;
  uint16_t Port_;
  std::vector<std::string> Songs_;  // library files
  std::atomic<bool> Stop_{false}, Ready_{false};
  std::thread Idle_, Flood_;
};

}  // namespace cvload
