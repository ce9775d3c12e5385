#pragma once
// X displays for the tests of the programs' display check: a server that answers the connection
// set-up (refusing the client, as a server that wants a cookie does), one that takes connections
// and never replies, one that closes them at once, and a display at which nothing listens. A
// display on this machine listens in the abstract namespace under a display number of its own
// (no file to clean up); one "over the network" on a port of loopback.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace cvtest {

class TFakeXDisplay {
 public:
  enum class TMode { Answers, Silent, Closes };

  // Local: "unix/:n" in the abstract namespace; else "127.0.0.1:n" (port 6000 + n).
  TFakeXDisplay(TMode Mode, bool Local) : Mode_(Mode) {
    Listen_ = Local ? ListenLocal() : ListenLoopback();
    if (Listen_ >= 0) Thread_ = std::thread([this] { Serve(); });
  }
  ~TFakeXDisplay() {
    Stop_ = true;
    if (Thread_.joinable()) Thread_.join();
    for (int fd : Held_) ::close(fd);
    if (Listen_ >= 0) ::close(Listen_);
  }
  TFakeXDisplay(const TFakeXDisplay&) = delete;
  TFakeXDisplay& operator=(const TFakeXDisplay&) = delete;

  // The DISPLAY that names it; empty when it could not listen.
  const std::string& Name() const { return Name_; }

 private:
  int ListenLocal() {
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 50; ++attempt) {
      const int display = 40000 + static_cast<int>(random() % 19000);
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
      if (::access(path.c_str(), F_OK) == 0) continue;
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::memcpy(a.sun_path + 1, path.data(), path.size());
      const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(fd, 8) == 0) {
        Name_ = "unix/:" + std::to_string(display);
        return fd;
      }
      ::close(fd);
    }
    return -1;
  }
  int ListenLoopback() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ntohs(a.sin_port) < 6000) {
      ::close(fd);
      return -1;
    }
    Name_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port) - 6000);
    return fd;
  }

  void Serve() {
    while (!Stop_) {
      pollfd p{Listen_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(Listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (Mode_ == TMode::Answers) {
        // The set-up's 12 bytes, then "Failed" with no reason: an answer all the same.
        unsigned char setup[12];
        pollfd in{fd, POLLIN, 0};
        if (::poll(&in, 1, 10000) > 0 && ::recv(fd, setup, sizeof setup, 0) > 0) {
          const unsigned char failed[8] = {0, 0, 11, 0, 0, 0, 0, 0};
          (void)::send(fd, failed, sizeof failed, MSG_NOSIGNAL);
        }
      }
      if (Mode_ == TMode::Silent)
        Held_.push_back(fd);
      else
        ::close(fd);
    }
  }

  const TMode Mode_;
  std::string Name_;
  int Listen_ = -1;
  std::atomic<bool> Stop_{false};
  std::vector<int> Held_;  // the serving thread's until it has ended
  std::thread Thread_;
};

// A display of this machine at which nothing listens: its socket has gone.
inline std::string ClosedDisplay() {
  TFakeXDisplay gone(TFakeXDisplay::TMode::Closes, true);
  return gone.Name();
}

}  // namespace cvtest
