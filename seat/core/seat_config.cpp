/*
 * Reads, writes and checks CltCfg.dat, a zlib stream of two CR LF lines: the station IP, then the
 * port. LoadClientConfig fills the globals CltStationIP and CltStationPort from the file. When the
 * file gives no usable address, it calls the dialog installed by SetAddressDialog (the dialog is
 * guarded by a mutex) and writes the answer back. ParseStationAddress checks command-line text
 * strictly, while a bad port in the file is quietly replaced by 7788.
 */
#include "seat/core/seat_config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "base/log.h"
#include "net/socket_options.h"
#include "protocol/string_list.h"
#include "protocol/text_numbers.h"
#include "protocol/zlib_codec.h"
#include "seat/core/seat_state.h"

namespace {

constexpr uint16_t kDefaultPort = 7788;
// Only this many bytes of the file are read and inflated; a longer stream fails as truncated.
constexpr size_t kConfigReadBytes = 100;
// Two short lines; anything that inflates beyond this is not a CltCfg.dat.
constexpr size_t kConfigInflateCap = 4096;

std::mutex g_dialogMutex;
cv::TAddressDialogFunc g_addressDialog;

uint16_t PortOrDefault(const std::string& Text) {
  int v = 0;
  // An unreadable port, or one outside 1..65535, gives 7788.
  if (!cv::TextToInt(Text, v) || v < 1 || v > 65535) return kDefaultPort;
  return static_cast<uint16_t>(v);
}

}  // namespace

namespace cv {

void SetAddressDialog(TAddressDialogFunc Func) {
  std::lock_guard lk(g_dialogMutex);
  g_addressDialog = std::move(Func);
}

std::string ClientProgramDir() {
  namespace fs = std::filesystem;
  fs::path dir;
  // CV_HOME wins; when /proc/self/exe cannot be read, the current directory is used.
  if (const char* home = std::getenv("CV_HOME"); home != nullptr && *home != '\0') {
    dir = home;
  } else {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    dir = ec ? fs::current_path(ec) : exe.parent_path();
  }
  std::string s = dir.string();
  // The result always ends in '/', since callers append "CltCfg.dat" directly.
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

std::string BuildClientConfig(const std::string& IP, uint16_t Port) {
  std::string out;
  // A failed compression yields empty bytes; that file inflates to "" and so reads as holding no
  // address.
  if (!ZCompress(IP + "\r\n" + std::to_string(Port) + "\r\n", out)) out.clear();
  return out;
}

bool WriteClientConfig(const std::string& ProgramDir, const std::string& IP, uint16_t Port) {
  std::ofstream out(ProgramDir + "CltCfg.dat", std::ios::binary | std::ios::trunc);
  out << BuildClientConfig(IP, Port);
  return static_cast<bool>(out.flush());
}

bool ParseStationAddress(const std::string& Text, std::string& IP, uint16_t& Port, std::string& Why) {
  const size_t colon = Text.find(':');
  // Without a colon, substr takes the whole text and the port stays 7788.
  IP = Text.substr(0, colon);
  Port = kDefaultPort;
  if (!ParseStationIP(IP)) {
    Why = "\"" + IP + "\" is not an IPv4 address such as 192.168.1.1";
    return false;
  }
  if (colon == std::string::npos) return true;
  const std::string port = Text.substr(colon + 1);
  int v = 0;
  // Digits only, at most five of them, from 1024 to 49151: "+8000" and "80" are both refused.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      !TextToInt(port, v) || v < 1024 || v > 49151) {
    Why = "the port \"" + port + "\" is not a number from 1024 to 49151";
    return false;
  }
  Port = static_cast<uint16_t>(v);
  return true;
}

bool ParseClientConfig(const std::string& Bytes, std::string& IP, uint16_t& Port) {
  IP.clear();
  Port = kDefaultPort;
  const std::string head = Bytes.substr(0, kConfigReadBytes);
  std::string text;
  if (!ZDecompress(reinterpret_cast<const uint8_t*>(head.data()), head.size(), text, kConfigInflateCap)) return false;
  TStringList lines;
  lines.SetText(text);
  if (lines.Count() >= 1) IP = lines[0];
  // A missing second line keeps 7788; lines after the second are ignored.
  if (lines.Count() >= 2) Port = PortOrDefault(lines[1]);
  return true;
}

}  // namespace cv

bool LoadClientConfig(const std::string& ProgramDir) {
  const std::string path = ProgramDir + "CltCfg.dat";
  CltStationIP.clear();
  // Reset first, so a missing or unreadable file leaves no address from an earlier call.
  CltStationPort = kDefaultPort;
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::string bytes(kConfigReadBytes, '\0');
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      bytes.resize(static_cast<size_t>(in.gcount()));
      // A damaged file counts as one without an address.
      if (!cv::ParseClientConfig(bytes, CltStationIP, CltStationPort)) {
        CltStationIP.clear();
        CltStationPort = kDefaultPort;
      }
      // An address the connect cannot use would leave the seat trying for
      // ever without a word: ask for a new one instead.
      if (!CltStationIP.empty() && !cv::ParseStationIP(CltStationIP)) CltStationIP.clear();
    }
  }
  if (!CltStationIP.empty()) return true;

  cv::TAddressDialogFunc dialog;
  {
    std::lock_guard lk(g_dialogMutex);
    // The dialog is copied under the lock and called outside it, so a long dialog holds no lock.
    dialog = g_addressDialog;
  }
  std::string ip, port;
  if (!dialog || !dialog(ip, port)) return false;
  CltStationIP = ip;
  // The dialog's port text gets only the loose check, falling back to 7788.
  CltStationPort = PortOrDefault(port);
  // The seat goes on with the address; it asks again at its next start.
  if (!cv::WriteClientConfig(ProgramDir, CltStationIP, CltStationPort))
    WriteLog("无法写入" + cv::EscapeForLog(path) + "：" + std::strerror(errno) + "，下次启动时将再次询问工作站地址",
             cv::logEngine);
  return true;
}

// Uses CV_HOME or the executable's folder.
bool LoadClientConfig() { return LoadClientConfig(cv::ClientProgramDir()); }

