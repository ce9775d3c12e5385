// The physical-limit reference of a login storm: the same number of loopback
// connections moving the same bytes with plain non-blocking sockets and
// epoll, no framing, no compression, no database. One thread serves, one
// thread plays every seat.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/load/seatload_seats.h"

namespace cvload {

namespace {

void NonBlocking(int Fd) { fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) | O_NONBLOCK); }

struct TPeer {
  int Fd = -1;
  uint64_t Want = 0;  // server: bytes still to send; client: bytes still to receive
  int Got = 0;        // server: request bytes received
  int Index = -1;
};

}  // namespace

double RunLoopbackReference(const std::vector<uint64_t>& Bytes, int RequestBytes, int TimeoutMs) {
  const int n = static_cast<int>(Bytes.size());
  if (n == 0) return 0;
  RequestBytes = std::max(RequestBytes, 4);
  int ls = socket(AF_INET, SOCK_STREAM, 0);
  timeval acceptWait{5, 0};  // accept gives up when the seats cannot connect
  if (ls >= 0) setsockopt(ls, SOL_SOCKET, SO_RCVTIMEO, &acceptWait, sizeof acceptWait);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t alen = sizeof a;
  if (ls < 0 || bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ls, 4096) != 0 ||
      getsockname(ls, reinterpret_cast<sockaddr*>(&a), &alen) != 0) {
    if (ls >= 0) close(ls);
    return -1;
  }
  const int64_t deadline = NowUs() + TimeoutMs * 1000LL;
  std::atomic<bool> failed{false};
  static const std::vector<char> kJunk(1 << 16, 'x');

  // Server: accept all n, then answer each request with its seat's bytes.
  std::thread server([&] {
    std::vector<TPeer> peers(static_cast<size_t>(n));
    int ep = epoll_create1(0);
    for (int i = 0; i < n; ++i) {
      int fd = accept(ls, nullptr, nullptr);
      if (fd < 0) {
        failed = true;
        close(ep);
        return;
      }
      NonBlocking(fd);
      peers[i].Fd = fd;
      epoll_event e{};
      e.events = EPOLLIN | EPOLLOUT | EPOLLET;
      e.data.u32 = static_cast<uint32_t>(i);
      epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
    }
    int done = 0;
    std::vector<epoll_event> ev(256);
    char req[256];
    while (done < n && NowUs() < deadline && !failed.load()) {
      const int k = epoll_wait(ep, ev.data(), static_cast<int>(ev.size()), 100);
      for (int j = 0; j < k; ++j) {
        TPeer& p = peers[ev[j].data.u32];
        // Requests are tiny: read whatever is there; the first 4 bytes name the seat.
        while (p.Got < RequestBytes) {
          const ssize_t r = recv(p.Fd, req, std::min<int>(sizeof req, RequestBytes - p.Got), 0);
          if (r <= 0) break;
          if (p.Got == 0 && r >= 4) {
            uint32_t idx;
            std::memcpy(&idx, req, 4);
            p.Index = static_cast<int>(idx);
            p.Want = idx < Bytes.size() ? Bytes[idx] : 0;
          }
          p.Got += static_cast<int>(r);
        }
        if (p.Got < RequestBytes || p.Index < 0) continue;
        while (p.Want > 0) {
          const ssize_t w = send(p.Fd, kJunk.data(), std::min<uint64_t>(p.Want, kJunk.size()), MSG_NOSIGNAL);
          if (w <= 0) break;
          p.Want -= static_cast<uint64_t>(w);
        }
        if (p.Want == 0) {
          p.Index = -2;  // answered
          ++done;
        }
      }
    }
    close(ep);
    // Hold the sockets until the client has read everything.
    while (NowUs() < deadline && !failed.load()) {
      char c;
      int open = 0;
      for (auto& p : peers) {
        if (p.Fd < 0) continue;
        const ssize_t r = recv(p.Fd, &c, 1, MSG_DONTWAIT);
        if (r == 0) {
          close(p.Fd);
          p.Fd = -1;
        } else {
          ++open;
        }
      }
      if (open == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (auto& p : peers)
      if (p.Fd >= 0) close(p.Fd);
  });

  // Client: connect all, then send every request at once and read until done.
  std::vector<TPeer> seats(static_cast<size_t>(n));
  for (int i = 0; i < n && !failed.load(); ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      if (fd >= 0) close(fd);
      failed = true;
      break;
    }
    seats[i].Fd = fd;
    seats[i].Want = Bytes[i];
  }
  double seconds = -1;
  if (!failed.load()) {
    int ep = epoll_create1(0);
    std::vector<char> req(static_cast<size_t>(RequestBytes), 'r');
    const int64_t t0 = NowUs();
    int done = 0;
    for (int i = 0; i < n; ++i) {
      const uint32_t idx = static_cast<uint32_t>(i);
      std::memcpy(req.data(), &idx, 4);
      send(seats[i].Fd, req.data(), req.size(), MSG_NOSIGNAL);
      NonBlocking(seats[i].Fd);
      epoll_event e{};
      e.events = EPOLLIN | EPOLLET;
      e.data.u32 = idx;
      epoll_ctl(ep, EPOLL_CTL_ADD, seats[i].Fd, &e);
      if (seats[i].Want == 0) ++done;
    }
    std::vector<epoll_event> ev(256);
    std::vector<char> buf(1 << 16);
    while (done < n && NowUs() < deadline) {
      const int k = epoll_wait(ep, ev.data(), static_cast<int>(ev.size()), 100);
      for (int j = 0; j < k; ++j) {
        TPeer& p = seats[ev[j].data.u32];
        for (;;) {
          const ssize_t r = recv(p.Fd, buf.data(), buf.size(), 0);
          if (r <= 0) break;
          const uint64_t got = static_cast<uint64_t>(r);
          const bool wasOpen = p.Want > 0;
          p.Want = got >= p.Want ? 0 : p.Want - got;
          if (wasOpen && p.Want == 0) ++done;
        }
      }
    }
    if (done == n) seconds = static_cast<double>(NowUs() - t0) / 1e6;
    close(ep);
  }
  for (auto& s : seats)
    if (s.Fd >= 0) close(s.Fd);
  failed = failed.load() || seconds < 0;
  server.join();
  close(ls);
  return seconds;
}

}  // namespace cvload
