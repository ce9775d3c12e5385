#include "net/ban_list.h"

#include <memory>

#include "net/recv_data.h"

TIPEmbarList::TIPEmbarList(uint16_t M) : LastCheck(NowStampMs()), Minutes(M) {}

// The entries go with Entries; the table and the list only point at them.
TIPEmbarList::~TIPEmbarList() = default;

void TIPEmbarList::Add(const std::string& IP) {
  cv::TLockGuard lk(*this);
  if (Find(IP) != nullptr) return;
  auto e = std::make_unique<TIPEmbar>();
  e->IP = IP;
  e->ReleaseTime = NowStampMs() + int64_t{Minutes} * 60000;
  if (TStrHashList::Add(IP, e.get())) Entries[IP] = std::move(e);
}

bool TIPEmbarList::Exists(const std::string& IP) { return Find(IP) != nullptr; }

void TIPEmbarList::CheckRelease() {
  cv::TLockGuard lk(*this);
  int64_t now = NowStampMs();
  // The sweep interval is the same number read as seconds.
  if (now < LastCheck + int64_t{Minutes} * 1000) return;
  LastCheck = now;
  for (int i = List.Count() - 1; i >= 0; --i) {
    auto* e = static_cast<TIPEmbar*>(List.GetItem(i));
    if (now >= e->ReleaseTime) {
      const std::string ip = e->IP;
      DeleteNoLock(ip, i);
      Entries.erase(ip);
    }
  }
}

void TIPEmbarList::Clear() {
  cv::TLockGuard lk(*this);
  for (int i = List.Count() - 1; i >= 0; --i) DeleteNoLock(static_cast<TIPEmbar*>(List.GetItem(i))->IP, i);
  Entries.clear();
}
