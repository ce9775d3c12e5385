// The connection engine against a standalone-Asio server on loopback, both
// built here with the same flags and run in one process, each with the same
// number of threads; Asio in its fast form (one io_context per thread, each
// connection on one of them), the load generator with as many threads as the
// servers. The two servers take turns (engine first in odd repetitions, Asio
// first in even ones), and each case is repeated: median and spread.
//
// Modes:
//   pingpong  N connections each keep a 4096-byte block bouncing between the
//             load generator and the server (both echo whatever arrives);
//             throughput in MiB/s received by the load generator
//   echo      N connections each send one message, wait for the whole echo,
//             send again: round trips per second and p50/p99 latency
//   idle      resident memory per idle connection, each server measured in a
//             child process of its own (so neither reuses the other's heap)
//   flood     flooders (--flooders: 1, and as many as threads) flood the server
//             at full loopback speed (each writes 64 KiB blocks without pause
//             and reads the echo and drops it) while the honest connections
//             each send a 64-byte message every 10 ms and wait for its echo:
//             p50, p99 and max of the honest round trips, the flood's MiB/s
//             and how much the process's memory grew meanwhile (echoes a
//             server could not send and keeps). The engine's send queue is
//             bounded as the station bounds it (a flooder that does not read
//             fast enough is closed, and connects anew); Asio's echo reads
//             again only once its echo is written. The flooders connect
//             first, so servers that deal connections out to their threads
//             in turn put one beside each of the first threads
//   churn     flooders (the last --flooders count: as many as threads) keep
//             the workers busy while churner
//             threads connect and at once reset (SO_LINGER 0) --churn
//             connections, and the honest connections go on as in flood:
//             the resets per second, the most connections the server held
//             beside the steady ones, the time from the churn's end until it
//             held only those again, and the honest round trips
//
// Usage: see kUsage below (--help).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/socket_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

// The bound the station puts on a connection's send queue.
constexpr int64_t kEchoSendQueue = 4 * 1024 * 1024;

// ---------------------------------------------------------------- servers

class IEchoServer {
 public:
  virtual ~IEchoServer() = default;
  virtual int Port() = 0;
  virtual int Live() = 0;  // connections the server holds
};

class TEngineEcho final : public IEchoServer {
 public:
  explicit TEngineEcho(int threads) : srv_(static_cast<uint16_t>(threads)) {
    srv_.SetMaxDataLen(IO_BUFFER_SIZE);  // an echo of a whole read is one send
    srv_.SetTimeOut(3600);
    srv_.SetMaxSendQueue(kEchoSendQueue);
    // The same socket options as the Asio server's: no Nagle delay.
    srv_.SetOnConnect([this](const std::string&, int id) {
      if (const TClientRef c = srv_.FindClient(id)) {
        int one = 1;
        setsockopt(c->Socket.load(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      }
    });
    srv_.SetOnCreateClient([] {
      auto owned = std::make_unique<TSocketClient>();
      TSocketClient* c = owned.get();
      c->SetOnRead([c](char* buf, int len) {
        c->Send(buf, len);
        return true;
      });
      return owned;
    });
    if (!srv_.Listen("127.0.0.1", 0)) std::abort();
  }
  int Port() override { return srv_.ListenPort(); }
  int Live() override { return srv_.GetClientCount(); }

 private:
  TSocketServer srv_;
};

// Asio's fast form: one io_context and one thread per core's share, the
// acceptor on the first, every accepted socket moved to the next context in
// turn, and each session reading again only once its echo is written.
class TAsioEcho final : public IEchoServer {
 public:
  explicit TAsioEcho(int threads) {
    for (int i = 0; i < threads; ++i) {
      ctxs_.push_back(std::make_unique<asio::io_context>(1));
      guards_.emplace_back(asio::make_work_guard(*ctxs_.back()));
    }
    acceptor_ = std::make_unique<asio::ip::tcp::acceptor>(*ctxs_[0],
                                                          asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    Accept();
    for (auto& c : ctxs_) threads_.emplace_back([ctx = c.get()] { ctx->run(); });
  }
  ~TAsioEcho() override {
    for (auto& c : ctxs_) c->stop();
    for (auto& t : threads_) t.join();
    acceptor_.reset();
    guards_.clear();
    ctxs_.clear();
  }
  int Port() override { return acceptor_->local_endpoint().port(); }
  int Live() override { return live_.load(); }

 private:
  class TSession : public std::enable_shared_from_this<TSession> {
   public:
    TSession(asio::ip::tcp::socket s, std::atomic<int>& live) : socket_(std::move(s)), live_(live) { ++live_; }
    ~TSession() { --live_; }
    void Read() {
      socket_.async_read_some(asio::buffer(data_), [self = shared_from_this()](std::error_code ec, size_t n) {
        if (!ec) self->Write(n);
      });
    }

   private:
    void Write(size_t n) {
      asio::async_write(socket_, asio::buffer(data_, n), [self = shared_from_this()](std::error_code ec, size_t) {
        if (!ec) self->Read();
      });
    }
    asio::ip::tcp::socket socket_;
    std::atomic<int>& live_;
    char data_[4096];
  };

  void Accept() {
    asio::io_context& next = *ctxs_[next_++ % ctxs_.size()];
    acceptor_->async_accept(next, [this](std::error_code ec, asio::ip::tcp::socket s) {
      if (!ec) {
        s.set_option(asio::ip::tcp::no_delay(true));
        std::make_shared<TSession>(std::move(s), live_)->Read();
      }
      Accept();
    });
  }

  std::vector<std::unique_ptr<asio::io_context>> ctxs_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
  std::unique_ptr<asio::ip::tcp::acceptor> acceptor_;
  std::vector<std::thread> threads_;
  size_t next_ = 0;
  std::atomic<int> live_{0};
};

std::unique_ptr<IEchoServer> MakeServer(bool engine, int threads) {
  if (engine) return std::make_unique<TEngineEcho>(threads);
  return std::make_unique<TAsioEcho>(threads);
}

// ---------------------------------------------------------------- load

int ConnectTo(int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    perror("connect");
    std::exit(1);
  }
  int one = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return s;
}

// Connects conns sockets (non-blocking from then on) and waits until the
// server holds them all.
std::vector<int> ConnectAll(IEchoServer& srv, int conns) {
  std::vector<int> socks;
  for (int i = 0; i < conns; ++i) socks.push_back(ConnectTo(srv.Port()));
  for (int s : socks) fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (srv.Live() < conns && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return socks;
}

// Runs body(t, mine) on `threads` threads, connection i belonging to thread
// i % threads, each thread with its own epoll set of its connections.
void OnThreads(const std::vector<int>& socks, int threads,
               const std::function<void(int ep, std::vector<int>& mine)>& body) {
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; ++t) {
    ts.emplace_back([&, t] {
      std::vector<int> mine;
      for (size_t i = static_cast<size_t>(t); i < socks.size(); i += static_cast<size_t>(threads)) mine.push_back(socks[i]);
      if (mine.empty()) return;
      int ep = epoll_create1(EPOLL_CLOEXEC);
      for (size_t i = 0; i < mine.size(); ++i) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, mine[i], &ev);
      }
      body(ep, mine);
      close(ep);
    });
  }
  for (auto& t : ts) t.join();
}

// Writes all of p (the socket is non-blocking: waits for room when full).
void SendFull(int s, const char* p, size_t n) {
  while (n > 0) {
    ssize_t r = send(s, p, n, MSG_NOSIGNAL);
    if (r > 0) {
      p += r;
      n -= static_cast<size_t>(r);
    } else if (r < 0 && errno != EAGAIN && errno != EINTR) {
      perror("send");
      std::exit(1);
    }
  }
}

// Closes the load generator's sockets and waits (10 s at most) until the
// server has let go of every connection.
void CloseAll(IEchoServer& srv, const std::vector<int>& socks) {
  for (int s : socks) close(s);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (srv.Live() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Pingpong: every connection starts with one block and echoes whatever it
// receives, so one block per connection stays in flight. MiB/s received.
double RunPingpong(IEchoServer& srv, int conns, int threads, int block, double seconds) {
  std::vector<int> socks = ConnectAll(srv, conns);
  std::atomic<uint64_t> total{0};
  std::atomic<bool> measuring{false}, stop{false};
  const std::string msg(static_cast<size_t>(block), 'p');
  std::thread clock([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(0.3, seconds / 5)));  // warm-up
    measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
  });
  OnThreads(socks, threads, [&](int ep, std::vector<int>& mine) {
    for (int s : mine) SendFull(s, msg.data(), msg.size());
    std::vector<char> buf(65536);
    uint64_t got = 0;
    bool counted = false;
    epoll_event evs[256];
    while (!stop.load(std::memory_order_relaxed)) {
      int n = epoll_wait(ep, evs, 256, 10);
      if (!counted && measuring.load(std::memory_order_relaxed)) {
        counted = true;
        got = 0;
      }
      for (int k = 0; k < n; ++k) {
        int s = mine[evs[k].data.u64];
        for (;;) {
          ssize_t r = recv(s, buf.data(), buf.size(), 0);
          if (r <= 0) break;
          got += static_cast<uint64_t>(r);
          SendFull(s, buf.data(), static_cast<size_t>(r));
          if (r < static_cast<ssize_t>(buf.size())) break;
        }
      }
    }
    total += got;
  });
  clock.join();
  CloseAll(srv, socks);
  return static_cast<double>(total.load()) / 1048576.0 / seconds;
}

struct TEcho {
  double RoundTripsPerSec = 0, P50Us = 0, P99Us = 0;
};

// Echo: every connection keeps one message in flight: send, wait for the
// whole echo, send again.
TEcho RunEcho(IEchoServer& srv, int conns, int threads, int size, double seconds) {
  std::vector<int> socks = ConnectAll(srv, conns);
  std::mutex mu;
  std::vector<double> all;
  std::atomic<uint64_t> trips{0};
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto start = Clock::now();
  const std::string msg(static_cast<size_t>(size), 'e');
  OnThreads(socks, threads, [&](int ep, std::vector<int>& mine) {
    std::vector<size_t> got(mine.size(), 0);
    std::vector<Clock::time_point> sent(mine.size(), Clock::now());
    std::vector<double> lat;
    lat.reserve(1 << 20);
    for (size_t i = 0; i < mine.size(); ++i) SendFull(mine[i], msg.data(), msg.size());
    std::vector<char> buf(65536);
    epoll_event evs[256];
    while (Clock::now() < end) {
      int n = epoll_wait(ep, evs, 256, 10);
      for (int k = 0; k < n; ++k) {
        size_t i = evs[k].data.u64;
        for (;;) {
          ssize_t r = recv(mine[i], buf.data(), buf.size(), 0);
          if (r <= 0) break;
          got[i] += static_cast<size_t>(r);
        }
        if (got[i] >= msg.size()) {
          auto now = Clock::now();
          lat.push_back(std::chrono::duration<double, std::micro>(now - sent[i]).count());
          got[i] = 0;
          sent[i] = now;
          SendFull(mine[i], msg.data(), msg.size());
        }
      }
    }
    trips += lat.size();
    std::lock_guard lk(mu);
    all.insert(all.end(), lat.begin(), lat.end());
  });
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  CloseAll(srv, socks);
  std::sort(all.begin(), all.end());
  TEcho r;
  r.RoundTripsPerSec = static_cast<double>(trips.load()) / elapsed;
  if (!all.empty()) {
    r.P50Us = all[all.size() / 2];
    r.P99Us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  return r;
}

long RssKb() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, rss = 0;
  f >> pages >> rss;
  return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

// Connections that keep the server's workers busy: each has a thread that
// writes 64 KiB blocks without pause and reads and drops whatever comes back.
// One that the server closes (its send queue passed the bound) connects anew
// at once, so the flood keeps its strength; such closes are counted.
class TFlooders {
 public:
  TFlooders(int port, const std::vector<int>& socks) {
    for (int s : socks) threads_.emplace_back([this, port, s] { Run(port, s); });
  }
  ~TFlooders() { Stop(); }
  TFlooders(const TFlooders&) = delete;
  TFlooders& operator=(const TFlooders&) = delete;
  // Counts the bytes written from now on.
  void Measure() {
    if (!measuring_.exchange(true)) since_ = Clock::now();
  }
  // Ends the flood: MiB/s written since Measure.
  double Stop() {
    stop_ = true;
    for (auto& t : threads_) t.join();
    threads_.clear();
    const double s = std::chrono::duration<double>(Clock::now() - since_).count();
    return measuring_ && s > 0 ? static_cast<double>(written_.load()) / 1048576.0 / s : 0;
  }
  int Closed() const { return closed_.load(); }

 private:
  void Run(int port, int s) {
    int big = 4 << 20;
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    const std::string block(65536, 'f');
    std::vector<char> buf(1 << 18);
    uint64_t mine = 0;
    bool counted = false;
    while (!stop_.load(std::memory_order_relaxed)) {
      if (!counted && measuring_.load(std::memory_order_relaxed)) {
        counted = true;
        mine = 0;
      }
      pollfd p{s, POLLIN | POLLOUT, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      bool gone = (p.revents & (POLLERR | POLLHUP)) != 0;
      if (p.revents & POLLIN) {
        for (;;) {
          const ssize_t r = recv(s, buf.data(), buf.size(), MSG_DONTWAIT);
          if (r > 0) continue;
          if (r == 0 || (errno != EAGAIN && errno != EINTR)) gone = true;
          break;
        }
      }
      if (!gone && (p.revents & POLLOUT)) {
        const ssize_t r = send(s, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) mine += static_cast<uint64_t>(r);
        else if (r < 0 && errno != EAGAIN && errno != EINTR) gone = true;
      }
      if (gone) {
        close(s);
        ++closed_;
        s = ConnectTo(port);
        fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
        setsockopt(s, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
      }
    }
    close(s);
    if (counted) written_ += mine;
  }

  std::vector<std::thread> threads_;
  std::atomic<bool> stop_{false}, measuring_{false};
  std::atomic<uint64_t> written_{0};
  std::atomic<int> closed_{0};
  Clock::time_point since_{};
};

// The honest connections, on the calling thread: each sends a 64-byte message
// every 10 ms (or at once when its echo came later) and waits for the whole
// echo, so a stalled connection shows as one long round trip. Sends while
// goOn(now) says so (asked at least every 10 ms), then waits for the echoes
// still due (30 s at most: an echo that never comes ends it too). Returns the
// round trips (us) sent from warm on.
std::vector<double> RunHonest(const std::vector<int>& socks, Clock::time_point warm,
                              const std::function<bool(Clock::time_point)>& goOn) {
  const auto period = std::chrono::milliseconds(10);
  const size_t n = socks.size();
  const std::string msg(64, 'h');
  std::vector<size_t> got(n, 0);
  std::vector<bool> inFlight(n, false);
  std::vector<Clock::time_point> sentAt(n), nextAt(n);
  const auto start = Clock::now();
  for (size_t i = 0; i < n; ++i) nextAt[i] = start + period * static_cast<int>(i) / static_cast<int>(n);
  int ep = epoll_create1(EPOLL_CLOEXEC);
  for (size_t i = 0; i < n; ++i) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = i;
    epoll_ctl(ep, EPOLL_CTL_ADD, socks[i], &ev);
  }
  std::vector<double> lat;
  std::vector<char> buf(4096);
  epoll_event evs[256];
  bool sending = true;
  Clock::time_point stoppedAt{};
  for (;;) {
    const auto now = Clock::now();
    if (sending && !goOn(now)) {
      sending = false;
      stoppedAt = now;
    }
    bool waiting = false;
    for (size_t i = 0; i < n; ++i) waiting = waiting || inFlight[i];
    if (!sending && (!waiting || now >= stoppedAt + std::chrono::seconds(30))) break;
    auto next = now + period;
    for (size_t i = 0; i < n; ++i) {
      if (inFlight[i]) continue;
      if (sending && nextAt[i] <= now) {
        sentAt[i] = now;
        inFlight[i] = true;
        got[i] = 0;
        SendFull(socks[i], msg.data(), msg.size());
        nextAt[i] = now + period;
      }
      if (nextAt[i] < next) next = nextAt[i];
    }
    const int wait = static_cast<int>(std::clamp<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count(), 0, 10));
    const int k = epoll_wait(ep, evs, 256, wait);
    for (int e = 0; e < k; ++e) {
      const size_t i = evs[e].data.u64;
      for (;;) {
        ssize_t r = recv(socks[i], buf.data(), buf.size(), 0);
        if (r <= 0) break;
        got[i] += static_cast<size_t>(r);
      }
      if (inFlight[i] && got[i] >= msg.size()) {
        inFlight[i] = false;
        if (sentAt[i] >= warm) lat.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sentAt[i]).count());
      }
    }
  }
  close(ep);
  return lat;
}

struct TFlood {
  std::vector<double> LatUs;  // honest round trips
  double FloodMiBs = 0;       // bytes the flooders wrote, per second
  double GrowthMiB = 0;       // the process's largest resident growth during the flood
  int Closed = 0;             // flooders the server closed (and that connected anew)
};

// Flood: see the modes above. The flooders connect first, so servers that
// deal connections out to their threads in turn put one beside each of the
// first threads, and every threads-th honest one beside the first.
TFlood RunFlood(IEchoServer& srv, int flooders, int honest, double seconds) {
  std::vector<int> socks = ConnectAll(srv, flooders + honest);
  TFlooders flood(srv.Port(), std::vector<int>(socks.begin(), socks.begin() + flooders));
  const std::vector<int> mine(socks.begin() + flooders, socks.end());
  const auto warm = Clock::now() + std::chrono::milliseconds(300);
  const auto end = warm + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // What a server keeps while it cannot send its echoes (a queue that grows
  // with the flood) shows in the process's memory.
  const long rssBefore = RssKb();
  long rssMost = rssBefore;
  auto nextRss = Clock::now();
  TFlood out;
  out.LatUs = RunHonest(mine, warm, [&](Clock::time_point now) {
    if (now >= nextRss) {
      rssMost = std::max(rssMost, RssKb());
      nextRss = now + std::chrono::milliseconds(50);
    }
    if (now >= warm) flood.Measure();
    return now < end;
  });
  out.FloodMiBs = flood.Stop();
  out.Closed = flood.Closed();
  out.GrowthMiB = static_cast<double>(rssMost - rssBefore) / 1024.0;
  CloseAll(srv, mine);
  return out;
}

struct TChurn {
  std::vector<double> LatUs;  // honest round trips
  double PerSec = 0;          // connect-and-reset per second, over the churn
  int Failed = 0;             // connects that failed
  int PeakLive = 0;           // connections the server held beyond the steady ones, at most
  double BackMs = -1;         // from the churn's end until only the steady ones were left; -1: not within 30 s
  double FloodMiBs = 0;
};

// Churn: see the modes above.
TChurn RunChurn(IEchoServer& srv, int flooders, int honest, int churners, int total) {
  std::vector<int> socks = ConnectAll(srv, flooders + honest);
  const int steady = flooders + honest;
  const int port = srv.Port();
  TFlooders flood(port, std::vector<int>(socks.begin(), socks.begin() + flooders));
  const std::vector<int> mine(socks.begin() + flooders, socks.end());
  std::atomic<bool> go{false};
  std::atomic<int> left{total}, finished{0}, failed{0};
  std::vector<std::thread> ts;
  for (int c = 0; c < churners; ++c) {
    ts.emplace_back([&] {
      while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      while (left.fetch_sub(1) > 0) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
          ++failed;
        } else {
          // Closed with a reset: the server's end learns at once, no wait in
          // TIME_WAIT on either side.
          linger l{1, 0};
          setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        if (s >= 0) close(s);
      }
      ++finished;
    });
  }
  const auto warm = Clock::now() + std::chrono::milliseconds(300);
  Clock::time_point began{}, ended{}, nextLook{};
  TChurn out;
  out.LatUs = RunHonest(mine, warm, [&](Clock::time_point now) {
    if (!go && now >= warm) {
      began = now;
      go = true;
      flood.Measure();
    }
    if (ended == Clock::time_point{} && finished.load() == churners) ended = now;
    if (now < nextLook) return true;
    nextLook = now + std::chrono::milliseconds(5);
    const int live = srv.Live();
    out.PeakLive = std::max(out.PeakLive, live - steady);
    if (ended == Clock::time_point{}) return true;
    if (live <= steady) {
      out.BackMs = std::chrono::duration<double, std::milli>(now - ended).count();
      return false;
    }
    return now < ended + std::chrono::seconds(30);
  });
  for (auto& t : ts) t.join();
  out.FloodMiBs = flood.Stop();
  out.PerSec = static_cast<double>(total) / std::max(1e-3, std::chrono::duration<double>(ended - began).count());
  out.Failed = failed.load();
  CloseAll(srv, mine);
  return out;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * p))];
}

// Resident memory one server adds per idle connection (bytes), measured in a
// child process so that it starts from the same heap as the other server.
double IdleBytesPerConn(bool engine, int threads, int conns) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    double per = -1;
    {
      auto srv = MakeServer(engine, threads);
      // One connection first, so that the threads' own first-use costs are
      // not counted per connection.
      std::vector<int> warm = ConnectAll(*srv, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const long before = RssKb();
      std::vector<int> socks = ConnectAll(*srv, conns + 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (srv->Live() >= conns + 1) per = static_cast<double>(RssKb() - before) * 1024.0 / conns;
      for (int s : socks) close(s);
      for (int s : warm) close(s);
    }
    ssize_t w = write(fds[1], &per, sizeof per);
    _exit(w == sizeof per ? 0 : 1);
  }
  close(fds[1]);
  double per = -1;
  if (read(fds[0], &per, sizeof per) != sizeof per) per = -1;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return per;
}

// ---------------------------------------------------------------- report

struct TStats {
  double Median = 0, Min = 0, Max = 0;
};

TStats Stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {-1, -1, -1};  // not measured
  return {v[v.size() / 2], v.front(), v.back()};
}

// "median (min-max, spread %)": the spread is (max - min) / median.
std::string Show(const TStats& s, const char* fmtOne) {
  if (s.Max < 0) return "-";  // not measured (--only)
  char a[64], b[64], c[64], out[256];
  std::snprintf(a, sizeof a, fmtOne, s.Median);
  std::snprintf(b, sizeof b, fmtOne, s.Min);
  std::snprintf(c, sizeof c, fmtOne, s.Max);
  std::snprintf(out, sizeof out, "%s (%s-%s, %4.1f%%)", a, b, c, s.Median > 0 ? 100.0 * (s.Max - s.Min) / s.Median : 0.0);
  return out;
}

std::vector<int> ParseList(const std::string& s) {
  std::vector<int> out;
  size_t p = 0;
  while (p < s.size()) {
    size_t q = s.find(',', p);
    if (q == std::string::npos) q = s.size();
    out.push_back(std::atoi(s.substr(p, q - p).c_str()));
    p = q + 1;
  }
  return out;
}

bool Has(const std::string& modes, const char* m) { return ("," + modes + ",").find(std::string(",") + m + ",") != std::string::npos; }

const char kUsage[] =
    "usage: bench_net_echo [--mode pingpong,echo,idle,flood,churn] [--threads N (4)]\n"
    "         [--conns 1,100,1000] [--seconds S (3)] [--reps N (3)] [--block BYTES (4096)]\n"
    "         [--idle-conns N (2000)] [--honest N (16)] [--flooders 1,N (1 and the threads)]\n"
    "         [--churn N (40000)] [--churners N (2)] [--only engine|asio]\n"
    "  pingpong, echo and idle run unless --mode names others; --only runs one server alone\n"
    "  (for a profiler; no ratio)\n";

// The ratio of two medians, or "-" when a side did not run.
std::string Ratio(const TStats& e, const TStats& a) {
  if (e.Max < 0 || a.Max < 0 || a.Median <= 0) return "-";
  char out[32];
  std::snprintf(out, sizeof out, "%.2f", e.Median / a.Median);
  return out;
}

// One value, or "-" when it was not measured.
std::string One(const TStats& s, const char* fmtOne) {
  if (s.Max < 0) return "-";
  char out[64];
  std::snprintf(out, sizeof out, fmtOne, s.Median);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modes = "pingpong,echo,idle";
  int threads = 4, reps = 3, block = 4096, idleConns = 2000, honest = 16, churn = 40000, churners = 2;
  double seconds = 3;
  std::string only;
  std::vector<int> conns = {1, 100, 1000}, flooders;
  for (int i = 1; i < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n%s", a.c_str(), kUsage);
      return 2;
    }
    const std::string v = argv[i + 1];
    if (a == "--mode") modes = v;
    else if (a == "--threads") threads = std::max(1, std::atoi(v.c_str()));
    else if (a == "--conns") conns = ParseList(v);
    else if (a == "--seconds") seconds = std::max(0.1, std::atof(v.c_str()));
    else if (a == "--reps") reps = std::max(1, std::atoi(v.c_str()));
    else if (a == "--block") block = std::clamp(std::atoi(v.c_str()), 1, 1 << 20);
    else if (a == "--idle-conns") idleConns = std::max(1, std::atoi(v.c_str()));
    else if (a == "--honest") honest = std::max(1, std::atoi(v.c_str()));
    else if (a == "--flooders") flooders = ParseList(v);
    else if (a == "--churn") churn = std::max(1, std::atoi(v.c_str()));
    else if (a == "--churners") churners = std::max(1, std::atoi(v.c_str()));
    else if (a == "--only" && (v == "engine" || v == "asio")) only = v;
    else {
      std::fprintf(stderr, "unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (flooders.empty()) {
    flooders.push_back(1);
    if (threads > 1) flooders.push_back(threads);
  }
  for (int& f : flooders) f = std::max(1, f);
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  r.rlim_cur = r.rlim_max;
  setrlimit(RLIMIT_NOFILE, &r);
  std::printf("threads: %d for each server and for the load generator; %d repetitions, order alternated; "
              "median (min-max, spread = (max-min)/median)\n",
              threads, reps);

  // Runs one measurement per server per repetition, alternating which goes
  // first.
  auto each = [&](const std::function<void(bool engine, IEchoServer&)>& run) {
    for (int rep = 0; rep < reps; ++rep) {
      for (int k = 0; k < 2; ++k) {
        const bool engine = (rep % 2 == 0) == (k == 0);
        if (!only.empty() && engine != (only == "engine")) continue;
        auto srv = MakeServer(engine, threads);
        run(engine, *srv);
      }
    }
  };

  if (Has(modes, "pingpong")) {
    std::printf("\npingpong, %d-byte blocks, %.1f s each\n%-6s | %-34s | %-34s | %s\n", block, seconds, "conns",
                "engine MiB/s", "asio MiB/s", "engine/asio");
    for (int n : conns) {
      std::vector<double> e, a;
      each([&](bool engine, IEchoServer& s) { (engine ? e : a).push_back(RunPingpong(s, n, threads, block, seconds)); });
      const TStats se = Stats(e), sa = Stats(a);
      std::printf("%-6d | %-34s | %-34s | %s\n", n, Show(se, "%.0f").c_str(), Show(sa, "%.0f").c_str(),
                  Ratio(se, sa).c_str());
      std::fflush(stdout);
    }
  }
  if (Has(modes, "echo")) {
    std::printf("\necho round trips, %.1f s each; p50 and p99 in us\n%-6s %6s | %-34s %8s %8s | %-34s %8s %8s | %s\n",
                seconds, "conns", "size", "engine rt/s", "p50", "p99", "asio rt/s", "p50", "p99", "engine/asio");
    for (int n : conns) {
      for (int size : {64, 4096}) {
        std::vector<double> e, a, e50, a50, e99, a99;
        each([&](bool engine, IEchoServer& s) {
          const TEcho x = RunEcho(s, n, threads, size, seconds);
          (engine ? e : a).push_back(x.RoundTripsPerSec);
          (engine ? e50 : a50).push_back(x.P50Us);
          (engine ? e99 : a99).push_back(x.P99Us);
        });
        const TStats se = Stats(e), sa = Stats(a);
        std::printf("%-6d %6d | %-34s %8s %8s | %-34s %8s %8s | %s\n", n, size, Show(se, "%.0f").c_str(),
                    One(Stats(e50), "%.1f").c_str(), One(Stats(e99), "%.1f").c_str(), Show(sa, "%.0f").c_str(),
                    One(Stats(a50), "%.1f").c_str(), One(Stats(a99), "%.1f").c_str(), Ratio(se, sa).c_str());
        std::fflush(stdout);
      }
    }
  }
  if (Has(modes, "flood")) {
    // Per repetition: the honest round trips' p50, p99 and max (ms) and the
    // flood's MiB/s; shown as median (min-max) over the repetitions.
    std::printf("\nflood: flooders write 64 KiB blocks without pause, %d honest connections send 64 bytes every "
                "10 ms, %.1f s each; the engine's send queue bounded at %lld bytes\n"
                "%-8s %-7s | %-28s | %-28s | %-30s | %-24s | %-20s | %s\n",
                honest, seconds, static_cast<long long>(kEchoSendQueue), "flooders", "server", "honest p50 ms",
                "honest p99 ms", "honest max ms", "flood MiB/s", "memory growth MiB", "flooders closed");
    for (int f : flooders) {
      std::vector<double> v[2][6];  // [engine][p50, p99, max, MiB/s, memory, closed]
      each([&](bool engine, IEchoServer& s) {
        const TFlood x = RunFlood(s, f, honest, seconds);
        auto& o = v[engine ? 0 : 1];
        o[0].push_back(Percentile(x.LatUs, 0.50) / 1000.0);
        o[1].push_back(Percentile(x.LatUs, 0.99) / 1000.0);
        o[2].push_back(x.LatUs.empty() ? 0 : *std::max_element(x.LatUs.begin(), x.LatUs.end()) / 1000.0);
        o[3].push_back(x.FloodMiBs);
        o[4].push_back(x.GrowthMiB);
        o[5].push_back(x.Closed);
      });
      for (int k = 0; k < 2; ++k) {
        auto& o = v[k];
        if (o[0].empty()) continue;
        std::printf("%-8d %-7s | %-28s | %-28s | %-30s | %-24s | %-20s | %s\n", f, k == 0 ? "engine" : "asio",
                    Show(Stats(o[0]), "%.2f").c_str(), Show(Stats(o[1]), "%.2f").c_str(),
                    Show(Stats(o[2]), "%.1f").c_str(), Show(Stats(o[3]), "%.0f").c_str(),
                    Show(Stats(o[4]), "%.0f").c_str(), Show(Stats(o[5]), "%.0f").c_str());
      }
      std::fflush(stdout);
    }
  }
  if (Has(modes, "churn")) {
    const int f = flooders.back();
    std::printf("\nchurn: %d connect-and-reset from %d threads while %d flooders keep the workers busy and %d honest "
                "connections send 64 bytes every 10 ms\n"
                "%-7s | %-26s | %-26s | %-28s | %-26s | %-26s | %-26s | %s\n",
                churn, churners, f, honest, "server", "resets/s", "peak live", "back to steady ms", "honest p50 ms",
                "honest p99 ms", "honest max ms", "failed connects");
    std::vector<double> v[2][7];  // [engine][resets/s, peak, back, p50, p99, max, failed]
    each([&](bool engine, IEchoServer& s) {
      const TChurn x = RunChurn(s, f, honest, churners, churn);
      auto& o = v[engine ? 0 : 1];
      o[0].push_back(x.PerSec);
      o[1].push_back(x.PeakLive);
      o[2].push_back(x.BackMs < 0 ? 99999 : x.BackMs);
      o[3].push_back(Percentile(x.LatUs, 0.50) / 1000.0);
      o[4].push_back(Percentile(x.LatUs, 0.99) / 1000.0);
      o[5].push_back(x.LatUs.empty() ? 0 : *std::max_element(x.LatUs.begin(), x.LatUs.end()) / 1000.0);
      o[6].push_back(x.Failed);
    });
    for (int k = 0; k < 2; ++k) {
      auto& o = v[k];
      if (o[0].empty()) continue;
      std::printf("%-7s | %-26s | %-26s | %-28s | %-26s | %-26s | %-26s | %s\n", k == 0 ? "engine" : "asio",
                  Show(Stats(o[0]), "%.0f").c_str(), Show(Stats(o[1]), "%.0f").c_str(), Show(Stats(o[2]), "%.0f").c_str(),
                  Show(Stats(o[3]), "%.2f").c_str(), Show(Stats(o[4]), "%.2f").c_str(), Show(Stats(o[5]), "%.1f").c_str(),
                  Show(Stats(o[6]), "%.0f").c_str());
    }
    std::printf("(back to steady 99999: not within 30 s)\n");
    std::fflush(stdout);
  }
  if (Has(modes, "idle")) {
    std::vector<double> e, a;
    for (int rep = 0; rep < reps; ++rep) {
      if (only != "asio") e.push_back(IdleBytesPerConn(true, threads, idleConns));
      if (only != "engine") a.push_back(IdleBytesPerConn(false, threads, idleConns));
    }
    std::printf("\nidle memory per connection (%d connections, each server in a process of its own): engine %s bytes, "
                "asio %s bytes\n",
                idleConns, Show(Stats(e), "%.0f").c_str(), Show(Stats(a), "%.0f").c_str());
  }
  return 0;
}
