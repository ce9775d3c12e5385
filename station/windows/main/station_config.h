#pragma once
// StnCfg.txt, the station's small configuration file in the program folder: its first line is
// the port the station listens on for seats; its second line, when present, is the address of
// the product's web site (scheme and host, "https://www.example.com") that the toolbar's web
// buttons open pages of. The file may come from either system: UTF-8 or GB18030, CR LF or LF.
//
// Pure functions, safe from any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace cv {

inline constexpr uint16_t kDefaultStationPort = 7788;

struct TStationConfig {
  // The first line read as an integer, keeping its low 16 bits; 7788 when the file, the line
  // or the number is missing.
  uint16_t Port = kDefaultStationPort;
  // "scheme://host[:port]" without a trailing '/'; empty when not set or not an http or https
  // address.
  std::string WebSite;
};

TStationConfig StationConfigFromLines(const std::vector<std::string>& Lines);
// ProgramDir + "/StnCfg.txt".
TStationConfig ReadStationConfig(const std::string& ProgramDir);

// The address of Path on WebSite; empty when WebSite is empty.
std::string WebPageAddress(const std::string& WebSite, const std::string& Path);

}  // namespace cv
