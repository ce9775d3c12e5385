#pragma once
// A sound server that accepts every connection, reads what it is sent and never answers: a Unix
// socket in a folder of its own. A pulse sink pointed at it (SinkDescription) waits for it as for
// a sound server that hangs, up to half a minute per try; closing it ends every wait at once.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace cv::test {

class TSilentSoundServer {
 public:
  TSilentSoundServer() {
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
        if (read(fds[i].fd, buf, sizeof(buf)) <= 0) {  // the client gave up: let it go
          close(fds[i].fd);
          conns.erase(std::find(conns.begin(), conns.end(), fds[i].fd));
        }
      }
    }
    for (int c : conns) close(c);
    close(Listen_);
  }

  std::string Dir_, Path_;
  int Listen_ = -1;
  int Stop_[2] = {-1, -1};
  std::atomic<int> Accepted_{0};
  std::thread Thread_;
};

}  // namespace cv::test
