#include "net/recv_data.h"

#include <chrono>
#include <cstring>

#include "base/clock.h"

int64_t NowStampMs() {
  cv::TLocalTime t = cv::Now();
  const int64_t days = std::chrono::sys_days(std::chrono::year(t.Year) / t.Month / t.Day).time_since_epoch().count();
  return ((days * 24 + t.Hour) * 60 + t.Minute) * 60000 + t.Second * 1000 + t.MSec;
}

TNetRecvData::TNetRecvData(const TPacketHeader& H, const void* D, int Len, int Id, const std::string& Ip)
    : Header(H), IP(Ip.substr(0, 15)), ClientId(Id), Arrived(cv::GetTickCount()) {
  Header.DataLen = Len > 0 ? static_cast<uint32_t>(Len) : 0;
  if (Len > 0) {
    Data = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(Len));
    std::memcpy(Data.get(), D, static_cast<size_t>(Len));
  }
}

