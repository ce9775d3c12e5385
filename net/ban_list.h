#pragma once
// The peer addresses banned for breaking the framing, and for how long.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/locked_maps.h"
#include "base/object_queue.h"
#include "base/thread_annotations.h"

class TIPEmbar : public TDataObject {
 public:
  std::string IP;
  int64_t ReleaseTime = 0;  // NowStampMs() at which the ban ends
};

// Banned peer addresses. Safe from any thread (the list's own lock): workers
// Add and ask Exists, the data thread runs CheckRelease. Owns its entries
// (in Entries; Hash and List point at them), read and freed only under the
// list's lock.
class TIPEmbarList : public TStrHashList {
 public:
  explicit TIPEmbarList(uint16_t Minutes);
  ~TIPEmbarList() override;

  // Bans IP for Minutes minutes unless it is banned already (that ban stands).
  void Add(const std::string& IP);
  bool Exists(const std::string& IP);
  // At most every Minutes seconds: drops the bans whose time has come.
  void CheckRelease();
  // Lifts every ban at once.
  void Clear();

  int64_t LastCheck GUARDED_BY(this);
  const uint16_t Minutes;

 private:
  std::unordered_map<std::string, std::unique_ptr<TIPEmbar>> Entries GUARDED_BY(this);
};
