// The seat's reconnect and heartbeat timing of one target, driven by a fake clock.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "base/clock.h"
#include "net/connection_manager.h"

namespace {

// ---------------------------------------------------------------- the target

enum class TEvent { Fresh, Lost, Connected };

// One row of the table: the event puts the target in its state at EventTick, then the clock jumps
// to CheckTick and each check is asked once, reconnect first.
struct TTimingCase {
  const char* Name;
  TEvent Event;     // what happened at EventTick
  uint32_t EventTick;
  uint32_t CheckTick;
  bool Reconnect;   // CheckReconnect due at CheckTick
  bool Heartbeat;   // CheckHeartbeat due at CheckTick
};

// The rows set two edges: reconnect is due only after more than 5000 ticks, heartbeat once 25000
// have passed. Wrap example: from 0xFFFFF000 to the wrap is 4096 ticks, plus 0x388 (904) makes
// 5000; 0xFFFFFF00 is 256 before the wrap, so 25000 - 256 after it is 25000 in all.
const TTimingCase kTimingCases[] = {
    // A new target is due once more than 5 s of tick have passed.
    {"fresh at 5000", TEvent::Fresh, 0, 5000, false, false},
    {"fresh at 5001", TEvent::Fresh, 0, 5001, true, false},
    {"lost 5000 ms ago", TEvent::Lost, 100000, 105000, false, false},
    {"lost 5001 ms ago", TEvent::Lost, 100000, 105001, true, false},
    {"lost just now", TEvent::Lost, 100000, 100000, false, false},
    {"connected: no reconnect", TEvent::Connected, 100000, 200000, false, true},
    {"heartbeat at 24999", TEvent::Connected, 100000, 124999, false, false},
    {"heartbeat at 25000", TEvent::Connected, 100000, 125000, false, true},
    // The tick wraps at 2^32: the differences are taken modulo 2^32.
    {"lost before wrap, 5000 after", TEvent::Lost, 0xFFFFF000u, 0x00000388u, false, false},
    {"lost before wrap, 5001 after", TEvent::Lost, 0xFFFFF000u, 0x00000389u, true, false},
    {"heartbeat over wrap 24999", TEvent::Connected, 0xFFFFFF00u, 25000u - 256u - 1u, false, false},
    {"heartbeat over wrap 25000", TEvent::Connected, 0xFFFFFF00u, 25000u - 256u, false, true},
};

class TargetTiming : public ::testing::TestWithParam<TTimingCase> {};

TEST_P(TargetTiming, DueAsTheTableSays) {
  const TTimingCase& c = GetParam();
  // The override is installed before the target is built, so the Fresh rows count from the tick of
  // construction.
  cv::TFakeClock clock(c.EventTick);
  cv::TClockOverride guard(clock);
  TNetClientObject t({"10.0.0.5"}, 7788, 5, 25);
  if (c.Event == TEvent::Lost) t.SetDisconnected();
  if (c.Event == TEvent::Connected) t.SetConnected(1234);
  clock.SetTick(c.CheckTick);
  std::string ip;
  uint16_t port = 0;
  // ip and port are compared only when the check is due.
  EXPECT_EQ(t.CheckReconnect(ip, port), c.Reconnect);
  if (c.Reconnect) {
    EXPECT_EQ(ip, "10.0.0.5");
    EXPECT_EQ(port, 7788);
  }
  int id = 0;
  EXPECT_EQ(t.CheckHeartbeat(id), c.Heartbeat);
  if (c.Heartbeat) {
    EXPECT_EQ(id, 1234);
  }
}

// gtest allows only letters, digits and underscores in a test name, so "fresh at 5000" becomes
// "fresh_at_5000". The cast keeps isalnum from getting a negative char. The names must stay
// distinct.
INSTANTIATE_TEST_SUITE_P(Table, TargetTiming, ::testing::ValuesIn(kTimingCases),
                         [](const auto& info) {
                           std::string n = info.param.Name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(TargetTiming, FailedAttemptIsDueASecondLaterAndHeartbeatRestamps) {
  cv::TFakeClock clock(50000);
  cv::TClockOverride guard(clock);
  TNetClientObject t({"10.0.0.5"}, 7788, 5, 25);
  t.SetDisconnected();
  // 50000 + 5001 = 55001, one tick past the reconnect interval.
  clock.Advance(5001);
  std::string ip;
  uint16_t port;
  ASSERT_TRUE(t.CheckReconnect(ip, port));
  // Nothing connected: the next attempt a second after this one, not the
  // reconnect interval again.
  EXPECT_FALSE(t.CheckReconnect(ip, port));
  // The retry counts from the attempt at 55001, so it falls due at 56001.
  clock.Advance(999);
  EXPECT_FALSE(t.CheckReconnect(ip, port));
  clock.Advance(1);
  EXPECT_TRUE(t.CheckReconnect(ip, port));
  // Across the tick's wrap too.
  clock.SetTick(0xFFFFFF00u);
  EXPECT_TRUE(t.CheckReconnect(ip, port));
  // 0xFFFFFF00 + 999 wraps to 743, which is still 999 ticks after the attempt.
  clock.SetTick(0xFFFFFF00u + 999u);
  EXPECT_FALSE(t.CheckReconnect(ip, port));
  clock.SetTick(0xFFFFFF00u + 1000u);
  EXPECT_TRUE(t.CheckReconnect(ip, port));

  // Connected at tick 744, the heartbeat stamp is taken from there.
  t.SetConnected(77);
  int id = 0;
  clock.Advance(25000);
  ASSERT_TRUE(t.CheckHeartbeat(id));
  EXPECT_FALSE(t.CheckHeartbeat(id)) << "stamped: the next one is 25 s later";
  clock.Advance(24999);
  EXPECT_FALSE(t.CheckHeartbeat(id));
  clock.Advance(1);
  EXPECT_TRUE(t.CheckHeartbeat(id));
}

// Address and port are joined with no separator.
TEST(TargetTiming, KeyIsAddressThenPort) {
  TNetClientObject t({"192.168.1.1"}, 7788, 5, 25);
  EXPECT_EQ(t.Key(), "192.168.1.17788");
}

}  // namespace
