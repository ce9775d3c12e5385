/*
 * Keeps connections to close after a delay, all under the list's lock: Add stamps each request
 * with the current time, and CheckClose closes through the server every entry whose delay has run
 * out, then frees it.
 */
#include "net/delayed_close_list.h"

#include <memory>

#include "net/packet_server.h"
#include "net/recv_data.h"

// The entries go with Entries; the table and the list only point at them.
TNetWaitCloseList::~TNetWaitCloseList() = default;

void TNetWaitCloseList::Add(int ClientId, int Seconds) {
  cv::TLockGuard lk(*this);
  if (FindNoLock(ClientId) != nullptr) return;
  auto w = std::make_unique<TNetWaitClose>();
  w->ClientId = ClientId;
  w->Time = NowStampMs();
  w->Seconds = Seconds;
  // The entry is kept in Entries only when the hash takes it; otherwise w frees it on return.
  if (TIntHashList::Add(ClientId, w.get())) Entries[ClientId] = std::move(w);
}

void TNetWaitCloseList::CheckClose() {
  cv::TLockGuard lk(*this);
  int64_t now = NowStampMs();
  for (int i = List.Count() - 1; i >= 0; --i) {
    auto* w = static_cast<TNetWaitClose*>(List.GetItem(i));
    if (now >= w->Time + int64_t{w->Seconds} * 1000) {
      const int id = w->ClientId;
      Server->CloseClient(id);
      DeleteNoLock(id, i);
      Entries.erase(id);
    }
  }
}
