#pragma once
// A sound server that accepts every connection, reads what it is sent and never answers: a Unix
// socket in a folder of its own. A pulse sink pointed at it (SinkDescription) waits for it as for
// a sound server that hangs, up to half a minute per try; closing it ends every wait at once.
// Made with kHandshake, it answers the client's sign-in and name and nothing after them: the
// output opens, and the stream it asks for never does.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/station/audio/sound_server_socket.h"

namespace cv::test {

class TSilentSoundServer {
 public:
  enum TAnswers { kNothing, kHandshake };

  explicit TSilentSoundServer(TAnswers Answers = kNothing) : Answers_(Answers), Socket_("cv-silent-") {
    Socket_.Start([this] { Serve(); });
  }
  ~TSilentSoundServer() { Close(); }
  TSilentSoundServer(const TSilentSoundServer&) = delete;
  TSilentSoundServer& operator=(const TSilentSoundServer&) = delete;

  // The server's address, and the audio sink that plays to it.
  std::string Address() const { return Socket_.Address(); }
  std::string SinkDescription() const { return "pulsesink server=" + Address(); }
  // Connections taken so far.
  int Accepted() const { return Accepted_.load(); }
  // Requests after the handshake (a stream asked for) left unanswered so far.
  int Unanswered() const { return Unanswered_.load(); }

  // Stops listening and closes every connection: a client that waits on one hears its end.
  void Close() {
    Socket_.Stop();
    Socket_.CloseListener();
  }

 private:
  void Serve() {
    std::vector<int> conns;
    for (;;) {
      std::vector<pollfd> fds{{Socket_.StopFd(), POLLIN, 0}, {Socket_.Listener(), POLLIN, 0}};
      for (int c : conns) fds.push_back({c, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0) break;
      if (fds[1].revents & POLLIN) {
        const int c = accept4(Socket_.Listener(), nullptr, nullptr, SOCK_CLOEXEC);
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
  }

  // The sound server's framing: a descriptor of five big-endian words (payload length, channel,
  // two offset words, flags), then the payload; a command's payload is a tagged structure that
  // begins with the command and its sequence number, each an 'L' and a big-endian word.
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
    while (in.size() >= kHead && in.size() >= kHead + NativeWord(in, 0)) {
      const size_t length = NativeWord(in, 0);
      const bool command = NativeWord(in, 4) == 0xFFFFFFFFu && length >= 10;
      const uint32_t code = command ? NativeWord(in, kHead + 1) : 0;
      const uint32_t tag = command ? NativeWord(in, kHead + 6) : 0;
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
  std::atomic<int> Accepted_{0};
  TSoundServerSocket Socket_;  // last: its thread goes first
};

}  // namespace cv::test
