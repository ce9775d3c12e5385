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
  std::unique_ptr<char[]> Data;  // nullptr when DataLen is 0; not zero-terminated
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
