// The throttle of repeated log lines on a test clock: a source's first lines
// in full, then one count per interval; other sources untouched; a source
// that goes quiet, or goes away, has its count written and starts afresh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "base/log_throttle.h"

namespace {

class LogThrottleTest : public ::testing::Test {
 protected:
  // The seat's lines of one run: how many of Count repeats were written in full.
  int Repeat(int64_t Source, int Count, const std::string& Kind = "call") {
    int written = 0;
    for (int i = 0; i < Count; ++i) written += Throttle.Admit(Source, Kind, "seat " + std::to_string(Source)) ? 1 : 0;
    return written;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const std::string& l : Log->Lines(1)) out.push_back(l.substr(l.find("\xEF\xBC\x9A") + 3));
    return out;
  }

  // The log lines are dated by the process clock, the throttle runs on its own.
  cv::TFakeClock LineClock;
  cv::TClockOverride LineClockGuard{LineClock};
  std::shared_ptr<cv::TMemoryLogWriter> Log = std::make_shared<cv::TMemoryLogWriter>();
  cv::TLogWriterOverride LogGuard{Log};
  cv::TFakeClock Clock{5000};
  cv::TLogThrottle Throttle{{.FirstLines = 3, .IntervalMs = 10000, .LogIndex = 1}, &Clock};
};

TEST_F(LogThrottleTest, ASourceGetsItsFirstLinesThenOneCountPerInterval) {
  EXPECT_EQ(Repeat(7, 10), 3);
  EXPECT_EQ(Repeat(8, 2), 2) << "another source has lines of its own";
  EXPECT_EQ(Repeat(7, 1, "buy"), 1) << "and so has another kind of the same source";
  EXPECT_TRUE(Lines().empty()) << "no count before the interval is over";
  Clock.Advance(9999);
  EXPECT_EQ(Repeat(7, 1), 0);
  EXPECT_TRUE(Lines().empty());
  Clock.Advance(1);
  EXPECT_EQ(Repeat(7, 4), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"seat 7：10秒内又有9次，未逐条记录"}));
  // Still repeating: counted on, one line at the end of the next interval.
  Clock.Advance(10000);
  Throttle.Sweep();
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines().back(), "seat 7：10秒内又有3次，未逐条记录");
}

TEST_F(LogThrottleTest, AQuietSourceIsForgottenAndAGoneOneHasItsCountWritten) {
  EXPECT_EQ(Repeat(7, 5), 3);
  Clock.Advance(10000);
  Throttle.Sweep();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"seat 7：10秒内又有2次，未逐条记录"}));
  // Counted to the last line; quiet for another interval: in full again.
  Clock.Advance(10000);
  Throttle.Sweep();
  EXPECT_EQ(Lines().size(), 1u) << "nothing left to count";
  EXPECT_EQ(Repeat(7, 4), 3);

  EXPECT_EQ(Repeat(9, 5), 3);
  Clock.Advance(2500);
  Throttle.Forget(9);
  EXPECT_EQ(Lines().back(), "seat 9：3秒内又有2次，未逐条记录");
  Throttle.Forget(9);
  EXPECT_EQ(Lines().size(), 2u) << "a source forgotten has nothing left";
  EXPECT_EQ(Repeat(9, 1), 1) << "the id of a new connection starts afresh";
}

}  // namespace
