#pragma once
// X displays for the tests of the programs' display check, each a server that reads the
// connection set-up and answers it one way: takes the client (only with the right cookie, when
// it wants one), refuses it with a reason, asks for more authentication, never replies, closes
// at once, sends one byte of its reply and stalls, sends part of a reply and stalls, or greets
// with a banner of another service; and a display at which nothing listens. A display on this
// machine listens in the abstract namespace under a display number of its own (no file to
// clean up); one "over the network" on a port of loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace cvtest {

class TFakeXDisplay {
 public:
  enum class TMode { Accepts, Refuses, AsksToAuthenticate, Silent, Closes, StallsAfterOneByte, StallsInTheReply, Greets };

  // What a refusing server says (the words of a server that wants a cookie and got none).
  static constexpr const char* RefusalReason = "Authorization required, but no authorization protocol specified\n";
  // What a server of another kind sends first.
  static constexpr const char* Banner = "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n";

  // Local: "unix/:n" in the abstract namespace; else "127.0.0.1:n" (port 6000 + n). Accepts
  // with a Cookie takes only a client that sends that MIT-MAGIC-COOKIE-1 and refuses others.
  TFakeXDisplay(TMode Mode, bool Local, std::string Cookie = "") : Mode_(Mode), Cookie_(std::move(Cookie)) {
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
  // Its display number.
  int Number() const { return std::stoi(Name_.substr(Name_.rfind(':') + 1)); }
  // The authorisation kind and data of the last set-up read.
  std::string SentName() {
    std::lock_guard lk(Mu_);
    return SentName_;
  }
  std::string SentData() {
    std::lock_guard lk(Mu_);
    return SentData_;
  }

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

  // Exactly N bytes, or false.
  static bool ReadAll(int Fd, char* To, size_t N) {
    while (N > 0) {
      pollfd in{Fd, POLLIN, 0};
      if (::poll(&in, 1, 10000) <= 0) return false;
      const ssize_t n = ::recv(Fd, To, N, 0);
      if (n <= 0) return false;
      To += n;
      N -= static_cast<size_t>(n);
    }
    return true;
  }
  static size_t Padded(size_t N) { return (N + 3) / 4 * 4; }
  static void Put16(std::string& S, size_t At, size_t V) {
    S[At] = static_cast<char>(V & 0xFF);
    S[At + 1] = static_cast<char>(V >> 8 & 0xFF);
  }
  // A reply: the head (its status and Byte1, protocol 11.0, the length in units) and Body
  // padded to four bytes.
  static std::string Reply(unsigned char Status, size_t Byte1, std::string Body) {
    Body.resize(Padded(Body.size()), '\0');
    std::string r(8, '\0');
    r[0] = static_cast<char>(Status);
    r[1] = static_cast<char>(Byte1);
    Put16(r, 2, 11);
    Put16(r, 6, Body.size() / 4);
    return r + Body;
  }
  static void Send(int Fd, const std::string& Bytes) { (void)::send(Fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL); }

  // Reads the set-up and keeps its authorisation; false when it did not come whole.
  bool ReadSetup(int Fd) {
    char head[12];
    if (!ReadAll(Fd, head, sizeof head)) return false;
    const auto le16 = [&](int At) {
      return static_cast<size_t>(static_cast<unsigned char>(head[At]) | static_cast<unsigned char>(head[At + 1]) << 8);
    };
    const size_t nameLen = le16(6), dataLen = le16(8);
    std::string rest(Padded(nameLen) + Padded(dataLen), '\0');
    if (!ReadAll(Fd, rest.data(), rest.size())) return false;
    std::lock_guard lk(Mu_);
    SentName_ = rest.substr(0, nameLen);
    SentData_ = rest.substr(Padded(nameLen), dataLen);
    return true;
  }

  void Answer(int Fd) {
    if (Mode_ == TMode::Greets) {
      Send(Fd, Banner);
      return;
    }
    if (Mode_ == TMode::Silent || Mode_ == TMode::Closes || !ReadSetup(Fd)) return;
    // A success of a server with nothing to offer: its fixed part and a vendor name, 36 bytes.
    const std::string success = Reply(1, 0, std::string(32, '\0') + "fake");
    switch (Mode_) {
      case TMode::Accepts: {
        const bool let = Cookie_.empty() || (SentName() == "MIT-MAGIC-COOKIE-1" && SentData() == Cookie_);
        const std::string reason = RefusalReason;
        Send(Fd, let ? success : Reply(0, reason.size(), reason));
        break;
      }
      case TMode::Refuses:
        Send(Fd, Reply(0, std::strlen(RefusalReason), RefusalReason));
        break;
      case TMode::AsksToAuthenticate:
        Send(Fd, Reply(2, 0, "more, please"));
        break;
      case TMode::StallsAfterOneByte:
        Send(Fd, success.substr(0, 1));
        break;
      case TMode::StallsInTheReply:
        Send(Fd, success.substr(0, 20));
        break;
      default:
        break;
    }
  }

  void Serve() {
    while (!Stop_) {
      pollfd p{Listen_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(Listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Answer(fd);
      // A server that answered whole closes after the client; the others hold the connection.
      if (Mode_ == TMode::Closes)
        ::close(fd);
      else
        Held_.push_back(fd);
    }
  }

  const TMode Mode_;
  const std::string Cookie_;
  std::string Name_;
  int Listen_ = -1;
  std::atomic<bool> Stop_{false};
  std::vector<int> Held_;  // the serving thread's until it has ended
  std::mutex Mu_;
  std::string SentName_, SentData_;
  std::thread Thread_;
};

// A display of this machine at which nothing listens: its socket has gone.
inline std::string ClosedDisplay() {
  TFakeXDisplay gone(TFakeXDisplay::TMode::Closes, true);
  return gone.Name();
}

// One entry of an X authority file: family (256 this machine by its host name, 65535 any
// address, 0 an IPv4 address), address, display number ("" any), kind and data.
struct TAuthorityEntry {
  unsigned Family;
  std::string Address, Number, Name, Data;
};

// Writes Entries as an authority file at Path.
inline bool WriteAuthorityFile(const std::string& Path, const std::vector<TAuthorityEntry>& Entries) {
  std::string bytes;
  const auto put16 = [&](size_t V) {
    bytes += static_cast<char>(V >> 8 & 0xFF);
    bytes += static_cast<char>(V & 0xFF);
  };
  for (const TAuthorityEntry& e : Entries) {
    put16(e.Family);
    for (const std::string* field : {&e.Address, &e.Number, &e.Name, &e.Data}) {
      put16(field->size());
      bytes += *field;
    }
  }
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out.flush());
}

// This machine's name as the X client library names it in an authority file.
inline std::string HostName() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}

}  // namespace cvtest
