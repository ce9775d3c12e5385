// The station stops while its seats keep beating: the data thread is still
// answering heartbeats, each of which looks its connection up, when the
// server goes down. No connection object may be freed while that thread (or
// any other) still uses it; under AddressSanitizer a use after the free
// fails this test.
#include <sys/epoll.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/station/service/station_fixture.h"

namespace svctest {
namespace {

class StationShutdown : public TStationTest {};

TEST_F(StationShutdown, SeatsBeatingWhileTheServerIsDestroyed) {
  constexpr int kRounds = 4, kSeats = 24, kBatch = 64;
  std::string beats;
  for (int i = 0; i < kBatch; ++i) {
    std::string p;
    ASSERT_TRUE(cv::BuildPacket(cmdHeartbeat, "", p));
    beats += p;
  }
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      Port = StartTestStation(ProgramDir().string(), DbPath().string(), &Announcer, &Sink);
      ASSERT_NE(Port, 0);
    }
    std::vector<std::unique_ptr<TSeatSocket>> seats;
    for (int i = 0; i < kSeats; ++i) {
      seats.push_back(std::make_unique<TSeatSocket>(Port, nettest::LoopbackAddress(i)));
      ASSERT_EQ(Login(*seats.back(), "S" + std::to_string(i)).size(), 7u);
    }
    // One thread writes heartbeats to every seat, another reads and drops
    // the answers, until the station is gone.
    std::atomic<bool> stop{false};
    std::atomic<int64_t> answered{0};
    std::thread writer([&] {
      while (!stop.load()) {
        // A full socket or a closed one (the station going) is passed over.
        for (auto& s : seats) (void)send(s->Fd, beats.data(), beats.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
    });
    std::thread reader([&] {
      const int ep = epoll_create1(EPOLL_CLOEXEC);
      for (size_t i = 0; i < seats.size(); ++i) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, seats[i]->Fd, &ev);
      }
      std::vector<char> buf(1 << 16);
      epoll_event evs[64];
      while (!stop.load()) {
        const int n = epoll_wait(ep, evs, 64, 10);
        for (int k = 0; k < n; ++k) {
          const ssize_t r = recv(seats[evs[k].data.u64]->Fd, buf.data(), buf.size(), MSG_DONTWAIT);
          if (r > 0) answered += r;
        }
      }
      close(ep);
    });
    // The data thread is busy with heartbeats when the server goes.
    EXPECT_TRUE(nettest::WaitUntil([&] { return answered.load() > 200000; }));
    StopStationServer();
    stop = true;
    writer.join();
    reader.join();
    for (auto& s : seats) EXPECT_TRUE(s->PeerClosed());
  }
}

}  // namespace
}  // namespace svctest
