// Echo load on loopback against the connection engine and, built the same way
// in the same run, against a plain standalone-Asio echo server as the
// reference: round trips per second, p50/p99 latency, memory per idle
// connection, and the engine/Asio ratio.
//
// Usage: bench_net_echo [seconds per case, default 1] [asio threads, default
// the engine's worker count]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/socket_engine.h"
#include "base/cpu_count.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- servers

class IEchoServer {
 public:
  virtual ~IEchoServer() = default;
  virtual int Port() = 0;
  virtual int Live() = 0;  // connections the server holds
};

class TEngineEcho final : public IEchoServer {
 public:
  TEngineEcho() : srv_(0) {
    srv_.SetMaxDataLen(32768);
    srv_.SetTimeOut(3600);
    srv_.SetOnCreateClient([] {
      auto* c = new TSocketClient;
      c->SetOnRead([c](char* buf, int len) {
        c->Send(buf, len);
        return true;
      });
      return c;
    });
    if (!srv_.Listen("127.0.0.1", 0)) std::abort();
  }
  int Port() override { return srv_.ListenPort(); }
  int Live() override { return srv_.GetClientCount(); }
  int Workers() const { return srv_.GetWorkerCount(); }

 private:
  TSocketServer srv_;
};

class TAsioEcho final : public IEchoServer {
 public:
  explicit TAsioEcho(int threads) : acceptor_(ctx_, {asio::ip::make_address("127.0.0.1"), 0}) {
    Accept();
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { ctx_.run(); });
  }
  ~TAsioEcho() override {
    ctx_.stop();
    for (auto& t : threads_) t.join();
  }
  int Port() override { return acceptor_.local_endpoint().port(); }
  int Live() override { return live_.load(); }

 private:
  class TSession : public std::enable_shared_from_this<TSession> {
   public:
    TSession(asio::ip::tcp::socket s, std::atomic<int>& live) : socket_(std::move(s)), live_(live) { ++live_; }
    ~TSession() { --live_; }
    void Read() {
      auto self = shared_from_this();
      socket_.async_read_some(asio::buffer(data_), [self](std::error_code ec, size_t n) {
        if (!ec) self->Write(n);
      });
    }

   private:
    void Write(size_t n) {
      auto self = shared_from_this();
      asio::async_write(socket_, asio::buffer(data_, n), [self](std::error_code ec, size_t) {
        if (!ec) self->Read();
      });
    }
    asio::ip::tcp::socket socket_;
    std::atomic<int>& live_;
    char data_[4096];
  };

  void Accept() {
    acceptor_.async_accept([this](std::error_code ec, asio::ip::tcp::socket s) {
      if (!ec) std::make_shared<TSession>(std::move(s), live_)->Read();
      Accept();
    });
  }

  asio::io_context ctx_;
  asio::ip::tcp::acceptor acceptor_;
  std::vector<std::thread> threads_;
  std::atomic<int> live_{0};
};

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

void SendFull(int s, const char* p, size_t n) {
  while (n > 0) {
    ssize_t r = send(s, p, n, MSG_NOSIGNAL);
    if (r > 0) {
      p += r;
      n -= static_cast<size_t>(r);
    } else if (r < 0 && errno != EAGAIN) {
      perror("send");
      std::exit(1);
    }
  }
}

struct TResult {
  double RoundTripsPerSec = 0, P50Us = 0, P99Us = 0;
};

// Every connection keeps one message of `size` bytes in flight: send, wait for
// the whole echo, send again.
TResult RunLoad(int port, int conns, int size, double seconds) {
  const int threads = std::min(conns, 2);
  std::vector<int> socks;
  for (int i = 0; i < conns; ++i) socks.push_back(ConnectTo(port));
  for (int s : socks) fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
  std::vector<std::vector<double>> lat(threads);
  std::atomic<long> trips{0};
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      int ep = epoll_create1(0);
      struct TConn {
        int fd;
        size_t got;
        Clock::time_point sent;
      };
      std::vector<TConn> mine;
      for (int i = t; i < conns; i += threads) mine.push_back({socks[i], 0, {}});
      std::string msg(static_cast<size_t>(size), 'e');
      std::vector<char> buf(65536);
      for (size_t i = 0; i < mine.size(); ++i) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, mine[i].fd, &ev);
        mine[i].sent = Clock::now();
        SendFull(mine[i].fd, msg.data(), msg.size());
      }
      lat[t].reserve(1 << 20);
      long local = 0;
      epoll_event evs[256];
      while (Clock::now() < end) {
        int n = epoll_wait(ep, evs, 256, 10);
        for (int k = 0; k < n; ++k) {
          TConn& c = mine[evs[k].data.u64];
          for (;;) {
            ssize_t r = recv(c.fd, buf.data(), buf.size(), 0);
            if (r <= 0) break;
            c.got += static_cast<size_t>(r);
          }
          if (c.got >= static_cast<size_t>(size)) {
            auto now = Clock::now();
            lat[t].push_back(std::chrono::duration<double, std::micro>(now - c.sent).count());
            ++local;
            c.got = 0;
            c.sent = now;
            SendFull(c.fd, msg.data(), msg.size());
          }
        }
      }
      trips += local;
      close(ep);
    });
  }
  for (auto& w : workers) w.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  for (int s : socks) close(s);
  std::vector<double> all;
  for (auto& v : lat) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  TResult r;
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

// Resident memory the server adds per idle connection (bytes).
double IdleBytesPerConn(IEchoServer& srv, int conns) {
  long before = RssKb();
  std::vector<int> socks;
  for (int i = 0; i < conns; ++i) socks.push_back(ConnectTo(srv.Port()));
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (srv.Live() < conns && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  long after = RssKb();
  for (int s : socks) close(s);
  while (srv.Live() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return (after - before) * 1024.0 / conns;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  r.rlim_cur = r.rlim_max;
  setrlimit(RLIMIT_NOFILE, &r);

  const int connsList[] = {1, 100, 2000};
  const int sizes[] = {64, 4096};
  std::printf("%-6s %6s %6s | %12s %9s %9s | %12s %9s %9s | %6s\n", "conns", "size", "", "engine rt/s", "p50 us",
              "p99 us", "asio rt/s", "p50 us", "p99 us", "ratio");
  double memEngine = 0, memAsio = 0;
  int asioThreads = 0;
  {
    TEngineEcho engine;
    asioThreads = argc > 2 ? std::atoi(argv[2]) : engine.Workers();
    memEngine = IdleBytesPerConn(engine, 2000);
  }
  {
    TAsioEcho asio(asioThreads);
    memAsio = IdleBytesPerConn(asio, 2000);
  }
  for (int conns : connsList) {
    for (int size : sizes) {
      TResult e, a;
      {
        TEngineEcho engine;
        RunLoad(engine.Port(), conns, size, 0.2);  // warm-up
        e = RunLoad(engine.Port(), conns, size, seconds);
      }
      {
        TAsioEcho asio(asioThreads);
        RunLoad(asio.Port(), conns, size, 0.2);
        a = RunLoad(asio.Port(), conns, size, seconds);
      }
      std::printf("%-6d %6d %6s | %12.0f %9.1f %9.1f | %12.0f %9.1f %9.1f | %6.2f\n", conns, size, "", e.RoundTripsPerSec,
                  e.P50Us, e.P99Us, a.RoundTripsPerSec, a.P50Us, a.P99Us, e.RoundTripsPerSec / a.RoundTripsPerSec);
      std::fflush(stdout);
    }
  }
  std::printf("idle memory per connection: engine %.0f bytes, asio %.0f bytes (asio threads %d, engine workers %d)\n",
              memEngine, memAsio, asioThreads, GetCPUCount() * 2 + 2);
  return 0;
}
