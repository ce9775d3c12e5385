// The seats' rules as the station applies them, without a network: the
// settings they read, the call problems, seat names, the songs that wait
// (among the request texts, on their way into the queue, in the queue), the
// repeat rule and the call interval.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "base/lock_guard.h"
#include "protocol/commands.h"
#include "protocol/records.h"
#include "station/service/request_limits.h"

namespace {

using TVerdict = cv::TSongLimits::TVerdict;

// Builds the client-options list text the seats receive: 41 rows, all empty except those named in
// Set, where each id is the 1-based row number, so ids must lie from 1 to 41.
std::string CltOpts(const std::vector<std::pair<int, std::string>>& Set) {
  std::vector<std::string> rows(41, "");
  for (const auto& [id, value] : Set) rows[static_cast<size_t>(id - 1)] = value;
  return cv::BuildListText(cv::secCltOpts, rows);
}

// Rows 35, 39 and 41 carry the songs per seat, the call interval and the repeat minutes. An empty
// or unreadable value (words, a letter O for zero, a fraction) falls back to 3, 30 and 15.
// Readable values are kept unclamped, so -1 and 99999 stand. The expected 16 for "$10" shows that
// a leading $ is read as hexadecimal.
TEST(SeatRules, ReadFromTheRowsTheSeatsGetWithTheSeatsDefaults) {
  struct TCase {
    std::string Songs, Interval, Minutes;
    int WantSongs, WantInterval, WantMinutes;
  };
  for (const TCase& c : {TCase{"2", "45", "10", 2, 45, 10}, TCase{"0", "0", "0", 0, 0, 0},
                         TCase{"", "", "", 3, 30, 15}, TCase{"two", "3O", "1.5", 3, 30, 15},
                         TCase{"-1", "$10", "99999", -1, 16, 99999}}) {
    SCOPED_TRACE(c.Songs + "|" + c.Interval + "|" + c.Minutes);
    const cv::TSeatRules r = cv::TSeatRules::FromCltOptsText(CltOpts({{35, c.Songs}, {39, c.Interval}, {41, c.Minutes}}));
    EXPECT_EQ(r.SongsPerSeat, c.WantSongs);
    EXPECT_EQ(r.CallIntervalSeconds, c.WantInterval);
    EXPECT_EQ(r.RepeatMinutes, c.WantMinutes);
  }
  // Rows missing altogether (a short list): the defaults.
  const cv::TSeatRules none = cv::TSeatRules::FromCltOptsText(cv::BuildListText(cv::secCltOpts, {"1", "2"}));
  // With only two rows present, rows 35 to 41 are absent, and each rule takes the same default as
  // an empty row.
  EXPECT_EQ(none.SongsPerSeat, 3);
  EXPECT_EQ(none.RepeatMinutes, 15);
  EXPECT_EQ(none.CallIntervalSeconds, 30);
}

// Each row is "type,text". The unreadable type "x" still yields an entry, so all five rows count.
// Quoted texts lose their quotes and surrounding spaces.
TEST(CallProblems, AreTheListAsTheSeatsSendItBack) {
  const cv::TCallProblems p = cv::TCallProblems::FromServicesText(
      cv::BuildListText(cv::secServices, {"0,网络故障", "1,\"加 水\"", "x,没有类型", "2,\" 键盘坏了 \"", "1,😀"}));
  EXPECT_EQ(p.Size(), 5u);
  EXPECT_TRUE(p.Contains(0, "网络故障"));
  EXPECT_TRUE(p.Contains(1, "加 水"));
  EXPECT_TRUE(p.Contains(0, "没有类型")) << "an unreadable type is 0 on the seat";
  EXPECT_TRUE(p.Contains(2, "键盘坏了")) << "a value is read back trimmed";
  EXPECT_TRUE(p.Contains(1, "?")) << "a character the code page lacks reaches the seat as ?";
  EXPECT_FALSE(p.Contains(1, "网络故障")) << "type and text together";
  // Contains matches the exact text: neither a trailing space nor an extra character matches.
  EXPECT_FALSE(p.Contains(0, "网络故障 "));
  EXPECT_FALSE(p.Contains(0, "网络故障!"));
}

// The length limit counts code-page bytes, not UTF-8 bytes. "A" plus 31 two-byte characters is 63
// bytes and passes; one more byte fails. Control characters, '=' and brackets are refused, since
// they would break a "key=value" line or a "[section]" header.
TEST(SeatNames, OneShortLineOfPlainCharacters) {
  struct TCase {
    std::string Name;
    bool Ok;
  };
  const std::string chinese63 = std::string("A") + [] {
    std::string s;
    for (int i = 0; i < 31; ++i) s += "机";
    return s;
  }();
  for (const TCase& c : {TCase{"A018", true}, TCase{"网吧-01 二楼", true}, TCase{std::string(63, 'x'), true},
                         TCase{chinese63, true}, TCase{std::string(64, 'x'), false}, TCase{chinese63 + "x", false},
                         TCase{"", false}, TCase{"AB\rCD", false}, TCase{"AB\nCD", false},
                         TCase{std::string("A\0B", 3), false}, TCase{"A\tB", false}, TCase{"A\x7F", false},
                         TCase{"sCom=B", false}, TCase{"[Inf]", false}, TCase{"A]", false}}) {
    EXPECT_EQ(cv::ValidSeatName(c.Name), c.Ok) << cv::EscapeForLog(c.Name);
  }
}

TEST(SeatNames, ARequestTextMustConvertBackToItsBytes) {
  struct TCase {
    std::string Wire, Utf8;
    bool Ok;
  };
  // Each case pairs the wire bytes with their UTF-8 conversion. A text passes only if the
  // conversion reproduces the wire bytes and holds no bare CR, bare LF or NUL.
  const std::string ji = "\xBB\xFA";  // 机 in code page 936
  for (const TCase& c : {TCase{"\r\nsCom=A" + ji + "\r\n", "\r\nsCom=A机\r\n", true},
                         TCase{"sCom=A\xFF", "sCom=A?", false},         // a byte of no character
                         TCase{"sCom=A?", "sCom=A?", true},              // a real question mark
                         TCase{"sCom=AB\rCD\r\n", "sCom=AB\rCD\r\n", false},
                         TCase{"sCom=AB\nCD\r\n", "sCom=AB\nCD\r\n", false},
                         TCase{std::string("sCom=A\0B", 8), std::string("sCom=A\0B", 8), false}}) {
    EXPECT_EQ(cv::CleanRequestText(c.Wire, c.Utf8), c.Ok) << cv::EscapeForLog(c.Wire);
  }
}

// The song queue and the request texts as the window and the data thread share them.
class SongLimitsTest : public ::testing::Test {
 protected:
  // Mirrors the data thread. It checks first. Only on acceptance does it add "seat|song|time" to
  // the request texts under their lock, then record the acceptance with the new Appended count.
  // The first accepted song gets time "t1".
  TVerdict Request(cv::TSongLimits& L, const std::string& Seat, const std::string& Song) {
    const TVerdict v = L.Check(Seat, Song, "流行", Clock.GetTickCount(), Queue, Texts, Appended);
    if (v == TVerdict::Accepted) {
      const std::string time = "t" + std::to_string(Appended + 1);
      {
        cv::TLockGuard lk(Texts);
        Texts.Add(Seat + "|" + Song + "|" + time);
      }
      ++Appended;
      L.Accept(Seat, Song, "流行", time, Clock.GetTickCount(), Appended);
    }
    return v;
  }
  // What the window does: take every text, then (later) queue the songs.
  std::vector<std::string> Take() {
    // Swapping empties the shared list in one locked step, as the window takes all pending texts.
    cv::TLockGuard lk(Texts);
    std::vector<std::string> t;
    t.swap(Texts.Items);
    return t;
  }
  void Enqueue(const std::vector<std::string>& Taken) {
    cv::TLockGuard lk(Queue);
    for (const std::string& t : Taken) {
      // Splits at the first and last '|'. For "A1|s1|t1": a=2, b=5, the song is "s1", the time is
      // "t1" and the seat is "A1".
      const size_t a = t.find('|'), b = t.rfind('|');
      Queue.Add(std::make_unique<TMusic>(TMusic{t.substr(a + 1, b - a - 1), "流行", "", t.substr(b + 1), 0, t.substr(0, a)}));
    }
  }
  void Played(int Index) {
    cv::TLockGuard lk(Queue);
    // Removes one queued song as if it had played; callers pass an index that exists.
    Queue.Delete(Index);
  }

  cv::TFakeClock Clock;
  // Declared after Clock, so the override is built after the fake clock and released before it.
  cv::TClockOverride ClockGuard{Clock};
  TSongQueue Queue;
  TSyncStringList Texts;
  uint64_t Appended = 0;
};

TEST_F(SongLimitsTest, ASeatsSongsCountWhereverTheyAreOnTheirWayToPlaying) {
  cv::TSeatRules rules;
  rules.SongsPerSeat = 2;
  rules.RepeatMinutes = 0;
  cv::TSongLimits l(rules);
  EXPECT_EQ(Request(l, "A1", "s1"), TVerdict::Accepted);
  EXPECT_EQ(Request(l, "A1", "s2"), TVerdict::Accepted);
  EXPECT_EQ(Request(l, "A1", "s3"), TVerdict::SeatFull) << "both still among the request texts";
  EXPECT_EQ(Request(l, "B2", "s3"), TVerdict::Accepted) << "another seat has its own share";
  // Taken by the window, not yet in the queue: still waiting.
  const std::vector<std::string> taken = Take();
  // The taken texts are in neither the request texts nor the queue, yet A1 is still full: a song
  // counts while it is handed over.
  EXPECT_EQ(Request(l, "A1", "s3"), TVerdict::SeatFull);
  EXPECT_EQ(l.WaitingAll(), 3);
  Enqueue(taken);
  EXPECT_EQ(Request(l, "A1", "s3"), TVerdict::SeatFull) << "in the queue now";
  // A song that moves from taken to queued is not counted twice.
  EXPECT_EQ(l.WaitingAll(), 3) << "counted once";
  Played(0);
  // Index 0 is A1's first song, so A1 drops to one waiting song and has room again.
  EXPECT_EQ(Request(l, "A1", "s3"), TVerdict::Accepted) << "one of them played";
  EXPECT_EQ(l.WaitingOfSeat(), 1);
}

TEST_F(SongLimitsTest, ASongTakenButNeverQueuedCountsOnlyForTheHandOver) {
  cv::TSeatRules rules;
  rules.SongsPerSeat = 1;
  rules.RepeatMinutes = 0;
  cv::TSongLimits l(rules);
  EXPECT_EQ(Request(l, "A1", "s1"), TVerdict::Accepted);
  Take();  // the window took it and cancelled it at once
  EXPECT_EQ(Request(l, "A1", "s2"), TVerdict::SeatFull);
  // The clock has not moved since the acceptance. The taken-but-unqueued song therefore blocks the
  // seat for exactly kHandOverMs ticks: still full one tick before, free at the tick itself.
  Clock.Advance(cv::TSongLimits::kHandOverMs - 1);
  EXPECT_EQ(Request(l, "A1", "s2"), TVerdict::SeatFull);
  Clock.Advance(1);
  EXPECT_EQ(Request(l, "A1", "s2"), TVerdict::Accepted);
}

TEST_F(SongLimitsTest, TheSixtiethWaitingSongIsRefused) {
  cv::TSeatRules rules;
  // Zero songs per seat means no per-seat limit, because each of the distinct seats is accepted.
  rules.SongsPerSeat = 0;
  rules.RepeatMinutes = 0;
  cv::TSongLimits l(rules);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Request(l, "A" + std::to_string(i), "s"), TVerdict::Accepted) << i;
  Enqueue(Take());
  // Thirty songs sit in the queue and the rest among the texts. The total limit spans both.
  for (int i = 30; i < MAX_WAITING_SONGS; ++i) ASSERT_EQ(Request(l, "A" + std::to_string(i), "s"), TVerdict::Accepted) << i;
  EXPECT_EQ(Request(l, "B", "s"), TVerdict::QueueFull);
  EXPECT_EQ(l.WaitingAll(), MAX_WAITING_SONGS);
  Played(0);
  EXPECT_EQ(Request(l, "B", "s"), TVerdict::Accepted);
}

TEST_F(SongLimitsTest, TheSameSongOfTheSameSeatWaitsItsMinutes) {
  cv::TSeatRules rules;
  rules.SongsPerSeat = 0;
  rules.RepeatMinutes = 15;
  cv::TSongLimits l(rules);
  EXPECT_EQ(Request(l, "A1", "s1"), TVerdict::Accepted);
  Clock.Advance(14 * 60000);
  EXPECT_EQ(Request(l, "A1", "s1"), TVerdict::Repeated);
  EXPECT_EQ(Request(l, "B2", "s1"), TVerdict::Accepted) << "another seat";
  EXPECT_EQ(Request(l, "A1", "s2"), TVerdict::Accepted) << "another song";
  // Check alone records nothing, so this acceptance under another category leaves later checks
  // unchanged.
  EXPECT_EQ(l.Check("A1", "s1", "怀旧", Clock.GetTickCount(), Queue, Texts, Appended), TVerdict::Accepted)
      << "another category is another song";
  Clock.Advance(60000);
  // Fifteen minutes after the acceptance, the same song is accepted again. The refused try at 14
  // minutes did not restart the wait.
  EXPECT_EQ(Request(l, "A1", "s1"), TVerdict::Accepted) << "15 minutes on";
}

TEST(CallLimits, OneProblemOfOneSeatWaitsTheIntervalLessTheSlack) {
  cv::TSeatRules rules;
  rules.CallIntervalSeconds = 30;
  cv::TCallLimits l(rules);
  // Times past 0xFFFFF000 wrap the 32-bit tick, so the interval must be taken as an unsigned
  // difference. t0 + 10000 already wraps.
  const uint32_t t0 = 0xFFFFF000u;  // across the tick's wrap
  EXPECT_TRUE(l.Accept("A1", 0, "网络故障", t0));
  EXPECT_FALSE(l.Accept("A1", 0, "网络故障", t0 + 10000));
  EXPECT_TRUE(l.Accept("A1", 1, "加水", t0 + 10000)) << "another problem at once";
  EXPECT_TRUE(l.Accept("B2", 0, "网络故障", t0 + 10000)) << "another seat";
  EXPECT_FALSE(l.Accept("A1", 0, "网络故障", t0 + 27999));
  // A 30-second interval less 2 seconds of slack gives 28000 ms, counted from t0. The refused try
  // at t0 + 10000 did not move it.
  EXPECT_TRUE(l.Accept("A1", 0, "网络故障", t0 + 28000));
  EXPECT_FALSE(l.Accept("A1", 0, "网络故障", t0 + 28001)) << "counts from the last accepted call";

  rules.CallIntervalSeconds = 2;
  cv::TCallLimits none(rules);
  EXPECT_TRUE(none.Accept("A1", 0, "x", 5));
  // An interval of 2 seconds, no more than the slack, leaves no wait, so a repeat at the same tick
  // is accepted.
  EXPECT_TRUE(none.Accept("A1", 0, "x", 5)) << "an interval within the slack limits nothing";
}

}  // namespace
