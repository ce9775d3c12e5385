#include "station/service/request_limits.h"

#include <map>
#include <tuple>

#include "base/clock.h"
#include "base/lock_guard.h"
#include "protocol/commands.h"
#include "protocol/gbk_codec.h"
#include "protocol/ini_text.h"
#include "protocol/records.h"
#include "protocol/string_list.h"
#include "protocol/text_numbers.h"

namespace cv {
namespace {

// Slots of the settings rows (setting id - 1).
constexpr size_t kSlotSongsPerSeat = 34;
constexpr size_t kSlotCallInterval = 38;
constexpr size_t kSlotRepeatMinutes = 40;

// Entries the repeat rule keeps at most, whatever the setting: far more than
// a café requests in any setting's minutes.
constexpr size_t kMaxHistory = 4096;
// Call records kept before the old ones are swept out.
constexpr size_t kCallsBeforeSweep = 1024;

int Slot(const std::vector<std::string>& Rows, size_t Index, int Default) {
  int v = 0;
  return Index < Rows.size() && TextToInt(Rows[Index], v) ? v : Default;
}

}  // namespace

TSeatRules TSeatRules::FromCltOptsText(const std::string& CltOptsText) {
  const std::vector<std::string> rows = ReadListRows(CltOptsText, secCltOpts);
  TSeatRules r;
  r.SongsPerSeat = Slot(rows, kSlotSongsPerSeat, r.SongsPerSeat);
  r.CallIntervalSeconds = Slot(rows, kSlotCallInterval, r.CallIntervalSeconds);
  r.RepeatMinutes = Slot(rows, kSlotRepeatMinutes, r.RepeatMinutes);
  return r;
}

TCallProblems TCallProblems::FromServicesText(const std::string& ServicesText) {
  TCallProblems p;
  // What the seats hold: the list after its trip through the wire's code page.
  const std::string seen = GbkToUtf8(Utf8ToGbk(ServicesText));
  TStringList fields;
  for (const std::string& row : ReadListRows(seen, secServices)) {
    fields.SetCommaText(row);
    int type = 0;
    if (fields.Count() < 1 || !TextToInt(fields[0], type)) type = 0;
    // The call as a seat writes it and the station reads it back.
    TIniFile32 call;
    call.WriteInteger(secInf, keyCallType, type);
    call.WriteString(secInf, keyMemo, fields.Count() > 1 ? fields[1] : std::string());
    p.Problems_.emplace(call.ReadInteger(secInf, keyCallType, 0), call.ReadString(secInf, keyMemo, ""));
  }
  return p;
}

bool TCallProblems::Contains(int CallType, const std::string& Text) const {
  return Problems_.count({CallType, Text}) > 0;
}

bool ValidSeatName(std::string_view Name) {
  if (Name.empty() || GbkWidth(Name) > MAX_SEAT_NAME_BYTES) return false;
  for (char ch : Name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == '=' || c == '[' || c == ']') return false;
  }
  return true;
}

bool CleanRequestText(std::string_view Wire, std::string_view Utf8) {
  for (size_t i = 0; i < Utf8.size(); ++i) {
    const char c = Utf8[i];
    if (c == '\0') return false;
    if (c == '\r' && (i + 1 >= Utf8.size() || Utf8[i + 1] != '\n')) return false;
    if (c == '\n' && (i == 0 || Utf8[i - 1] != '\r')) return false;
  }
  return Utf8ToGbk(Utf8) == Wire;
}

// ---------------------------------------------------------------- TSongLimits

TSongLimits::TVerdict TSongLimits::Check(const std::string& Seat, const std::string& Name,
                                         const std::string& Category, uint32_t Tick, TSongQueue& SongQueue,
                                         TSyncStringList& RequestTexts, uint64_t Appended) {
  Count(Seat, SongQueue, RequestTexts, Appended);
  // A limit below 0 refuses every song, as on the seat.
  if (Rules_.SongsPerSeat != 0 && WaitingSeat_ >= Rules_.SongsPerSeat) return TVerdict::SeatFull;
  if (RepeatedWithin(Seat, Name, Category, Tick)) return TVerdict::Repeated;
  if (WaitingAll_ >= MAX_WAITING_SONGS) return TVerdict::QueueFull;
  return TVerdict::Accepted;
}

void TSongLimits::Accept(const std::string& Seat, const std::string& Name, const std::string& Category,
                         const std::string& RequestTime, uint32_t Tick, uint64_t Seq) {
  Accepted_.push_back(TAccepted{Seat, Name, Category, RequestTime, Seq});
  if (Rules_.RepeatMinutes > 0) {
    History_.push_back(TRequested{Seat, Name, Category, Tick});
    if (History_.size() > kMaxHistory) History_.pop_front();
  }
}

void TSongLimits::Count(const std::string& Seat, TSongQueue& SongQueue, TSyncStringList& RequestTexts,
                        uint64_t Appended) {
  // The window takes request texts from the front, so the last `left` texts
  // appended are the ones it has not taken yet.
  uint64_t left;
  {
    TLockGuard lk(RequestTexts);
    left = static_cast<uint64_t>(RequestTexts.Count());
  }
  const uint64_t firstUntaken = Appended >= left ? Appended - left + 1 : 1;

  using TKey = std::tuple<std::string, std::string, std::string, std::string>;
  std::map<TKey, int> queued;
  int all = 0, seat = 0;
  {
    TLockGuard lk(SongQueue);
    for (int i = 0; i < SongQueue.Count(); ++i) {
      const TMusic* m = SongQueue.Get(i);
      ++all;
      if (m->Computer == Seat) ++seat;
      ++queued[TKey{m->Computer, m->Name, m->Category, m->RequestTime}];
    }
  }
  const uint32_t now = GetTickCount();
  for (auto it = Accepted_.begin(); it != Accepted_.end();) {
    TAccepted& a = *it;
    if (a.Seq < firstUntaken) {
      const auto q = queued.find(TKey{a.Seat, a.Name, a.Category, a.RequestTime});
      if (q != queued.end() && q->second > 0) {
        --q->second;  // counted with the queue
        a.Seen = true;
        ++it;
        continue;
      }
      // Out of the queue after it was in it: played or cancelled.
      if (a.Seen) {
        it = Accepted_.erase(it);
        continue;
      }
      // Taken by the window and not in the queue yet: on its way, unless it
      // stays away so long that it must have gone at once.
      if (!a.Missing) {
        a.Missing = true;
        a.MissingSince = now;
      } else if (now - a.MissingSince >= kHandOverMs) {
        it = Accepted_.erase(it);
        continue;
      }
    }
    ++all;
    if (a.Seat == Seat) ++seat;
    ++it;
  }
  WaitingAll_ = all;
  WaitingSeat_ = seat;
}

bool TSongLimits::RepeatedWithin(const std::string& Seat, const std::string& Name, const std::string& Category,
                                 uint32_t Tick) {
  if (Rules_.RepeatMinutes <= 0) {
    History_.clear();
    return false;
  }
  const int64_t window = int64_t{Rules_.RepeatMinutes} * 60000;
  while (!History_.empty() && int64_t{static_cast<uint32_t>(Tick - History_.front().Tick)} >= window)
    History_.pop_front();
  for (auto it = History_.rbegin(); it != History_.rend(); ++it) {
    if (it->Seat != Seat || it->Name != Name || it->Category != Category) continue;
    return int64_t{static_cast<uint32_t>(Tick - it->Tick)} < window;
  }
  return false;
}

// ---------------------------------------------------------------- TCallLimits

bool TCallLimits::Accept(const std::string& Seat, int CallType, const std::string& Text, uint32_t Tick) {
  const int64_t need = int64_t{Rules_.CallIntervalSeconds} * 1000 - kSlackMs;
  if (need <= 0) return true;
  const auto key = std::make_tuple(Seat, CallType, Text);
  const auto it = Last_.find(key);
  if (it != Last_.end() && int64_t{static_cast<uint32_t>(Tick - it->second)} < need) return false;
  Last_[key] = Tick;
  if (Last_.size() > kCallsBeforeSweep && Tick - PrunedAt_ >= 60000) {
    PrunedAt_ = Tick;
    for (auto i = Last_.begin(); i != Last_.end();) {
      if (int64_t{static_cast<uint32_t>(Tick - i->second)} >= need)
        i = Last_.erase(i);
      else
        ++i;
    }
  }
  return true;
}

}  // namespace cv
