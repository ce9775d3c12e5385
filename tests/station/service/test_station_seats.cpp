// The station takes at most 1000 logged-in seats.
#include "tests/station/service/station_fixture.h"

namespace svctest {
namespace {

class SeatLimitTest : public TStationTest {
 protected:
  void SetUp() override {
    nettest::RaiseFileLimit(8192);
    TStationTest::SetUp();
  }
};

TEST_F(SeatLimitTest, TheThousandthSeatIsAcceptedAndTheNextRefused) {
  std::vector<std::unique_ptr<TSeatSocket>> seats;
  for (int i = 0; i < MAX_SEATS; ++i) {
    // Each seat from an address of its own, as in a café.
    seats.push_back(std::make_unique<TSeatSocket>(Port, nettest::LoopbackAddress(i)));
    ASSERT_TRUE(seats.back()->Ok()) << i;
    ASSERT_TRUE(seats.back()->Send(cmdLogin, LoginText(fmt::format("S{:04d}", i))));
    // Read each login's messages so no send queue grows while the rest log in.
    for (int k = 0; k < 7; ++k) ASSERT_TRUE(seats.back()->Receive()) << i << " " << k;
  }
  {
    std::lock_guard lk(*ComputersById);
    EXPECT_EQ(ComputersById->List.Count(), MAX_SEATS);
  }
  TSeatSocket last(Port);
  ASSERT_TRUE(last.Send(cmdLogin, LoginText("S1000")));
  EXPECT_TRUE(LogHas("，但机器总数超过了1000，对方IP=127.0.0.1"));
  // A seat served after it: by then an answer or a close at once would have
  // been made.
  ASSERT_TRUE(NothingElseArrives(*seats.front()));
  EXPECT_TRUE(last.Quiet(0));
  PassCloseDelay();
  EXPECT_TRUE(last.PeerClosed());
  EXPECT_EQ(ComputersByName->Find("S1000"), nullptr);
  EXPECT_NE(ComputersByName->Find("S0999"), nullptr);
}

}  // namespace
}  // namespace svctest
