#pragma once
// Connections to close a few seconds from now (a seat that broke a rule is
// closed 1 s after its request).

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "base/locked_maps.h"
#include "base/object_queue.h"

class TNetServer;

class TNetWaitClose : public TDataObject {
 public:
  int ClientId = 0;
  int64_t Time = 0;  // NowStampMs() of the request
  int Seconds = 0;
};

// Connections to close after a delay. Safe from any thread (the list's own
// lock); the data thread adds and sweeps. Owns its entries (in Entries; Hash
// and List point at them), read and freed only under the list's lock.
class TNetWaitCloseList : public TIntHashList {
 public:
  explicit TNetWaitCloseList(TNetServer* Server) : Server(Server) {}
  ~TNetWaitCloseList() override;

  // Closes ClientId Seconds seconds from now; ignored while a request for the
  // id is waiting.
  void Add(int ClientId, int Seconds);
  void CheckClose();

  TNetServer* const Server;  // not owned; owns this list

 private:
  std::unordered_map<int, std::unique_ptr<TNetWaitClose>> Entries GUARDED_BY(this);
};
