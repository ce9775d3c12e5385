#include "seat/core/seat_state.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "protocol/gbk_codec.h"
#include "seat/core/seat_protocol.h"
#include "protocol/packet.h"
#include "protocol/string_list.h"

std::string CltStationIP;
uint16_t CltStationPort = 7788;
std::string CltComputerName;
TSyncStringList* CltNotices = nullptr;
TSyncList* CltMusics = nullptr;
TSyncList* CltGoods = nullptr;
TSyncList* CltServices = nullptr;
TCltOptList* CltOptions = nullptr;
TSyncStringList* CltAdUrls = nullptr;
TSyncList* CltSongs = nullptr;
TNBCltNetClient* CltNetClient = nullptr;

namespace {

constexpr uint16_t kDefaultPort = 7788;
constexpr size_t kConfigReadBytes = 100;
// Two short lines; anything that inflates beyond this is not a CltCfg.dat.
constexpr size_t kConfigInflateCap = 4096;

std::mutex g_hooksMutex;
cv::TPopupFormFunc g_popup;
cv::TAddressDialogFunc g_addressDialog;

uint16_t PortOrDefault(const std::string& Text) {
  int v = 0;
  if (!cv::TextToInt(Text, v) || v < 1 || v > 65535) return kDefaultPort;
  return static_cast<uint16_t>(v);
}

template <class T>
void FreeRecords(TSyncList*& List) {
  if (List == nullptr) return;
  {
    std::lock_guard lk(*List);
    for (int i = List->Count() - 1; i >= 0; --i) {
      delete List->ItemAs<T>(i);
      List->Delete(i);
    }
  }
  delete List;
  List = nullptr;
}

}  // namespace

TCltOptList::TCltOptList(int S) : Size(S < 0 ? 0 : S) { Items.assign(static_cast<size_t>(Size), std::string()); }

int PopupForm(const char* Title, const char* Text2, const char* Body, int TitleLen, int Text2Len, int BodyLen,
              int TimeMs) {
  cv::TPopupFormFunc f;
  {
    std::lock_guard lk(g_hooksMutex);
    f = g_popup;
  }
  return f ? f(Title, Text2, Body, TitleLen, Text2Len, BodyLen, TimeMs) : 0;
}

namespace cv {

void SetPopupForm(TPopupFormFunc Func) {
  std::lock_guard lk(g_hooksMutex);
  g_popup = std::move(Func);
}

void SetAddressDialog(TAddressDialogFunc Func) {
  std::lock_guard lk(g_hooksMutex);
  g_addressDialog = std::move(Func);
}

std::string ClientProgramDir() {
  namespace fs = std::filesystem;
  fs::path dir;
  if (const char* home = std::getenv("CV_HOME"); home != nullptr && *home != '\0') {
    dir = home;
  } else {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    dir = ec ? fs::current_path(ec) : exe.parent_path();
  }
  std::string s = dir.string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

std::string LocalComputerName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return "";
  std::string name(buf);
  if (size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

std::string BuildClientConfig(const std::string& IP, uint16_t Port) {
  std::string out;
  if (!ZCompress(IP + "\r\n" + std::to_string(Port) + "\r\n", out)) out.clear();
  return out;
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
  if (lines.Count() >= 2) Port = PortOrDefault(lines[1]);
  return true;
}

}  // namespace cv

bool LoadClientConfig(const std::string& ProgramDir) {
  const std::string path = ProgramDir + "CltCfg.dat";
  CltStationIP.clear();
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
    }
  }
  if (!CltStationIP.empty()) return true;

  cv::TAddressDialogFunc dialog;
  {
    std::lock_guard lk(g_hooksMutex);
    dialog = g_addressDialog;
  }
  std::string ip, port;
  if (!dialog || !dialog(ip, port)) return false;
  CltStationIP = ip;
  CltStationPort = PortOrDefault(port);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << cv::BuildClientConfig(CltStationIP, CltStationPort);
  return true;
}

bool LoadClientConfig() { return LoadClientConfig(cv::ClientProgramDir()); }

void InitClientGlobals() {
  CltComputerName = cv::LocalComputerName();
  CltNotices = new TSyncStringList;
  CltMusics = new TSyncList;
  CltGoods = new TSyncList;
  CltServices = new TSyncList;
  CltOptions = new TCltOptList(CltOptionSlots);
  CltAdUrls = new TSyncStringList;
  CltSongs = new TSyncList;
  CltNetClient = new TNBCltNetClient(CltStationIP, CltComputerName, CltStationPort, CltNotices, CltMusics, CltGoods,
                                     CltServices, CltOptions, CltAdUrls, CltSongs);
}

void FreeClientGlobals() {
  delete CltNetClient;
  CltNetClient = nullptr;
  FreeRecords<TMusic>(CltSongs);
  delete CltAdUrls;
  CltAdUrls = nullptr;
  delete CltOptions;
  CltOptions = nullptr;
  FreeRecords<TService>(CltServices);
  FreeRecords<TGood>(CltGoods);
  FreeRecords<TMusic>(CltMusics);
  delete CltNotices;
  CltNotices = nullptr;
}

int SendCommand(uint16_t Cmd, const std::string& Text) {
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = Cmd;
  std::string data;
  if (!cv::ZCompress(cv::Utf8ToGbk(Text), data)) return -1;
  const std::string block = cv::PacketBytes(h, data);
  TNBCltNetClient* c = CltNetClient;
  return c ? c->SendToStation(block.data(), static_cast<int>(block.size())) : 0;
}
