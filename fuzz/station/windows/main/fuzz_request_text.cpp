// What the station's main window reads from outside: a request text as the service hands it
// over (built from a seat's bytes), and StnCfg.txt. Checks that every row has its list's
// values, that a purchase never adds more rows than a cart's lines, and that a web site read
// from the file is one the browser may be given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/open_url.h"
#include "desktop/text_file.h"
#include "protocol/commands.h"
#include "station/windows/main/request_rows.h"
#include "station/windows/main/station_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);

  const cv::TArrivedRequest r = cv::ReadRequestText(bytes, 9);
  for (const QStringList& row : r.Rows) {
    int want = cv::ServiceValues, time = cv::scTime;
    if (r.Cmd == cmdBuyGoods) want = cv::PurchaseValues, time = cv::pcTime;
    if (r.Cmd == cmdRequestSong) want = cv::SongValues, time = cv::sgTime;
    if (row.size() != want || row.value(time).size() > 5) std::abort();
  }
  if (r.Cmd == cmdBuyGoods && r.Rows.size() > 9) std::abort();
  if (r.Cmd != cmdBuyGoods && r.Cmd != cmdRequestSong && r.Cmd != cmdCallService && !r.Rows.empty()) std::abort();

  const cv::TStationConfig c = cv::StationConfigFromLines(cv::SplitTextLines(bytes));
  if (!c.WebSite.empty() && !cv::IsOpenableURL(cv::WebPageAddress(c.WebSite, "/bbs/"))) std::abort();
  return 0;
}
