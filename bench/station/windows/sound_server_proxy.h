#pragma once
// A go-between for a real sound server (a pulseaudio on a Unix socket): the station connects to
// the proxy's socket, which relays every packet to the server and back, unchanged but for two
// faults it can add:
//   - kSlowStreams: the server's answer to each stream request (the sink makes two per file: a
//     probe of the format, then the stream itself) is held back Delay before the client gets it,
//     with everything the server sends after it, as a slow sound server answers;
//   - kStallAfterOpen: once a stream has been opened and StallAfterBytes of sound have gone to the
//     server, nothing more passes either way: the connection stays open and silent.
// The client's offer of shared memory is struck from its sign-in, so that the sound itself
// travels through the socket (and can be held with the rest).
//
// The native protocol's framing: a descriptor of five big-endian words (payload length, channel,
// two offset words, flags), then the payload. Channel 0xFFFFFFFF carries a command, a tagged
// structure that begins with the command and its sequence number ('L' and a big-endian word
// each); any other channel carries sound for a stream.
//
// One thread relays every connection; Close (or the destructor) ends it and closes them all.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/station/audio/sound_server_socket.h"

namespace cv::bench {

class TSoundServerProxy {
 public:
  enum TFault { kSlowStreams, kStallAfterOpen };

  TSoundServerProxy(std::string ServerSocket, TFault Fault, std::chrono::milliseconds Delay,
                    size_t StallAfterBytes = 64 * 1024)
      : Server_(std::move(ServerSocket)),
        Fault_(Fault),
        Delay_(Delay),
        StallAfter_(StallAfterBytes),
        Socket_("cv-proxy-") {
    Socket_.Start([this] { Serve(); });
  }
  ~TSoundServerProxy() { Close(); }
  TSoundServerProxy(const TSoundServerProxy&) = delete;
  TSoundServerProxy& operator=(const TSoundServerProxy&) = delete;

  std::string Address() const { return Socket_.Address(); }
  // Stream requests answered so far (whether or not the answer was passed on yet).
  int StreamsAnswered() const { return Answered_.load(); }
  // Whether a connection has stalled.
  bool Stalled() const { return StalledAny_.load(); }

  void Close() { Socket_.Stop(); }

 private:
  using TClock = std::chrono::steady_clock;

  struct TPacket {
    std::string Bytes;
    TClock::time_point Due;
  };
  struct TConn {
    int Client = -1, Server = -1;
    std::string FromClient, FromServer;    // bytes of a packet not whole yet
    std::deque<TPacket> ToClient;          // whole packets from the server, each passed on when due
    std::set<uint32_t> StreamTags;         // sequence numbers of the client's stream requests
    size_t SoundBytes = 0;                 // sound sent by the client once a stream was open
    bool StreamOpen = false;
    bool Stalled = false;
    bool Gone = false;
  };

  static bool SendAll(int Fd, const std::string& B) {
    size_t sent = 0;
    while (sent < B.size()) {
      const ssize_t n = send(Fd, B.data() + sent, B.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  static constexpr size_t kHead = 20;
  static constexpr uint32_t kCommandChannel = 0xFFFFFFFFu;
  static constexpr uint32_t kReply = 2, kCreatePlaybackStream = 3, kAuth = 8;

  // Whole packets cut from In; the rest stays.
  static std::vector<std::string> Packets(std::string& In) {
    std::vector<std::string> out;
    while (In.size() >= kHead && In.size() >= kHead + cv::test::NativeWord(In, 0)) {
      const size_t n = kHead + cv::test::NativeWord(In, 0);
      out.push_back(In.substr(0, n));
      In.erase(0, n);
    }
    return out;
  }
  // A command's code and sequence number, when P carries one.
  static bool Command(const std::string& P, uint32_t& Code, uint32_t& Tag) {
    if (cv::test::NativeWord(P, 4) != kCommandChannel || P.size() < kHead + 10 || P[kHead] != 'L' || P[kHead + 5] != 'L') return false;
    Code = cv::test::NativeWord(P, kHead + 1);
    Tag = cv::test::NativeWord(P, kHead + 6);
    return true;
  }

  void FromClient(TConn& C, std::string P) {
    uint32_t code = 0, tag = 0;
    if (Command(P, code, tag)) {
      // The sign-in's version word carries the offers of shared memory in its two top bits.
      if (code == kAuth && P.size() >= kHead + 15 && P[kHead + 10] == 'L') {
        P[kHead + 11] = static_cast<char>(static_cast<unsigned char>(P[kHead + 11]) & 0x3F);
      }
      if (code == kCreatePlaybackStream) C.StreamTags.insert(tag);
    } else if (C.StreamOpen) {
      C.SoundBytes += P.size() - kHead;
      if (Fault_ == kStallAfterOpen && C.SoundBytes >= StallAfter_) {
        C.Stalled = true;
        StalledAny_.store(true);
      }
    }
    if (!C.Stalled && !SendAll(C.Server, P)) C.Gone = true;
  }

  void FromServer(TConn& C, std::string P) {
    TPacket packet{std::move(P), TClock::now()};
    uint32_t code = 0, tag = 0;
    if (Command(packet.Bytes, code, tag) && code == kReply && C.StreamTags.erase(tag) > 0) {
      Answered_.fetch_add(1);
      C.StreamOpen = true;
      if (Fault_ == kSlowStreams) packet.Due += Delay_;
    }
    // Nothing overtakes an answer held back.
    if (!C.ToClient.empty() && packet.Due < C.ToClient.back().Due) packet.Due = C.ToClient.back().Due;
    C.ToClient.push_back(std::move(packet));
  }

  // Passes on what is due; returns the time until the next packet is, in ms (-1: none waits).
  int Flush(TConn& C) {
    while (!C.Stalled && !C.ToClient.empty() && C.ToClient.front().Due <= TClock::now()) {
      if (!SendAll(C.Client, C.ToClient.front().Bytes)) C.Gone = true;
      C.ToClient.pop_front();
    }
    if (C.Stalled || C.ToClient.empty()) return -1;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(C.ToClient.front().Due - TClock::now());
    return static_cast<int>(std::max<int64_t>(wait.count(), 0)) + 1;
  }

  void Serve() {
    std::vector<std::unique_ptr<TConn>> conns;
    for (;;) {
      int timeout = -1;
      for (auto& c : conns) {
        const int t = Flush(*c);
        if (t >= 0 && (timeout < 0 || t < timeout)) timeout = t;
      }
      std::vector<pollfd> fds{{Socket_.StopFd(), POLLIN, 0}, {Socket_.Listener(), POLLIN, 0}};
      for (auto& c : conns) {
        fds.push_back({c->Client, POLLIN, 0});
        fds.push_back({c->Server, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), timeout) < 0) continue;
      if (fds[0].revents != 0) break;
      if (fds[1].revents & POLLIN) Accept(conns);
      for (size_t i = 0; i < conns.size(); ++i) {
        TConn& c = *conns[i];
        char buf[65536];
        if (fds[2 + 2 * i].revents != 0) {
          const ssize_t n = read(c.Client, buf, sizeof(buf));
          if (n <= 0) c.Gone = true;
          else {
            c.FromClient.append(buf, static_cast<size_t>(n));
            for (std::string& p : Packets(c.FromClient)) FromClient(c, std::move(p));
          }
        }
        if (fds[3 + 2 * i].revents != 0) {
          const ssize_t n = read(c.Server, buf, sizeof(buf));
          if (n <= 0) c.Gone = true;
          else {
            c.FromServer.append(buf, static_cast<size_t>(n));
            for (std::string& p : Packets(c.FromServer)) FromServer(c, std::move(p));
          }
        }
      }
      for (size_t i = conns.size(); i-- > 0;) {
        if (!conns[i]->Gone) continue;
        close(conns[i]->Client);
        close(conns[i]->Server);
        conns.erase(conns.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    for (auto& c : conns) {
      close(c->Client);
      close(c->Server);
    }
  }

  void Accept(std::vector<std::unique_ptr<TConn>>& Conns) {
    const int client = accept4(Socket_.Listener(), nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = cv::test::UnixAddress(Server_);
    if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0) {
      if (server >= 0) close(server);
      close(client);
      return;
    }
    auto c = std::make_unique<TConn>();
    c->Client = client;
    c->Server = server;
    Conns.push_back(std::move(c));
  }

  const std::string Server_;
  const TFault Fault_;
  const std::chrono::milliseconds Delay_;
  const size_t StallAfter_;
  std::atomic<int> Answered_{0};
  std::atomic<bool> StalledAny_{false};
  cv::test::TSoundServerSocket Socket_;  // last: its thread goes first
};

}  // namespace cv::bench
