#include "net/packet_inbox.h"

#include <algorithm>
#include <utility>

#include "protocol/zlib_codec.h"

TPacketInbox::TPacketInbox(int MaxPacketCount, int64_t MaxByteCount, int64_t MaxTotalBytes, int64_t Turn)
    : MaxPackets(std::max(MaxPacketCount, 2)),
      MaxBytes(std::max<int64_t>(MaxByteCount, 2)),
      TurnBytes(std::max<int64_t>(Turn, 1)),
      MaxTotal(std::max<int64_t>(MaxTotalBytes, 2)) {}

TPacketInbox::~TPacketInbox() { Close(); }

int64_t TPacketInbox::Cost(const TNetRecvData& Packet) {
  return static_cast<int64_t>(sizeof(TNetRecvData) + PacketDataCapacity(static_cast<size_t>(Packet.DataLen())));
}

int64_t TPacketInbox::WorstCost(const TPacketHeader& Header, bool Compressed) {
  const size_t data = Compressed ? cv::InflateBound(Header.DataLen) : Header.DataLen;
  return static_cast<int64_t>(sizeof(TNetRecvData) + PacketDataCapacity(data));
}

void TPacketInbox::SetMaxTotal(int64_t Bytes) {
  cv::TLockGuard lk(Mu_);
  MaxTotal = std::max<int64_t>(Bytes, 2);
}

int64_t TPacketInbox::LaneLimit() const {
  const int64_t total = MaxTotal.load();
  const int64_t half = total / 2;
  const int64_t used = Used_.load();
  if (used <= half) return MaxBytes;
  if (used >= total) return 0;
  return MaxBytes * (total - used) / (total - half);
}

void TPacketInbox::AddTotal(int64_t Delta) {
  const int64_t used = Used_.fetch_add(Delta) + Delta;
  PeakTotal_ = std::max(PeakTotal_, used);
  const int64_t total = MaxTotal.load();
  if (used <= total / 2) TotalNoted_ = false;
  if (used >= total / 8) Flooded_ = true;
  if (Flooded_ && used <= total / 64) {
    Flooded_ = false;
    Drained_ = true;
  }
}

bool TPacketInbox::Reserve(int64_t Bytes) {
  const int64_t total = MaxTotal.load();
  int64_t used = Used_.load();
  do {
    if (used + Bytes > total) return false;
  } while (!Used_.compare_exchange_weak(used, used + Bytes));
  return true;
}

void TPacketInbox::Grant(std::vector<TClientRef>& Resume) {
  // In their order, and no further than the first that does not fit: a
  // large want is not passed over for good by smaller ones behind it.
  while (!Waiting_.empty()) {
    TInboxLane* lane = Waiting_.begin()->second;
    if (!Reserve(lane->Want)) break;
    Waiting_.erase(Waiting_.begin());
    lane->Granted += std::exchange(lane->Want, 0);
    Resume.push_back(std::move(lane->Hold));
  }
  PeakTotal_ = std::max(PeakTotal_, Used_.load());
}

void TPacketInbox::Release(int64_t Bytes, std::vector<TClientRef>& Resume) {
  if (Bytes <= 0) return;
  cv::TLockGuard lk(Mu_);
  if (Closed_) return;
  AddTotal(-Bytes);
  Grant(Resume);
}

int64_t TPacketInbox::TakeGrant(TInboxLane& Lane) {
  cv::TLockGuard lk(Mu_);
  return std::exchange(Lane.Granted, 0);
}

void TPacketInbox::Signal() {
  if (Signaled_) return;
  Signaled_ = true;
  Ready_.SetEvent();
}

void TPacketInbox::PushLocked(TInboxLane& Lane, std::unique_ptr<TNetRecvData> Packet, int64_t Reserved) {
  const int64_t cost = Cost(*Packet);
  Packet->Lane = &Lane;
  Packet->LaneCost = cost;
  Lane.Bytes += cost;
  AddTotal(cost - Reserved);
  Lane.Packets.PushBack(Packet.release());
  ++Lane.Count;
  ++Packets_;
  if (&Lane != &Loose_) Peak_ = std::max(Peak_, Lane.Count);
  if (!Lane.InRing) {
    Lane.InRing = true;
    // The packet heads the lane. A heavy one first waits for a share of its
    // cost drawn at random, so that lanes which filled at once give their
    // packets in different rounds; never above nothing, so no lane gains a
    // turn by emptying and filling again.
    Lane.Credit = 0;
    if (cost > TurnBytes) {
      Phase_ ^= Phase_ << 13;
      Phase_ ^= Phase_ >> 7;
      Phase_ ^= Phase_ << 17;
      Lane.Credit = -static_cast<int64_t>(Phase_ % static_cast<uint64_t>(cost));
    }
    Ring_.push_back(&Lane);
    if (!Lane.InHand) Signal();
  }
}

void TPacketInbox::Open(int ClientId, std::unique_ptr<TNetRecvData> Notice) {
  cv::TLockGuard lk(Mu_);
  if (Closed_) return;
  std::unique_ptr<TInboxLane>& slot = Lanes_[ClientId];
  // An id is live once at a time, but the lane of its former connection may
  // still be working off that connection's last packets: it goes on apart.
  if (slot) Retired_.push_back(std::move(slot));
  slot = std::make_unique<TInboxLane>();
  slot->ClientId = ClientId;
  PushLocked(*slot, std::move(Notice), 0);
}

TInboxLane* TPacketInbox::Find(int ClientId) {
  cv::TLockGuard lk(Mu_);
  auto it = Lanes_.find(ClientId);
  return it == Lanes_.end() || it->second->Gone ? nullptr : it->second.get();
}

bool TPacketInbox::Push(TInboxLane* Lane, std::unique_ptr<TNetRecvData> Packet, int64_t Reserved) {
  if (!Packet) return false;
  cv::TLockGuard lk(Mu_);
  if (Closed_) return false;
  TInboxLane& lane = Lane != nullptr ? *Lane : Loose_;
  PushLocked(lane, std::move(Packet), Reserved);
  if (&lane == &Loose_ || !Full(lane)) return false;
  // What made it full is told now: by the time it pauses, a packet or two
  // may have been handled.
  lane.OwnBound = lane.Count >= MaxPackets || lane.Bytes >= MaxBytes;
  return true;
}

void TPacketInbox::Finish(int ClientId, std::unique_ptr<TNetRecvData> Notice) {
  cv::TLockGuard lk(Mu_);
  if (Closed_) return;
  auto it = Lanes_.find(ClientId);
  if (it == Lanes_.end() || it->second->Gone) {
    PushLocked(Loose_, std::move(Notice), 0);
    return;
  }
  it->second->Gone = true;
  PushLocked(*it->second, std::move(Notice), 0);
}

TPacketInbox::TPause TPacketInbox::Pause(TInboxLane& Lane, TClientRef& Hold, int64_t Want, TNote& Note) {
  cv::TLockGuard lk(Mu_);
  Note = TNote::None;
  if (Closed_) return TPause::Closed;
  // Whoever ended the connection has looked for a hold here already (Unpause,
  // under this lock, after the close): none must be left behind.
  if (Hold && !Hold->IsOpen()) return TPause::Ended;
  if (Want > 0 ? Reserve(Want) : CaughtUp(Lane)) return TPause::GoOn;
  // Packets are still waiting (or room is reserved for packets being cut),
  // so a Done (or a Release) is still to come: the one that brings the lane
  // down, or grants it room, hands the hold back.
  Lane.Hold = std::move(Hold);
  if (Want > 0) {
    Lane.Want = Want;
    Lane.WaitKey = {Lane.Served, ++Asked_};
    Waiting_.emplace(Lane.WaitKey, &Lane);
  }
  // A lane that filled below its own bound pauses because the lanes
  // together are full.
  if (Want == 0 && Lane.OwnBound) {
    if (!Lane.Noted) Note = TNote::Lane;
    Lane.Noted = true;
  } else {
    if (!TotalNoted_) Note = TNote::Total;
    TotalNoted_ = true;
  }
  return TPause::Paused;
}

TClientRef TPacketInbox::Unpause(TInboxLane& Lane) {
  cv::TLockGuard lk(Mu_);
  if (Lane.Want > 0) {
    Lane.Want = 0;
    Waiting_.erase(Lane.WaitKey);
  }
  return std::move(Lane.Hold);
}

bool TPacketInbox::Wait(uint32_t Ms) { return Ready_.WaitFor(Ms) == cv::TWaitResult::wrSignaled; }

bool TPacketInbox::TakeTurn(TInboxLane& Lane, TObjectChain& Into) {
  const int64_t cost = static_cast<const TNetRecvData*>(Lane.Packets.Front())->LaneCost;
  // A lane that gave a light packet may give the next one on what is left
  // of its credit; topping up only when short keeps the credit below
  // TurnBytes plus a packet, so no lane saves up turns.
  if (Lane.Credit < cost) Lane.Credit += TurnBytes;
  if (Lane.Credit < cost) return false;
  Lane.Credit -= cost;
  Lane.InHand = true;
  Into.PushBack(Lane.Packets.PopFront().release());
  return true;
}

void TPacketInbox::TakeRound(TObjectChain& Into) {
  cv::TLockGuard lk(Mu_);
  // A pass where every lane is short of credit (heavy packets only) gives
  // nothing, but each adds credit: one gives a packet within a packet's
  // cost in TurnBytes of passes (a few: a packet inflates to 64 KiB at most).
  bool took = false, shortOfCredit = true;
  while (!took && shortOfCredit) {
    shortOfCredit = false;
    for (size_t n = Ring_.size(); n > 0; --n) {
      TInboxLane* lane = Ring_.front();
      Ring_.pop_front();
      if (!lane->InHand) {
        if (TakeTurn(*lane, Into))
          took = true;
        else
          shortOfCredit = true;
      }
      if (lane->Packets.Empty()) {
        lane->InRing = false;
        lane->Credit = 0;
      } else {
        Ring_.push_back(lane);
      }
    }
  }
  // Lanes whose packet is in hand give nothing until it is done (Done
  // signals again); any other lane left has its turn in the next round.
  const bool more = std::any_of(Ring_.begin(), Ring_.end(), [](const TInboxLane* l) { return !l->InHand; });
  if (!more && Signaled_) {
    Signaled_ = false;
    Ready_.ResetEvent();
  }
}

void TPacketInbox::Done(const TNetRecvData& Packet, std::vector<TClientRef>& Resume) {
  TInboxLane* lane = Packet.Lane;
  if (lane == nullptr) return;
  std::unique_ptr<TInboxLane> gone;  // freed after the lock is released
  cv::TLockGuard lk(Mu_);
  if (Closed_) return;
  --lane->Count;
  lane->Bytes -= Packet.LaneCost;
  lane->Served += Packet.LaneCost;
  AddTotal(-Packet.LaneCost);
  --Packets_;
  lane->InHand = false;
  if (lane->InRing) Signal();
  if (lane->Hold && lane->Want == 0 && CaughtUp(*lane)) Resume.push_back(std::move(lane->Hold));
  Grant(Resume);
  if (lane->Gone && lane->Count == 0) {
    auto it = Lanes_.find(lane->ClientId);
    if (it != Lanes_.end() && it->second.get() == lane) {
      gone = std::move(it->second);
      Lanes_.erase(it);
    } else {
      auto r = std::find_if(Retired_.begin(), Retired_.end(), [&](const auto& l) { return l.get() == lane; });
      if (r != Retired_.end()) {
        gone = std::move(*r);
        Retired_.erase(r);
      }
    }
  }
}

void TPacketInbox::Wake() { Ready_.SetEvent(); }

void TPacketInbox::Close() {
  // Freed after the lock is released.
  std::unordered_map<int, std::unique_ptr<TInboxLane>> lanes;
  std::vector<std::unique_ptr<TInboxLane>> retired;
  TObjectChain loose;
  {
    cv::TLockGuard lk(Mu_);
    if (Closed_) return;
    Closed_ = true;
    lanes.swap(Lanes_);
    retired.swap(Retired_);
    loose = std::move(Loose_.Packets);
    Ring_.clear();
    Waiting_.clear();
    Packets_ = 0;
    Used_.store(0);
  }
  Ready_.SetEvent();
}

int64_t TPacketInbox::Packets() {
  cv::TLockGuard lk(Mu_);
  return Packets_;
}

int TPacketInbox::PeakPackets() {
  cv::TLockGuard lk(Mu_);
  return Peak_;
}

bool TPacketInbox::Paused(int ClientId, int64_t& Bytes) {
  cv::TLockGuard lk(Mu_);
  auto it = Lanes_.find(ClientId);
  Bytes = it == Lanes_.end() ? 0 : it->second->Bytes;
  return it != Lanes_.end() && it->second->Hold;
}

int64_t TPacketInbox::TotalBytes() {
  cv::TLockGuard lk(Mu_);
  return Used_.load();
}

int64_t TPacketInbox::PeakTotal() {
  cv::TLockGuard lk(Mu_);
  return PeakTotal_;
}

bool TPacketInbox::TakeDrained() {
  cv::TLockGuard lk(Mu_);
  return std::exchange(Drained_, false);
}
