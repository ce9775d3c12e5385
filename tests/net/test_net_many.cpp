// 2000 connections held at once; the 2001st is refused without a notice.
#include <gtest/gtest.h>

#include <vector>

#include "tests/net/net_test_util.h"
#include "protocol/commands.h"
#include "net/packet_server.h"

using nettest::WaitUntil;

namespace {

class TCountingThread : public TNetDataThread {
 public:
  explicit TCountingThread(TNetServer* s) : TNetDataThread(s) {}
  ~TCountingThread() override { Stop(); }
  std::atomic<int> Connected{0}, Disconnected{0};

 protected:
  void DoData(TNetRecvData* p) override {
    if (p->Header.Command == cmdConnected) ++Connected;
    if (p->Header.Command == cmdDisconnected) ++Disconnected;
  }
};

TEST(NetServerMany, TwoThousandHeldAndTheNextRefused) {
  constexpr int kMax = 2000;
  nettest::RaiseFileLimit(2 * kMax + 200);
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  if (r.rlim_cur < 2 * kMax + 100) GTEST_SKIP() << "descriptor limit " << r.rlim_cur << " too low";

  std::unique_ptr<TNetServer> srv;
  TCountingThread* thread = nullptr;
  const int port = nettest::StartOnFreePort([&](int p) {
    srv = std::make_unique<TNetServer>(true, true, 32768, kMax);
    srv->SetOnCreateSingleDataThread([&]() -> std::unique_ptr<TNetDataThread> {
      auto t = std::make_unique<TCountingThread>(srv.get());
      thread = t.get();
      return t;
    });
    return srv->Start(nullptr, 1, static_cast<uint16_t>(p));
  });
  ASSERT_NE(port, 0);

  std::vector<int> socks;
  for (int i = 0; i < kMax; ++i) {
    int s = nettest::Connect(port);
    ASSERT_GE(s, 0) << i;
    socks.push_back(s);
    // Keep the listen backlog short: the count must be right when the extra one comes.
    if (i % 100 == 99) {
      ASSERT_TRUE(WaitUntil([&] { return thread->Connected == i + 1; }, 20000));
    }
  }
  ASSERT_TRUE(WaitUntil([&] { return thread->Connected == kMax; }, 20000));
  EXPECT_EQ(srv->GetConnectedCount(), kMax);

  int extra = nettest::Connect(port);
  ASSERT_GE(extra, 0);  // the system completes the handshake, the server closes it
  EXPECT_TRUE(nettest::PeerClosed(extra));
  close(extra);
  EXPECT_EQ(srv->GetClientCount(), kMax);

  // One gone makes room again. Its notice comes after any the refused one
  // could have had: by then the data thread has seen all there is.
  close(socks.back());
  socks.pop_back();
  ASSERT_TRUE(WaitUntil([&] { return thread->Disconnected == 1; }));
  EXPECT_EQ(thread->Connected, kMax) << "the refused connection was never announced";
  ASSERT_TRUE(WaitUntil([&] { return srv->GetConnectedCount() == kMax - 1; }));
  int again = nettest::Connect(port);
  ASSERT_TRUE(WaitUntil([&] { return thread->Connected == kMax + 1; }));

  srv.reset();  // with every connection live
  for (int s : socks) close(s);
  close(again);
}

}  // namespace
