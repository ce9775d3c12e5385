#pragma once
// The rules every seat applies to its own song requests and service calls,
// applied again by the station so that a seat that does not follow them gets
// nothing past them: the settings they come from (the rows every seat gets),
// the call problems a call must be one of, the songs that wait, the repeat
// rule and the call interval. Also the check of a seat name at login.
//
// Thread contract: TSongLimits and TCallLimits belong to the seat server's
// data thread (one request at a time); the rest is plain values and
// functions, safe from any thread. TSongLimits takes the locks of the song
// queue and the request texts, one at a time, each only while it reads.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/locked_lists.h"
#include "station/service/song_queue.h"

// Songs that may wait at once: the seat's queue grid has 60 rows, one of
// them its header.
inline constexpr int MAX_WAITING_SONGS = 59;
// Bytes a seat name may take in the wire's code page.
inline constexpr size_t MAX_SEAT_NAME_BYTES = 63;

namespace cv {

// The settings the rules read, from the settings rows every seat receives
// (CltOpts: row i is setting id i + 1). A row that does not read as an
// integer gives the seat's default.
struct TSeatRules {
  int SongsPerSeat = 3;          // id 35; 0: no limit
  int RepeatMinutes = 15;        // id 41
  int CallIntervalSeconds = 30;  // id 39

  static TSeatRules FromCltOptsText(const std::string& CltOptsText);
};

// The call problems the station sent at start (its Services list), as the
// seats send them back: call type and text as a request text reads them.
class TCallProblems {
 public:
  static TCallProblems FromServicesText(const std::string& ServicesText);
  bool Contains(int CallType, const std::string& Text) const;
  size_t Size() const { return Problems_.size(); }

 private:
  std::set<std::pair<int, std::string>> Problems_;
};

// A seat's login name as it is kept and compared: not empty, at most
// MAX_SEAT_NAME_BYTES in the wire's code page, no control character, no "=",
// "[" or "]". Name is the trimmed UTF-8 value.
bool ValidSeatName(std::string_view Name);
// Whether a login request's text can be trusted to carry its name whole:
// Utf8 (the conversion of Wire) holds no NUL and no line break other than
// CR LF, and converts back to exactly Wire, so two different wire names
// never become one name.
bool CleanRequestText(std::string_view Wire, std::string_view Utf8);

// The songs that wait, for the limits on song requests: those in the song
// queue and those the data thread accepted but the window has not yet moved
// there (still among the request texts, or taken by the window and on their
// way into the queue).
class TSongLimits {
 public:
  enum class TVerdict { Accepted, SeatFull, Repeated, QueueFull };

  // How long a song the window took from the request texts may take to
  // appear in the queue before it is taken for gone (played or cancelled at
  // once).
  static constexpr uint32_t kHandOverMs = 5000;

  explicit TSongLimits(const TSeatRules& Rules) : Rules_(Rules) {}

  // The seat's rules in the seat's order: its songs waiting (SongsPerSeat),
  // the same song (Name and Category) of the same seat again within
  // RepeatMinutes of Tick, all songs waiting (MAX_WAITING_SONGS). Appended:
  // the request texts this thread has appended so far.
  TVerdict Check(const std::string& Seat, const std::string& Name, const std::string& Category, uint32_t Tick,
                 TSongQueue& SongQueue, TSyncStringList& RequestTexts, uint64_t Appended);
  // The song was accepted: its request text (with RequestTime as its dtNow)
  // is number Seq of the texts appended.
  void Accept(const std::string& Seat, const std::string& Name, const std::string& Category,
              const std::string& RequestTime, uint32_t Tick, uint64_t Seq);

  // Songs waiting (in all, and of Seat) as the last Check counted them.
  int WaitingAll() const { return WaitingAll_; }
  int WaitingOfSeat() const { return WaitingSeat_; }
  const TSeatRules& Rules() const { return Rules_; }

 private:
  struct TAccepted {
    std::string Seat, Name, Category, RequestTime;
    uint64_t Seq = 0;
    bool Seen = false;        // found in the queue once
    bool Missing = false;     // taken by the window, not yet in the queue
    uint32_t MissingSince = 0;
  };
  struct TRequested {
    std::string Seat, Name, Category;
    uint32_t Tick;
  };

  void Count(const std::string& Seat, TSongQueue& SongQueue, TSyncStringList& RequestTexts, uint64_t Appended);
  bool RepeatedWithin(const std::string& Seat, const std::string& Name, const std::string& Category, uint32_t Tick);

  TSeatRules Rules_;
  std::deque<TAccepted> Accepted_;
  std::deque<TRequested> History_;  // accepted requests, oldest first
  int WaitingAll_ = 0, WaitingSeat_ = 0;
};

// The call interval: two calls of the same problem from one seat at least
// CallIntervalSeconds apart, less kSlackMs (the seat times from its click,
// the station from arrival).
class TCallLimits {
 public:
  static constexpr uint32_t kSlackMs = 2000;

  explicit TCallLimits(const TSeatRules& Rules) : Rules_(Rules) {}

  // True (and the call counts from Tick on) when the seat's last accepted
  // call of this problem is far enough back.
  bool Accept(const std::string& Seat, int CallType, const std::string& Text, uint32_t Tick);

 private:
  TSeatRules Rules_;
  std::map<std::tuple<std::string, int, std::string>, uint32_t> Last_;
  uint32_t PrunedAt_ = 0;
};

}  // namespace cv
