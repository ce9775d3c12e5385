// StnCfg.txt: the port on its first line and the web site on its second.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "station/windows/main/station_config.h"
#include "tests/station/db/db_fixture.h"

namespace {

// The port comes from the first line only: it is trimmed of spaces, and a UTF-8 byte-order mark is
// skipped first. A blank or non-numeric first line, or no file at all, gives 7788.
TEST(StationConfig, PortFromTheFirstLineOr7788) {
  struct TCase {
    const char* Bytes;  // the whole file; nullptr: no file
    uint16_t Port;
  };
  // Out-of-range numbers keep only their low 16 bits: 65536 gives 0, -1 gives 65535, and 73324
  // gives 7788.
  const TCase cases[] = {
      {"8000", 8000},
      {"8000\r\n", 8000},
      {"\xEF\xBB\xBF" "8000\r\nhttps://www.example.com\r\n", 8000},
      {" 8000 \n", 8000},
      {"80a\r\n", 7788},
      {"", 7788},
      {"\r\n8000\r\n", 7788},
      {"65536", 0},
      {"73324", 7788},   // 65536 + 7788: only the low 16 bits stay
      {"-1", 65535},
      {nullptr, 7788},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bytes ? c.Bytes : "(no file)");
    // Each case gets a fresh directory, so no case reads a file left by an earlier one.
    cv::test::TTempProgramDir dir;
    // Binary mode keeps "\r\n" and the byte-order mark as written.
    if (c.Bytes) std::ofstream(dir.Path() / "StnCfg.txt", std::ios::binary) << c.Bytes;
    EXPECT_EQ(cv::ReadStationConfig(dir.Path().string()).Port, c.Port);
  }
}

TEST(StationConfig, WebSiteIsAnHttpAddressOfAHost) {
  struct TCase {
    const char* Line;
    const char* Site;
  };
  // Only http or https with a host and an optional port passes, and a lone trailing "/" is
  // dropped. Any path, other scheme or extra word gives "".
  const TCase cases[] = {
      {"https://www.example.com", "https://www.example.com"},
      {"http://www.example.com:8080/", "http://www.example.com:8080"},
      {"  https://cafe.example.cn  ", "https://cafe.example.cn"},
      {"ftp://www.example.com", ""},
      {"www.example.com", ""},
      {"https://", ""},
      {"https://www.example.com/path", ""},
      {"https://www.example.com x", ""},
      {"javascript:alert(1)", ""},
      {"", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(cv::StationConfigFromLines({"7788", c.Line}).WebSite, c.Site);
  }
  EXPECT_EQ(cv::StationConfigFromLines({"7788"}).WebSite, "");
  EXPECT_EQ(cv::WebPageAddress("https://a.example", "/bbs/"), "https://a.example/bbs/");
  EXPECT_EQ(cv::WebPageAddress("", "/bbs/"), "");
}

}  // namespace
