/*
 * Implements the draw's rules as plain functions: seeded random picks, the automatic-stop tick
 * count, the roll's counters, member-card parsing and the sound files that name a winner.
 * TLuckDrawRoll takes every pick from the TRandomFn it is given. Start resets the roll's counters
 * and comes before Tick and CountWinner.
 */
#include "station/windows/draw/luck_draw_rules.h"

#include <memory>
#include <random>
#include <utility>

namespace cv {

TRandomFn SeededRandom(uint64_t Seed) {
  // The engine sits behind a shared_ptr, so all copies of the returned function advance one
  // sequence instead of each repeating the same picks.
  auto engine = std::make_shared<std::mt19937_64>(Seed);
  return [engine](int Range) {
    // A range of 0 or 1 returns 0 without drawing from the engine.
    if (Range <= 1) return 0;
    return std::uniform_int_distribution<int>(0, Range - 1)(*engine);
  };
}

TRandomFn SystemSeededRandom() {
  std::random_device entropy;
  // Two 32-bit draws make one 64-bit seed.
  const uint64_t seed = (uint64_t{entropy()} << 32) ^ entropy();
  return SeededRandom(seed);
}

int AutoStopTicksFor(const TRandomFn& Random, int IntervalMs) {
  // IntervalMs must be positive. At 25 ms, low is 840 and high is 2520, so Random(1680) gives a
  // result from 840 to 2519.
  const int low = 21000 / IntervalMs;
  const int high = 63000 / IntervalMs;
  return low + Random(high - low);
}

// ---------------------------------------------------------------- the roll

TLuckDrawRoll::TLuckDrawRoll(TRandomFn Random) : FRandom(std::move(Random)) {}

void TLuckDrawRoll::Start(std::vector<std::string> Candidates, int Remaining, int AutoStopTicks) {
  FCandidates = std::move(Candidates);
  FRemaining = Remaining;
  FAutoStopTicks = AutoStopTicks;
  FDrawnCount = 0;
  FRollTicks = 0;
  // An empty candidate list, or a Remaining below 1, leaves the roll stopped.
  FRunning = !FCandidates.empty() && Remaining >= 1;
}

std::string TLuckDrawRoll::Pick() {
  if (FCandidates.empty()) return {};
  return FCandidates[static_cast<size_t>(FRandom(static_cast<int>(FCandidates.size())))];
}

TLuckDrawRoll::TTick TLuckDrawRoll::Tick() {
  TTick t;
  t.Name = Pick();
  if (FAutoStopTicks >= 1) {
    ++FRollTicks;
    if (FRollTicks >= FAutoStopTicks) {
      t.Wins = true;
      // The count restarts after each automatic win: with AutoStopTicks 900, ticks 900 and 1800
      // win.
      FRollTicks = 0;
    }
  }
  return t;
}

bool TLuckDrawRoll::CountWinner() {
  ++FDrawnCount;
  // With Remaining 3, the first two calls return false and the third ends the draw.
  if (FDrawnCount < FRemaining) return false;
  FRunning = false;
  return true;
}

// ---------------------------------------------------------------- member files

namespace {

bool Blank(char C) { return C >= 1 && C <= ' '; }

}  // namespace

std::string MemberCardOf(std::string_view Line) {
  size_t i = 0;
  while (i < Line.size() && Blank(Line[i])) ++i;
  // A NUL ends the line, so a line that is all blanks or reaches a NUL first has no card.
  if (i >= Line.size() || Line[i] == '\0') return {};
  std::string field;
  if (Line[i] == '"') {
    // Inside quotes a doubled quote is one quote. The field ends at the next single quote, at a
    // NUL or at the line's end: "A ""B""" gives A "B".
    for (++i; i < Line.size() && Line[i] != '\0'; ++i) {
      if (Line[i] != '"') {
        field += Line[i];
      } else if (i + 1 < Line.size() && Line[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        break;
      }
    }
    return field;
  }
  while (i < Line.size() && static_cast<unsigned char>(Line[i]) > ' ') field += Line[i++];
  return field;
}

std::vector<std::string> MemberCards(const std::vector<std::string>& Lines) {
  std::vector<std::string> cards;
  for (const std::string& line : Lines) {
    std::string card = MemberCardOf(line);
    if (!card.empty()) cards.push_back(std::move(card));
  }
  return cards;
}

// ---------------------------------------------------------------- spoken winners

namespace {

bool Digit(char C) { return C >= '0' && C <= '9'; }

// The characters of a UTF-8 text, each with its continuation bytes.
std::vector<std::string> Characters(std::string_view Text) {
  std::vector<std::string> chars;
  for (char c : Text) {
    // A stray continuation byte at the start of the text becomes an entry of its own.
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (continuation && !chars.empty())
      chars.back() += c;
    else
      chars.emplace_back(1, c);
  }
  return chars;
}

// Every byte is looked at: in a text that is not well-formed UTF-8 a separator may follow a
// stray continuation byte.
bool StaysInFolder(const std::string& Character) {
  for (char ch : Character) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < ' ' || c == '/' || c == '\\' || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

std::string SpokenSeatName(std::string_view Name, bool SpeakFullSeatName) {
  if (SpeakFullSeatName) return std::string(Name);
  size_t i = 0;
  while (i < Name.size() && !Digit(Name[i])) ++i;
  size_t end = i;
  while (end < Name.size() && Digit(Name[end])) ++end;
  // A name without digits speaks nothing; "018" keeps its leading zero.
  return std::string(Name.substr(i, end - i));
}

std::vector<std::string> WinnerVoiceFiles(std::string_view Name, bool Card, bool SpeakFullSeatName,
                                          std::string_view Award) {
  std::vector<std::string> files;
  if (Card) files.emplace_back("恭喜会员卡号为.wav");
  // A card number is spoken whole; only a seat name is cut down. Seat "A018" gives 0.wav, 1.wav,
  // 8.wav, then the award's file.
  const std::string spoken = Card ? std::string(Name) : SpokenSeatName(Name, SpeakFullSeatName);
  for (const std::string& c : Characters(spoken))
    if (StaysInFolder(c)) files.push_back(c + ".wav");
  files.push_back(std::string(Award) + ".wav");
  return files;
}

}  // namespace cv
