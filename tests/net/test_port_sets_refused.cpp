// The completion port when the system refuses to add a socket to an epoll set
// (short of memory, or of watches): the socket stays watched by some set.
//
// The refusal is made here: this program's own epoll_ctl stands in front of
// the system's, and refuses to add the one socket named in RefuseAddOf
// (after letting AllowAdds adds of it through).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "tests/net/net_test_util.h"
#include "net/completion_port.h"

namespace {

std::atomic<int> RefuseAddOf{-1};  // the descriptor whose adding fails; -1: none
std::atomic<int> AllowAdds{0};     // adds of it still let through
std::atomic<int> Refused{0};       // adds refused so far

}  // namespace

extern "C" int epoll_ctl(int epfd, int op, int fd, epoll_event* event) {
  using TEpollCtl = int (*)(int, int, int, epoll_event*);
  static const auto real = reinterpret_cast<TEpollCtl>(dlsym(RTLD_NEXT, "epoll_ctl"));
  if (op == EPOLL_CTL_ADD && fd >= 0 && fd == RefuseAddOf.load() && AllowAdds.fetch_sub(1) <= 0) {
    ++Refused;
    errno = ENOSPC;
    return -1;
  }
  return real(epfd, op, fd, event);
}

namespace {

// Two workers and one socket (dealt to the first set) that they receive on,
// 64 bytes at a time, so a burst of its peer's makes a run of full receives.
class PortSetsRefused : public ::testing::Test {
 protected:
  void SetUp() override {
    port_.UseWorkerSets(2);
    ASSERT_TRUE(port_.Valid());
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv_), 0);
    int err = 0;
    h_ = port_.Associate(sv_[0], &key_, err);
    ASSERT_NE(h_, nullptr);
    ASSERT_EQ(port_.Recv(h_, &ov_, nullptr, 64), 0);
    for (auto& w : workers_) {
      w = std::thread([this] {
        while (!stop_.load()) {
          cv::TCompletion c;
          if (!port_.Get(c, 20) || c.Overlapped != &ov_) continue;
          got_ += c.Bytes;
          port_.Recv(h_, &ov_, nullptr, 64);
        }
      });
    }
  }
  void TearDown() override {
    RefuseAddOf = -1;
    stop_ = true;
    for (auto& w : workers_)
      if (w.joinable()) w.join();
    if (h_) port_.Retire(h_);
    if (sv_[1] >= 0) close(sv_[1]);
  }
  // Writes data to the socket's peer and waits until the workers received
  // all of it.
  bool SendAndWait(const std::string& data, int ms = nettest::kWaitBoundMs) {
    const size_t want = got_.load() + data.size();
    if (write(sv_[1], data.data(), data.size()) != static_cast<ssize_t>(data.size())) return false;
    return nettest::WaitUntil([&] { return got_.load() == want; }, ms);
  }
  int Socket() const { return sv_[0]; }
  // Forty full receives in a row: the worker that makes them keeps the
  // socket in its own set meanwhile and lends its set to the other worker.
  const std::string burst_ = std::string(64 * 40, 'f');

 private:
  cv::TCompletionPort port_;
  int sv_[2] = {-1, -1};
  int key_ = 0;
  cv::TIoHandle* h_ = nullptr;
  cv::TOverlapped ov_;
  std::atomic<size_t> got_{0};
  std::atomic<bool> stop_{false};
  std::thread workers_[2];
};

// The worker's own set refuses the socket: it stays in the set it was in,
// and once read dry, the next bytes its peer sends are announced and read.
TEST_F(PortSetsRefused, ASocketTheWorkersOwnSetRefusesStaysWhereItWas) {
  RefuseAddOf = Socket();
  AllowAdds = 0;
  Refused = 0;
  EXPECT_TRUE(SendAndWait(burst_));
  EXPECT_GT(Refused.load(), 0) << "the worker never tried to keep the socket";
  RefuseAddOf = -1;
  EXPECT_TRUE(SendAndWait("m", 10000)) << "the socket is watched by no set";
}

// The socket was kept in the worker's own set, and its home set refuses it
// on its way back: it stays kept (and the set lent) until home takes it.
TEST_F(PortSetsRefused, AKeptSocketItsHomeSetRefusesStaysKept) {
  RefuseAddOf = Socket();
  AllowAdds = 1;  // into the worker's own set
  Refused = 0;
  EXPECT_TRUE(SendAndWait(burst_));
  EXPECT_TRUE(nettest::WaitUntil([] { return Refused.load() > 0; })) << "the socket never tried to go home";
  EXPECT_TRUE(SendAndWait("m", 10000)) << "the socket is watched by no set";
  RefuseAddOf = -1;
  EXPECT_TRUE(SendAndWait("n", 10000)) << "the socket found no way home";
}

}  // namespace
