/*
 * Parses the station configuration file's lines into a TStationConfig and joins its web site with
 * page paths. ReadStationConfig hands the file's lines to StationConfigFromLines, and
 * WebPageAddress builds on the resulting WebSite.
 */
#include "station/windows/main/station_config.h"

#include "base/open_url.h"
#include "desktop/text_file.h"
#include "protocol/text_numbers.h"

namespace cv {

TStationConfig StationConfigFromLines(const std::vector<std::string>& Lines) {
  TStationConfig c;
  if (!Lines.empty()) {
    int port = 0;
    // Masking keeps the low 16 bits: 65537 gives port 1 and -1 gives 65535. A line TextToInt
    // rejects leaves the default port.
    if (TextToInt(Lines[0], port)) c.Port = static_cast<uint16_t>(static_cast<uint32_t>(port) & 0xFFFFu);
  }
  if (Lines.size() > 1) {
    std::string site(TrimText(Lines[1]));
    while (!site.empty() && site.back() == '/') site.pop_back();
    const size_t scheme = site.find("://");
    const bool hasHost = scheme != std::string::npos && scheme + 3 < site.size() &&
                         site.find_first_of("/?# \t", scheme + 3) == std::string::npos;
    if (hasHost && IsOpenableURL(site + "/")) c.WebSite = site;
  }
  return c;
}

TStationConfig ReadStationConfig(const std::string& ProgramDir) {
  return StationConfigFromLines(ReadTextFileLines(ProgramDir + "/StnCfg.txt"));
}

std::string WebPageAddress(const std::string& WebSite, const std::string& Path) {
  if (WebSite.empty()) return std::string();
  return WebSite + (Path.empty() ? "/" : Path);
}

}  // namespace cv
