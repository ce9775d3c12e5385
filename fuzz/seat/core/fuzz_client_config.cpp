// Arbitrary bytes as a CltCfg.dat: the file's reading and the station address
// check every address goes through (the address box, the file, the connect).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/socket_options.h"
#include "seat/core/seat_config.h"
#include "seat/core/seat_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  std::string ip;
  uint16_t port = 0;
  if (!cv::ParseClientConfig(bytes, ip, port) && (!ip.empty() || port != 7788)) std::abort();
  uint32_t addr = 0;
  if (cv::ParseStationIP(ip, &addr) && (ip.size() < 7 || ip.size() > 15)) std::abort();
  // The raw bytes as typed text, too.
  cv::ParseStationIP(bytes, &addr);
  // What the file writes reads back the same.
  if (cv::ParseStationIP(ip)) {
    std::string ip2;
    uint16_t port2 = 0;
    if (!cv::ParseClientConfig(cv::BuildClientConfig(ip, port), ip2, port2) || ip2 != ip || port2 != port)
      std::abort();
  }
  return 0;
}
