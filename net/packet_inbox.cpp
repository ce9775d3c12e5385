#include "net/packet_inbox.h"

#include <algorithm>
#include <utility>

TPacketInbox::TPacketInbox(int MaxPacketCount, int64_t MaxByteCount)
    : MaxPackets(std::max(MaxPacketCount, 2)), MaxBytes(std::max<int64_t>(MaxByteCount, 2)) {}

TPacketInbox::~TPacketInbox() { Close(); }

int64_t TPacketInbox::Cost(const TNetRecvData& Packet) {
  return static_cast<int64_t>(sizeof(TNetRecvData)) + Packet.DataLen();
}

void TPacketInbox::PushLocked(TInboxLane& Lane, std::unique_ptr<TNetRecvData> Packet) {
  Packet->Lane = &Lane;
  Packet->LaneCost = Cost(*Packet);
  Lane.Bytes += Packet->LaneCost;
  Lane.Packets.PushBack(Packet.release());
  ++Lane.Count;
  ++Packets_;
  if (&Lane != &Loose_) Peak_ = std::max(Peak_, Lane.Count);
  if (!Lane.InRing) {
    Lane.InRing = true;
    if (Ring_.empty()) Ready_.SetEvent();
    Ring_.push_back(&Lane);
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
  PushLocked(*slot, std::move(Notice));
}

TInboxLane* TPacketInbox::Find(int ClientId) {
  cv::TLockGuard lk(Mu_);
  auto it = Lanes_.find(ClientId);
  return it == Lanes_.end() || it->second->Gone ? nullptr : it->second.get();
}

bool TPacketInbox::Push(TInboxLane* Lane, std::unique_ptr<TNetRecvData> Packet) {
  if (!Packet) return false;
  cv::TLockGuard lk(Mu_);
  if (Closed_) return false;
  TInboxLane& lane = Lane != nullptr ? *Lane : Loose_;
  PushLocked(lane, std::move(Packet));
  return &lane != &Loose_ && Full(lane);
}

void TPacketInbox::Finish(int ClientId, std::unique_ptr<TNetRecvData> Notice) {
  cv::TLockGuard lk(Mu_);
  if (Closed_) return;
  auto it = Lanes_.find(ClientId);
  if (it == Lanes_.end() || it->second->Gone) {
    PushLocked(Loose_, std::move(Notice));
    return;
  }
  it->second->Gone = true;
  PushLocked(*it->second, std::move(Notice));
}

TPacketInbox::TPause TPacketInbox::Pause(TInboxLane& Lane, TClientRef& Hold, bool& First) {
  cv::TLockGuard lk(Mu_);
  First = false;
  if (Closed_) return TPause::Closed;
  if (CaughtUp(Lane)) return TPause::GoOn;
  // Packets are still waiting, so a Done is still to come: the one that
  // brings the lane down hands the hold back.
  Lane.Hold = std::move(Hold);
  First = !Lane.Noted;
  Lane.Noted = true;
  return TPause::Paused;
}

bool TPacketInbox::Wait(uint32_t Ms) { return Ready_.WaitFor(Ms) == cv::TWaitResult::wrSignaled; }

void TPacketInbox::TakeRound(TObjectChain& Into) {
  cv::TLockGuard lk(Mu_);
  for (size_t n = Ring_.size(); n > 0; --n) {
    TInboxLane* lane = Ring_.front();
    Ring_.pop_front();
    Into.PushBack(lane->Packets.PopFront().release());
    if (lane->Packets.Empty())
      lane->InRing = false;
    else
      Ring_.push_back(lane);
  }
  if (Ring_.empty()) Ready_.ResetEvent();
}

TClientRef TPacketInbox::Done(const TNetRecvData& Packet) {
  TInboxLane* lane = Packet.Lane;
  if (lane == nullptr) return nullptr;
  TClientRef resume;
  std::unique_ptr<TInboxLane> gone;  // freed after the lock is released
  cv::TLockGuard lk(Mu_);
  if (Closed_) return nullptr;
  --lane->Count;
  lane->Bytes -= Packet.LaneCost;
  --Packets_;
  if (lane->Hold && CaughtUp(*lane)) resume = std::move(lane->Hold);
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
  return resume;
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
    Packets_ = 0;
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
