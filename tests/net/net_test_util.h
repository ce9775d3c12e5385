#pragma once
// Small loopback helpers shared by the engine, server, station and seat tests.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/message_sink.h"

namespace nettest {

// The default bound of the waits below: generous, because a loaded machine
// (CI, or the whole suite at -j8 beside other builds) can hold a process off
// the processor for seconds; a wait that is met returns at once anyway.
inline constexpr int kWaitBoundMs = 30000;

// Waits up to ms for cond (polling every millisecond).
inline bool WaitUntil(const std::function<bool()>& cond, int ms = kWaitBoundMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The loopback address of simulated host N (0, 1, ...): 127.x.y.z, never
// 127.0.0.1, so that each simulated seat has an address of its own, as each
// PC of a café has.
inline std::string LoopbackAddress(int n) {
  return std::to_string(127) + "." + std::to_string(20 + n / (254 * 254)) + "." +
         std::to_string(n / 254 % 254 + 1) + "." + std::to_string(n % 254 + 1);
}

// A blocking TCP connection to 127.0.0.1:port from the local address From
// (empty: the system's choice, 127.0.0.1), or -1.
inline int Connect(int port, const std::string& From = "") {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  if (!From.empty()) {
    // The port is chosen by the connect, as without the bind.
    int one = 1;
    setsockopt(s, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    sockaddr_in l{};
    l.sin_family = AF_INET;
    if (inet_pton(AF_INET, From.c_str(), &l.sin_addr) != 1 || bind(s, reinterpret_cast<sockaddr*>(&l), sizeof l) != 0) {
      close(s);
      return -1;
    }
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

inline bool SendAll(int s, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = send(s, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly n bytes (or less on EOF/time-out).
inline std::string RecvN(int s, size_t n, int ms = kWaitBoundMs) {
  std::string out;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (out.size() < n) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd p{s, POLLIN, 0};
    int ready = poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[65536];
    ssize_t r = recv(s, buf, std::min(sizeof buf, n - out.size()), 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  return out;
}

// True when the peer closed the connection (EOF or reset) within ms.
inline bool PeerClosed(int s, int ms = kWaitBoundMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) return false;
    pollfd p{s, POLLIN, 0};
    int ready = poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buf[4096];
    ssize_t r = recv(s, buf, sizeof buf, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return true;
  }
}

// True when nothing arrives on s within ms and it stays open.
inline bool Quiet(int s, int ms) {
  pollfd p{s, POLLIN, 0};
  return poll(&p, 1, ms) == 0;
}

// A port that was free a moment ago. Another process may take it before the
// caller listens on it: a server that can listen on port 0 does so and
// reports its port; one that must be given its port up front is started
// through StartOnFreePort.
inline int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// Starts something that must be given its port up front (a program's command
// line, TNetServer::Start) on a free port: Start(port) is called with a port
// that was free a moment ago, and again with another while it fails, as it
// does when another process took the port in between. Start must leave
// nothing behind when it fails (a new server each time). Returns the port it
// started on, or 0 when every attempt failed.
inline int StartOnFreePort(const std::function<bool(int Port)>& Start, int Attempts = 20) {
  for (int i = 0; i < Attempts; ++i) {
    const int port = FreePort();
    if (Start(port)) return port;
  }
  return 0;
}

// A loopback port on which nothing listens for as long as this object lives:
// it holds the port bound without listening, so no other process can take it
// and a connect to it is refused at once.
class TClosedPort {
 public:
  TClosedPort() : Socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (Socket_ >= 0 && bind(Socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(Socket_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      Port = ntohs(a.sin_port);
  }
  ~TClosedPort() {
    if (Socket_ >= 0) close(Socket_);
  }
  TClosedPort(const TClosedPort&) = delete;
  TClosedPort& operator=(const TClosedPort&) = delete;

  int Port = 0;

 private:
  int Socket_;
};

inline void RaiseFileLimit(rlim_t want) {
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  if (r.rlim_cur < want) {
    r.rlim_cur = std::min(want, r.rlim_max);
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

// One window post recorded by TRecordingSink.
struct TPost {
  uint32_t Msg;
  intptr_t WParam, LParam;
  friend bool operator==(const TPost&, const TPost&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const TPost& p) {
  return os << "{" << p.Msg << ", " << p.WParam << ", " << p.LParam << "}";
}

// Stands in for a window: records every post. Safe from any thread.
class TRecordingSink final : public cv::IMessageSink {
 public:
  bool Post(uint32_t Msg, intptr_t W, intptr_t L) override {
    std::lock_guard lk(Mutex);
    Posts.push_back({Msg, W, L});
    return true;
  }
  // The posts so far, forgetting them.
  std::vector<TPost> Take() {
    std::lock_guard lk(Mutex);
    std::vector<TPost> out;
    out.swap(Posts);
    return out;
  }
  std::vector<TPost> Snapshot() {
    std::lock_guard lk(Mutex);
    return Posts;
  }

 private:
  std::mutex Mutex;
  std::vector<TPost> Posts;
};

}  // namespace nettest
