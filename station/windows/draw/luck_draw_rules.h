#pragma once
// The rules of the lucky draw without its window: the random picks, the automatic stop, the
// roll's state from "开始" to the last winner, the card number of a member-file line, and the
// sound files that speak a winner. Plain C++ so that they are tested and fuzzed without a screen.
//
// Used by TfrmLuckDraw. TLuckDrawRoll belongs to one thread (the window's); the functions are
// pure and safe from any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

// A uniform whole number from 0 to Range - 1 (Range >= 1).
using TRandomFn = std::function<int(int Range)>;

// A generator seeded with Seed: the same seed gives the same picks.
TRandomFn SeededRandom(uint64_t Seed);
// A generator seeded once from the system's entropy, as the program's start seeds it.
TRandomFn SystemSeededRandom();

// Roll ticks until a winner in automatic mode: uniform from 21000 div Interval to
// 63000 div Interval, the upper bound excluded (840 .. 2519 at 25 ms).
int AutoStopTicksFor(const TRandomFn& Random, int IntervalMs);

// A draw from "开始" to its last winner. A winner stays among the candidates: the same seat or
// card can win again, within the same award as well.
class TLuckDrawRoll {
 public:
  explicit TLuckDrawRoll(TRandomFn Random);

  // Starts a draw of Remaining (>= 1) winners among Candidates (not empty); AutoStopTicks 0
  // stops by hand only.
  void Start(std::vector<std::string> Candidates, int Remaining, int AutoStopTicks);

  struct TTick {
    std::string Name;  // shown on the rolling display
    bool Wins = false;  // the automatic stop has come: Name wins
  };
  // One tick of the roll: a random candidate; in automatic mode every AutoStopTicks-th tick
  // since the last winner makes that candidate a winner.
  TTick Tick();
  // A fresh pick at the moment of a manual stop.
  std::string Pick();
  // Counts a winner that has been stored; true when it was the last one (the draw is over).
  bool CountWinner();
  // Ends the draw (after its last winner, or when a winner could not be stored).
  void End() { FRunning = false; }

  bool Running() const { return FRunning; }
  int Remaining() const { return FRemaining; }
  int DrawnCount() const { return FDrawnCount; }
  int AutoStopTicks() const { return FAutoStopTicks; }
  int RollTicks() const { return FRollTicks; }
  const std::vector<std::string>& Candidates() const { return FCandidates; }

 private:
  TRandomFn FRandom;
  std::vector<std::string> FCandidates;
  int FRemaining = 0;
  int FDrawnCount = 0;
  int FAutoStopTicks = 0;
  int FRollTicks = 0;
  bool FRunning = false;
};

// The card number of a member-file line: its first field, split as delimited text with the
// tab as delimiter (blanks before it are skipped, a blank or tab ends it, a field in double
// quotes keeps its blanks and reads "" as one quote). Empty when the line has no field.
std::string MemberCardOf(std::string_view Line);
// The card numbers of a member file's lines, in order; lines without a card are skipped.
std::vector<std::string> MemberCards(const std::vector<std::string>& Lines);

// The part of a seat name that is spoken: the whole name when SpeakFullSeatName, otherwise the
// run of digits after the leading non-digits ("A018B123" gives "018").
std::string SpokenSeatName(std::string_view Name, bool SpeakFullSeatName);

// The sound files (names in the sound folder "其它播音") that announce a winner: for a card
// "恭喜会员卡号为.wav" and one file per character of the card number; for a seat one file per
// character of its spoken name; last the award's file. A character is one character of the
// text as the operator sees it (the Chinese code page made that one byte for digits and
// letters); a character that would leave the sound folder ('/', '\') gets no file.
std::vector<std::string> WinnerVoiceFiles(std::string_view Name, bool Card, bool SpeakFullSeatName,
                                          std::string_view Award);

}  // namespace cv
