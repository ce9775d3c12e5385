// CltCfg.dat and SendCommand without a station.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/log.h"
#include "protocol/commands.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_state.h"
#include "protocol/packet.h"
#include "protocol/zlib_codec.h"
#include "seat/core/seat_config.h"
#include "seat/core/seat_runtime.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a new empty temporary folder for CltCfg.dat and a replacement address dialog that
// counts how often LoadClientConfig asks.
class SeatConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so tmpl becomes the path of the folder it
    // created; the slash added to Dir lets tests append file names directly.
    std::string tmpl = (fs::temp_directory_path() / "cvseat-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    Dir = tmpl + "/";
  }
  void TearDown() override {
    // The dialog hook is global and its lambda captures this, so it is cleared before the fixture
    // goes away.
    cv::SetAddressDialog(nullptr);
    // Removing the folder takes the written config with it, so no test sees another's file.
    fs::remove_all(Dir);
  }
  void Write(const std::string& Bytes) {
    // Binary mode keeps compressed bytes exactly as given, including any that are not valid zlib.
    std::ofstream f(Dir + "CltCfg.dat", std::ios::binary);
    f << Bytes;
  }
  std::string Read() {
    std::ifstream f(Dir + "CltCfg.dat", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Compresses text the way the config file stores it; EXPECT rather than ASSERT is used because
  // ASSERT cannot return from a helper that yields a value.
  static std::string Z(const std::string& Text) {
    std::string out;
    EXPECT_TRUE(cv::ZCompress(Text, out));
    return out;
  }
  // Installs a dialog answering with IP and Port (or cancelling); counts calls.
  void Dialog(bool Confirm, std::string IP = "", std::string Port = "") {
    // Confirm, IP and Port are copied into the lambda so they outlive this call; DialogCalls is
    // reached through this.
    cv::SetAddressDialog([=, this](std::string& ip, std::string& port) {
      ++DialogCalls;
      // Returning false is how the hook reports a cancelled dialog.
      if (!Confirm) return false;
      ip = IP;
      port = Port;
      return true;
    });
  }

  std::string Dir;
  int DialogCalls = 0;
};

// One stored file: its decompressed text and the address and port LoadClientConfig is expected to
// set.
struct TCfgCase {
  const char* Name;
  std::string Text;  // decompressed content
  std::string IP;
  uint16_t Port;
};

TEST_F(SeatConfig, ReadsAddressAndPortWithDefaults) {
  // A missing, non-numeric or too large port line falls back to 7788 while the address is kept;
  // 70000 is above the 65535 a uint16_t can hold.
  const TCfgCase cases[] = {
      {"both lines", "192.168.1.1\r\n7788\r\n", "192.168.1.1", 7788},
      {"other port", "10.0.0.9\r\n8000\r\n", "10.0.0.9", 8000},
      {"address alone", "10.0.0.5\r\n", "10.0.0.5", 7788},
      {"port not a number", "10.0.0.5\r\nabc\r\n", "10.0.0.5", 7788},
      {"port out of range", "10.0.0.5\r\n70000\r\n", "10.0.0.5", 7788},
  };
  // A cancelling dialog is installed only so that any call would be counted; none of these files
  // should cause one.
  Dialog(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Write(Z(c.Text));
    // The results land in the globals CltStationIP and CltStationPort, which each case overwrites.
    ASSERT_TRUE(LoadClientConfig(Dir));
    EXPECT_EQ(CltStationIP, c.IP);
    EXPECT_EQ(CltStationPort, c.Port);
  }
  EXPECT_EQ(DialogCalls, 0);
}

TEST_F(SeatConfig, WithoutAddressTheDialogAsksAndTheFileIsWritten) {
  std::string noise;
  // 400 printable characters (codes 33 to 122) from a fixed formula, enough that the compressed
  // stream stays over 100 bytes.
  for (int i = 0; i < 400; ++i) noise += static_cast<char>('!' + (i * 7919 + i / 3) % 90);
  const std::string longStream = Z("1.2.3.4\r\n7788\r\n" + noise);
  // The last case relies on the stream being longer than the 100 bytes that are read.
  ASSERT_GT(longStream.size(), 100u);
  // Empty file, compressed empty text, empty address line, bytes that are not zlib, a stream cut
  // to 10 bytes, and a stream too long to be read whole.
  const std::string noAddress[] = {
      "", Z(""), Z("\r\n7788\r\n"), "not zlib at all", Z("1.2.3.4\r\n7788\r\n").substr(0, 10),
      longStream,  // only the first 100 bytes are read: a cut stream
  };
  for (const std::string& bytes : noAddress) {
    Write(bytes);
    // Reset for each entry, so each must cause exactly one dialog.
    DialogCalls = 0;
    Dialog(true, "10.0.0.7", "8123");
    ASSERT_TRUE(LoadClientConfig(Dir));
    EXPECT_EQ(DialogCalls, 1);
    EXPECT_EQ(CltStationIP, "10.0.0.7");
    EXPECT_EQ(CltStationPort, 8123);
    std::string text;
    // The file is written compressed; decompressing it shows the answer stored as two CRLF-ended
    // lines.
    ASSERT_TRUE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(Read().data()), Read().size(), text));
    EXPECT_EQ(text, "10.0.0.7\r\n8123\r\n");
  }
}

// No file exists yet, so the dialog is asked; its port "abc" is not a number and 7788 is used.
TEST_F(SeatConfig, NoFileAndNumberlessPortGiveDefaultPort) {
  Dialog(true, "10.0.0.8", "abc");
  ASSERT_TRUE(LoadClientConfig(Dir));
  EXPECT_EQ(CltStationPort, 7788);
  DialogCalls = 0;
  // The second load finds the file the first one wrote, and the port read back is still 7788.
  ASSERT_TRUE(LoadClientConfig(Dir)) << "read back without asking";
  EXPECT_EQ(DialogCalls, 0);
  EXPECT_EQ(CltStationIP, "10.0.0.8");
  EXPECT_EQ(CltStationPort, 7788);
}

TEST_F(SeatConfig, CancelledDialogReturnsFalseAndWritesNothing) {
  Dialog(false);
  // A cancelled dialog with no file leaves no file behind.
  EXPECT_FALSE(LoadClientConfig(Dir));
  EXPECT_FALSE(fs::exists(Dir + "CltCfg.dat"));
  Write("damaged");
  // A damaged file with a cancelled dialog is left byte for byte as it was.
  EXPECT_FALSE(LoadClientConfig(Dir));
  EXPECT_EQ(Read(), "damaged");
}

// "IP[:PORT]" of the command line, taken as the address dialog takes its two boxes; what it
// gives is written as the dialog's answer is, and read back as such.
TEST_F(SeatConfig, AnAddressGivenAsTextIsCheckedAndWritten) {
  // Why holds a fragment expected somewhere in the returned reason, not the whole text.
  struct TCase {
    std::string Text;
    bool Valid;
    std::string IP;
    uint16_t Port;
    std::string Why;  // a part of why not
  };
  // 1024 and 49151 are accepted and one beyond either is refused; a leading zero is accepted
  // ("08000" gives 8000) but a sign, letters or an empty port are not; no port gives 7788.
  for (const TCase& c : {TCase{"192.168.1.20:8000", true, "192.168.1.20", 8000, ""},
                         TCase{"127.0.0.1", true, "127.0.0.1", 7788, ""},
                         TCase{"10.0.0.1:1024", true, "10.0.0.1", 1024, ""},
                         TCase{"10.0.0.1:49151", true, "10.0.0.1", 49151, ""},
                         TCase{"10.0.0.1:08000", true, "10.0.0.1", 8000, ""},
                         TCase{"10.0.0.1:1023", false, "", 0, "from 1024 to 49151"},
                         TCase{"10.0.0.1:49152", false, "", 0, "from 1024 to 49151"},
                         TCase{"10.0.0.1:", false, "", 0, "from 1024 to 49151"},
                         TCase{"10.0.0.1:80a", false, "", 0, "from 1024 to 49151"},
                         TCase{"10.0.0.1:+8000", false, "", 0, "from 1024 to 49151"},
                         TCase{"255.255.255.255:7788", false, "", 0, "not an IPv4 address"},
                         TCase{"cafe.local:7788", false, "", 0, "not an IPv4 address"},
                         TCase{"", false, "", 0, "not an IPv4 address"}}) {
    SCOPED_TRACE(c.Text);
    std::string ip, why;
    uint16_t port = 0;
    ASSERT_EQ(cv::ParseStationAddress(c.Text, ip, port, why), c.Valid) << why;
    if (!c.Valid) {
      EXPECT_NE(why.find(c.Why), std::string::npos) << why;
      continue;
    }
    EXPECT_EQ(ip, c.IP);
    EXPECT_EQ(port, c.Port);
    // Each valid result is written and then loaded under a cancelling dialog, so only the file can
    // supply it.
    ASSERT_TRUE(cv::WriteClientConfig(Dir, ip, port));
    Dialog(false);
    ASSERT_TRUE(LoadClientConfig(Dir));
    EXPECT_EQ(CltStationIP, c.IP);
    EXPECT_EQ(CltStationPort, c.Port);
  }
  EXPECT_EQ(DialogCalls, 0);
  // Writing into a folder that does not exist fails instead of creating it.
  EXPECT_FALSE(cv::WriteClientConfig(Dir + "missing/", "10.0.0.1", 7788)) << "a folder that is not there";
}

// The dialog's answer in a folder the seat cannot write: the seat goes on with it, and its log
// says the file was not written.
TEST_F(SeatConfig, AnAnswerThatCannotBeStoredIsUsedAndLogged) {
  auto log = std::make_shared<cv::TMemoryLogWriter>();
  // For the guard's lifetime log lines go to the memory writer, where they can be counted.
  cv::TLogWriterOverride guard(log);
  Dialog(true, "10.0.0.7", "8123");
  // Loading still succeeds: the dialog's answer is used although the file could not be written.
  ASSERT_TRUE(LoadClientConfig(Dir + "missing/"));
  EXPECT_EQ(CltStationIP, "10.0.0.7");
  // Counts engine lines that contain the unwritable-file text together with the full path.
  EXPECT_EQ(log->Count(cv::logEngine, {"无法写入" + Dir + "missing/CltCfg.dat"}), 1u);
}

TEST(SeatSend, SendCommandWithoutStationReturnsZero) {
  // Before any runtime exists there is no connection object, and sending gives 0.
  EXPECT_EQ(SendCommand(cmdCallService, "[[Inf]]\r\nsCom=A\r\n"), 0) << "no connection object";
  TSeatRuntime runtime;
  // Create points the global names (CltNetClient, CltComputerName, CltOptions, CltGoods) at the
  // runtime's own objects.
  runtime.Create("A018", "127.0.0.1", 1);
  ASSERT_EQ(CltNetClient, runtime.NetClient());
  EXPECT_EQ(CltComputerName, "A018");
  // The target is added but never connected, since the manager is not started.
  ASSERT_TRUE(runtime.NetClient()->AddTarget(new TNetClientObject({"127.0.0.1"}, 1, 5, 25)));
  EXPECT_EQ(SendCommand(cmdCallService, "[[Inf]]\r\nsCom=A\r\n"), 0) << "not connected";
  EXPECT_EQ(runtime.SendCommand(cmdCallService, "[[Inf]]\r\nsCom=A\r\n"), 0);
  // The options list has all CltOptionSlots slots from creation on.
  EXPECT_EQ(CltOptions->Count(), CltOptionSlots);
  runtime.Shutdown();
  // Shutdown sets the globals back to null.
  EXPECT_EQ(CltNetClient, nullptr);
  EXPECT_EQ(CltGoods, nullptr);
}

// The globals follow the runtime created last; destroying the earlier one must leave them pointing
// at the second.
TEST(SeatRuntime, ASecondRuntimeKeepsTheNamesWhenTheFirstGoes) {
  auto first = std::make_unique<TSeatRuntime>();
  first->Create("A1", "127.0.0.1", 1);
  TSeatRuntime second;
  second.Create("A2", "127.0.0.1", 2);
  first.reset();
  EXPECT_EQ(CltGoods, &second.Goods());
  EXPECT_EQ(CltNetClient, second.NetClient());
}

}  // namespace
