#pragma once
// What the fake sound servers of the tests and benchmarks share: a listening Unix socket in a
// folder of its own (gone with it), the one thread that serves it, and the way to stop that
// thread; and the big-endian words of the sound server's framing.
//
// Thread contract: Start and Stop belong to the owner; the serving thread polls StopFd beside the
// listener and returns once it is readable.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace cv::test {

// The big-endian word at At of B.
inline uint32_t NativeWord(const std::string& B, size_t At) {
  return static_cast<uint32_t>(static_cast<unsigned char>(B[At])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(B[At + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(B[At + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(B[At + 3]));
}

inline sockaddr_un UnixAddress(const std::string& Path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, Path.c_str(), sizeof(a.sun_path) - 1);
  return a;
}

class TSoundServerSocket {
 public:
  // Listens at a socket "native" in a new folder /tmp/<Prefix>XXXXXX.
  explicit TSoundServerSocket(const std::string& Prefix) {
    std::string dir = "/tmp/" + Prefix + "XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Dir_ = dir;
    Path_ = Dir_ + "/native";
    Listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = UnixAddress(Path_);
    if (Listen_ < 0 || bind(Listen_, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0 || listen(Listen_, 16) != 0)
      throw std::runtime_error("the fake sound server cannot listen at " + Path_);
    if (pipe2(Stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  }
  ~TSoundServerSocket() {
    Stop();
    CloseListener();
    close(Stop_[0]);
    close(Stop_[1]);
    std::error_code ec;
    std::filesystem::remove_all(Dir_, ec);
  }
  TSoundServerSocket(const TSoundServerSocket&) = delete;
  TSoundServerSocket& operator=(const TSoundServerSocket&) = delete;

  // "unix:" and the socket's path.
  std::string Address() const { return "unix:" + Path_; }
  int Listener() const { return Listen_; }
  int StopFd() const { return Stop_[0]; }

  // Runs Serve on the serving thread.
  void Start(std::function<void()> Serve) { Thread_ = std::thread(std::move(Serve)); }
  // Tells the serving thread to stop and waits for it; nothing when it is not running.
  void Stop() {
    if (!Thread_.joinable()) return;
    const char b = 1;
    [[maybe_unused]] const ssize_t n = write(Stop_[1], &b, 1);
    Thread_.join();
  }
  // No more connections are taken: a client that connects is refused.
  void CloseListener() {
    if (Listen_ >= 0) close(Listen_);
    Listen_ = -1;
  }

 private:
  std::string Dir_, Path_;
  int Listen_ = -1;
  int Stop_[2] = {-1, -1};
  std::thread Thread_;
};

}  // namespace cv::test
