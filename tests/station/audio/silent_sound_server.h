#pragma once
// A sound server that accepts every connection, reads what it is sent and never answers: a Unix
// socket in a folder of its own. A pulse sink pointed at it (SinkDescription) waits for it as for
// a sound server that hangs, up to half a minute per try; closing it ends every wait at once.
// Made with kHandshake, it answers the client's sign-in and name and nothing after them: the
// output opens, and the stream it asks for never does.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace cv::test {

class TSilentSoundServer {
 public:
  enum TAnswers { kNothing, kHandshake };

  explicit TSilentSoundServer(TAnswers Answers = kNothing) : Answers_(Answers) {
    char dir[] = "/tmp/cv-silent-XXXXXX";
    if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp failed");
    Dir_ = dir;
    Path_ = Dir_ + "/native";
    Listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, Path_.c_str(), sizeof(a.sun_path) - 1);
    if (Listen_ < 0 || bind(Listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(Listen_, 16) != 0)
      throw std::runtime_error("the silent server cannot listen");
    if (pipe2(Stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    Thread_ = std::thread([this] { Serve(); });
  }
  ~TSilentSoundServer() {
    Close();
    close(Stop_[0]);
    close(Stop_[1]);
    std::error_code ec;
    std::filesystem::remove_all(Dir_, ec);
  }
  TSilentSoundServer(const TSilentSoundServer&) = delete;
  TSilentSoundServer& operator=(const TSilentSoundServer&) = delete;

  // The server's address, and the audio sink that plays to it.
  std::string Address() const { return "unix:" + Path_; }
  std::string SinkDescription() const { return "pulsesink server=" + Address(); }
  // Connections taken so far.
  int Accepted() const { return Accepted_.load(); }
  // Requests after the handshake (a stream asked for) left unanswered so far.
  int Unanswered() const { return Unanswered_.load(); }

  // Stops listening and closes every connection: a client that waits on one hears its end.
  void Close() {
    if (!Thread_.joinable()) return;
    const char b = 1;
    [[maybe_unused]] const ssize_t n = write(Stop_[1], &b, 1);
    Thread_.join();
  }

 private:
  void Serve() {
    std::vector<int> conns;
    for (;;) {
      std::vector<pollfd> fds{{Stop_[0], POLLIN, 0}, {Listen_, POLLIN, 0}};
      for (int c : conns) fds.push_back({c, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0) break;
      if (fds[1].revents & POLLIN) {
        const int c = accept4(Listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          conns.push_back(c);
          Accepted_.fetch_add(1);
        }
      }
      for (size_t i = 2; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        char buf[4096];
        const ssize_t n = read(fds[i].fd, buf, sizeof(buf));
        if (n <= 0) {  // the client gave up: let it go
          close(fds[i].fd);
          Pending_.erase(fds[i].fd);
          conns.erase(std::find(conns.begin(), conns.end(), fds[i].fd));
        } else if (Answers_ == kHandshake) {
          Handshake(fds[i].fd, std::string(buf, static_cast<size_t>(n)));
        }
      }
    }
    for (int c : conns) close(c);
    close(Listen_);
  }

  // The sound server's framing: a descriptor of five big-endian words (payload length, channel,
  // two offset words, flags), then the payload; a command's payload is a tagged structure that
  // begins with the command and its sequence number, each an 'L' and a big-endian word.
  static uint32_t Word(const std::string& B, size_t At) {
    return static_cast<uint32_t>(static_cast<unsigned char>(B[At])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(B[At + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(B[At + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(B[At + 3]));
  }
  static void PutWord(std::string& B, uint32_t V) {
    for (int s = 24; s >= 0; s -= 8) B.push_back(static_cast<char>((V >> s) & 0xFF));
  }
  static void Reply(int Fd, uint32_t Tag, uint32_t Value) {
    std::string payload;
    for (uint32_t v : {2u /* reply */, Tag, Value}) {
      payload.push_back('L');
      PutWord(payload, v);
    }
    std::string packet;
    for (uint32_t v : {static_cast<uint32_t>(payload.size()), 0xFFFFFFFFu, 0u, 0u, 0u}) PutWord(packet, v);
    packet += payload;
    [[maybe_unused]] const ssize_t n = write(Fd, packet.data(), packet.size());
  }
  void Handshake(int Fd, std::string Bytes) {
    std::string& in = Pending_[Fd];
    in += Bytes;
    constexpr size_t kHead = 20;
    while (in.size() >= kHead && in.size() >= kHead + Word(in, 0)) {
      const size_t length = Word(in, 0);
      const bool command = Word(in, 4) == 0xFFFFFFFFu && length >= 10;
      const uint32_t code = command ? Word(in, kHead + 1) : 0;
      const uint32_t tag = command ? Word(in, kHead + 6) : 0;
      in.erase(0, kHead + length);
      if (code == 8)  // sign-in: the protocol version this server speaks, without shared memory
        Reply(Fd, tag, 32);
      else if (code == 9)  // the client's name: its index
        Reply(Fd, tag, 1);
      else if (command)
        Unanswered_.fetch_add(1);
    }
  }

  const TAnswers Answers_;
  std::map<int, std::string> Pending_;  // the server's thread only: bytes of a packet not whole yet
  std::atomic<int> Unanswered_{0};
  std::string Dir_, Path_;
  int Listen_ = -1;
  int Stop_[2] = {-1, -1};
  std::atomic<int> Accepted_{0};
  std::thread Thread_;
};

}  // namespace cv::test
