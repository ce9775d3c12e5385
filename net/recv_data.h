#pragma once
// One received packet on its way from a connection's worker to the thread
// that handles it, on the station and on the seat.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/object_queue.h"
#include "protocol/packet.h"

struct TInboxLane;

// The data of a received packet. Large data (a request that inflated to tens
// of KB, which only a flooder sends) comes in blocks of a few sizes that
// every thread takes from and gives back to one store: a flood of them, cut
// by every worker and freed by the data thread, would otherwise leave its
// memory spread over each worker's allocator arena long after it was freed.
// Small data comes from the allocator as ever.
struct TPacketDataFree {
  uint32_t Block = 0;  // the size of its block from the store; 0: from the allocator
  void operator()(char* Data) const;
};
using TPacketData = std::unique_ptr<char[], TPacketDataFree>;

// The memory data of Len bytes takes: Len, or the block it gets (16, 32 or
// 64 KiB for data from 16 KiB up to 64 KiB).
size_t PacketDataCapacity(size_t Len);
// Frees the blocks the store keeps for reuse (once a flood is over). Safe
// from any thread.
void FreeStoredPacketBlocks();

// One received packet (or an in-process connect/disconnect notice) on its way
// to the data thread. Owns Data. Header.DataLen is the length of Data.
class TNetRecvData : public TDataObject {
 public:
  // Copies Header (DataLen replaced), DataLen bytes of Data (none when
  // DataLen < 1) and at most 15 characters of IP.
  TNetRecvData(const TPacketHeader& Header, const void* Data, int DataLen, int ClientId, const std::string& IP);

  int DataLen() const { return static_cast<int>(Header.DataLen); }
  // The data as text of DataLen() bytes (empty when there is none).
  std::string_view Text() const { return {Data ? Data.get() : "", Header.DataLen}; }

  TPacketHeader Header;
  TPacketData Data;  // nullptr when DataLen is 0; not zero-terminated
  std::string IP;
  int ClientId = 0;
  // Tick of its arrival (when the connection cut it): rules about the time
  // between two requests go by it, not by when a busy thread got to it.
  uint32_t Arrived = 0;
  // The lane of the server's inbox it was queued in (net/packet_inbox.h),
  // where it counts until it has been handled; nullptr elsewhere.
  TInboxLane* Lane = nullptr;
  // What it added to its lane's byte count when it was queued: Done takes
  // back exactly that, whatever a handler did to Header meanwhile.
  int64_t LaneCost = 0;
};

// Milliseconds of the calendar time cv::Now() gives (the ban and delayed-close
// lists keep their times in it, so a fake clock drives them).
int64_t NowStampMs();
