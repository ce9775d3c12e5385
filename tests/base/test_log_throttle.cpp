// The throttle of repeated log lines on a test clock: a source's first lines
// in full, then one count per interval, each interval twice the last while it
// repeats; other sources untouched; a source that goes quiet is forgotten and
// starts afresh; a line of two sources is held back by either; the table
// stays bounded however many sources come, and so do the lines they cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "base/log_throttle.h"

namespace {

class LogThrottleTest : public ::testing::Test {
 protected:
  // The lines of one run: how many of Count repeats were written in full.
  int Repeat(const std::string& Source, int Count, const std::string& Kind = "call") {
    int written = 0;
    for (int i = 0; i < Count; ++i) written += Throttle.Admit(Source, Kind, "seat " + Source) ? 1 : 0;
    return written;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const std::string& l : Log->Lines(1)) out.push_back(l.substr(l.find("\xEF\xBC\x9A") + 3));
    return out;
  }

  static cv::TLogThrottleOptions Options() {
    cv::TLogThrottleOptions o;
    o.FirstLines = 3;
    o.IntervalMs = 10000;
    o.LogIndex = 1;
    o.MaxEntries = 8;
    o.CountedSources = 8;
    return o;
  }

  // The log lines are dated by the process clock, the throttle runs on its own.
  cv::TFakeClock LineClock;
  cv::TClockOverride LineClockGuard{LineClock};
  std::shared_ptr<cv::TMemoryLogWriter> Log = std::make_shared<cv::TMemoryLogWriter>();
  cv::TLogWriterOverride LogGuard{Log};
  cv::TFakeClock Clock{5000};
  cv::TLogThrottle Throttle{Options(), &Clock};
};

TEST_F(LogThrottleTest, ASourceGetsItsFirstLinesThenOneCountPerInterval) {
  EXPECT_EQ(Repeat("10.0.0.7", 10), 3);
  EXPECT_EQ(Repeat("10.0.0.8", 2), 2) << "another source has lines of its own";
  EXPECT_EQ(Repeat("10.0.0.7", 1, "buy"), 1) << "and so has another kind of the same source";
  EXPECT_TRUE(Lines().empty()) << "no count before the interval is over";
  Clock.Advance(9999);
  EXPECT_EQ(Repeat("10.0.0.7", 1), 0);
  EXPECT_TRUE(Lines().empty());
  Clock.Advance(1);
  EXPECT_EQ(Repeat("10.0.0.7", 4), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"seat 10.0.0.7：10秒内又有9次，未逐条记录"}));
  // Still repeating: counted on, one line at the end of the next interval,
  // which is twice as long.
  Clock.Advance(10000);
  Throttle.Sweep();
  EXPECT_EQ(Lines().size(), 1u);
  Clock.Advance(10000);
  Throttle.Sweep();
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines().back(), "seat 10.0.0.7：20秒内又有3次，未逐条记录");
}

// A source that never stops waits twice as long for each next count, up to
// the longest interval; one that falls quiet starts again at the first.
TEST_F(LogThrottleTest, ASourceThatKeepsRepeatingIsCountedAtEverLongerIntervals) {
  std::vector<std::string> seconds;
  for (int s = 0; s < 3600; ++s) {
    Repeat("10.0.0.7", 1);
    Clock.Advance(1000);
  }
  Throttle.Sweep();
  for (const std::string& l : Lines()) seconds.push_back(l.substr(l.find("：") + 3, l.find("秒") - l.find("：") - 3));
  EXPECT_EQ(seconds, (std::vector<std::string>{"10", "20", "40", "80", "160", "320", "600", "600", "600", "600"}));
  // Quiet: its last count is written when its interval is over, and an
  // interval later it is forgotten.
  Clock.Advance(40000);
  Throttle.Sweep();
  EXPECT_EQ(Lines().back(), "seat 10.0.0.7：610秒内又有570次，未逐条记录");
  EXPECT_EQ(Repeat("10.0.0.7", 5), 3) << "in full again";
  Clock.Advance(10000);
  Throttle.Sweep();
  EXPECT_EQ(Lines().back(), "seat 10.0.0.7：10秒内又有2次，未逐条记录");
}

// Sources by the hundred or by the thousand, each repeating one kind for
// half an hour: the lines they cost are the same, bounded by the kind's full
// lines an hour and a few counts of their own, whatever their number.
TEST(LogThrottleMany, TheLinesOfManySourcesGrowWithTimeNotWithTheirNumber) {
  cv::TFakeClock lineClock;
  cv::TClockOverride lineClockGuard{lineClock};
  size_t lines[2] = {};
  const int sources[2] = {100, 1000};
  for (int run = 0; run < 2; ++run) {
    auto log = std::make_shared<cv::TMemoryLogWriter>();
    cv::TLogWriterOverride logGuard{log};
    cv::TFakeClock clock{5000};
    cv::TLogThrottleOptions o;
    o.FirstLines = 3;
    o.KindLinesPerHour = 100;
    cv::TLogThrottle t(o, &clock);
    size_t written = 0;
    for (int step = 0; step < 360; ++step) {
      for (int a = 0; a < sources[run]; ++a)
        written += t.Admit("10.1." + std::to_string(a / 250) + "." + std::to_string(a % 250), "call", "a call") ? 1 : 0;
      clock.Advance(5000);
    }
    t.Sweep();
    lines[run] = written + log->Lines(1).size();
    // The kind's 100 lines at once and 50 more over the half hour; the
    // counts of four sources of their own and of the rest, each at most
    // ten lines in the half hour (10 + 20 + ... + 600 s).
    EXPECT_LE(lines[run], 150u + 5 * 10) << sources[run] << " sources";
  }
  EXPECT_EQ(lines[0], lines[1]);
}

TEST_F(LogThrottleTest, AQuietSourceIsForgottenAndStartsAfresh) {
  EXPECT_EQ(Repeat("10.0.0.7", 5), 3);
  Clock.Advance(10000);
  Throttle.Sweep();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"seat 10.0.0.7：10秒内又有2次，未逐条记录"}));
  // Counted to the last line; quiet for another interval: in full again.
  Clock.Advance(10000);
  Throttle.Sweep();
  EXPECT_EQ(Lines().size(), 1u) << "nothing left to count";
  EXPECT_EQ(Throttle.Entries(), 0u) << "and nothing kept of it";
  EXPECT_EQ(Repeat("10.0.0.7", 4), 3);
}

// A count outlives the connections of its source: an address that comes
// back within the interval (a reconnect) finds it where it was.
TEST_F(LogThrottleTest, ASourceThatComesBackWithinTheIntervalIsStillCounted) {
  for (int connection = 0; connection < 20; ++connection) {
    Repeat("10.0.0.7", 1, "connected");
    Clock.Advance(100);
  }
  EXPECT_EQ(Lines(), (std::vector<std::string>{}));
  Clock.Advance(8000);
  EXPECT_EQ(Repeat("10.0.0.7", 1, "connected"), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"seat 10.0.0.7：10秒内又有17次，未逐条记录"}));
}

// A line of a seat belongs to its address and its name: held back once
// either has had its lines, and counted by the one that held it back.
TEST_F(LogThrottleTest, ALineOfTwoSourcesIsHeldBackByEither) {
  EXPECT_TRUE(Throttle.Admit({"10.0.0.7", "A018"}, "call", "A018 at 10.0.0.7"));
  EXPECT_TRUE(Throttle.Admit({"10.0.0.8", "A018"}, "call", "A018 at 10.0.0.8"));
  EXPECT_TRUE(Throttle.Admit({"10.0.0.9", "A018"}, "call", "A018 at 10.0.0.9"));
  EXPECT_FALSE(Throttle.Admit({"10.0.0.10", "A018"}, "call", "A018 at 10.0.0.10"))
      << "the name has had its lines, whatever address it comes from";
  EXPECT_TRUE(Throttle.Admit({"10.0.0.7", "B007"}, "call", "B007 at 10.0.0.7"));
  EXPECT_TRUE(Throttle.Admit({"10.0.0.7", "C003"}, "call", "C003 at 10.0.0.7"));
  EXPECT_FALSE(Throttle.Admit({"10.0.0.7", "D004"}, "call", "D004 at 10.0.0.7"))
      << "the address has had its lines, whatever name it gives";
  EXPECT_TRUE(Throttle.Admit({"10.0.0.11", ""}, "call", "a seat not logged in")) << "an unknown name is no source";
  Clock.Advance(10000);
  Throttle.Sweep();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"A018 at 10.0.0.7：10秒内又有1次，未逐条记录",
                                               "A018 at 10.0.0.7：10秒内又有1次，未逐条记录"}))
      << "one count of the name's, one of the address's";
}

// Many sources at once: the table keeps at most its bound, the rest share
// one count per kind, so neither memory nor the log grows with their number;
// once they go quiet the table empties.
TEST_F(LogThrottleTest, ManySourcesShareOneCountBeyondTheBound) {
  int written = 0;
  for (int a = 0; a < 1000; ++a) written += Repeat("10.1." + std::to_string(a / 250) + "." + std::to_string(a % 250), 5);
  EXPECT_LE(Throttle.Entries(), 9u) << "the bound, and the shared count";
  EXPECT_EQ(written, 8 * 3 + 3) << "the first lines of the sources counted one by one, and of the shared count";
  Clock.Advance(10000);
  Throttle.Sweep();
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines.size(), 9u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "（来源过多，其余来源合并计数）seat 10.1.0.8：10秒内又有4957次，未逐条记录"), 1);
  Clock.Advance(10000);
  Throttle.Sweep();
  EXPECT_EQ(Throttle.Entries(), 0u);
}

// In a full table a line's further source (a seat's name beside its
// address) is not counted: a loop of logins under a new name each time
// cannot hold a newcomer's line back through the shared count.
TEST_F(LogThrottleTest, AFullTableCountsALinesFurtherSourcesNoMore) {
  for (int i = 0; i < 40; ++i)
    Throttle.Admit({"10.1.0." + std::to_string(i % 4), "N" + std::to_string(i)}, "login", "a login");
  EXPECT_EQ(Throttle.Entries(), 8u) << "the four addresses and the first four names";
  EXPECT_TRUE(Throttle.Admit({"10.9.9.9", "A018"}, "login", "a newcomer's login"));
}

// A clock that moves a millisecond on at every reading, as the process
// clock does now and then between two threads' readings.
class TTickingClock final : public cv::IClock {
 public:
  uint32_t GetTickCount() override { return Tick_.fetch_add(1) + 1; }
  cv::TLocalTime Now() override { return {}; }

 private:
  std::atomic<uint32_t> Tick_{5000};
};

// Threads that admit lines at once, each of a new source: however their
// readings of the clock interleave, the kind's lines are never given back
// before their time, and no more than its hour's lines are written in full.
TEST(LogThrottleThreads, ThreadsAtOnceWriteNoMoreThanTheKindsLines) {
  auto log = std::make_shared<cv::TMemoryLogWriter>();
  cv::TLogWriterOverride logGuard{log};
  TTickingClock clock;
  cv::TLogThrottleOptions o;
  o.KindLinesPerHour = 100;
  cv::TLogThrottle t(o, &clock);
  std::atomic<int> written{0};
  std::vector<std::thread> threads;
  for (int th = 0; th < 8; ++th)
    threads.emplace_back([&, th] {
      for (int i = 0; i < 5000; ++i)
        if (t.Admit(std::to_string(th) + "." + std::to_string(i), "connected", "a connect")) ++written;
    });
  for (auto& th : threads) th.join();
  // 40,000 readings are 40 s: a line of the hour's 100 comes back every 36 s.
  EXPECT_LE(written.load(), 102);
}

}  // namespace
