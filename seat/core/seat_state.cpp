/*
 * Defines the seat's global names, the options list, the replaceable pop-up hook, the host-name
 * lookup and the request sender. PopupForm copies the installed function under a mutex and calls
 * the copy outside it, so a concurrent SetPopupForm does not change it during the call.
 * SendCommandTo converts the text to GBK, compresses it and frames it with a fresh header before
 * handing it to the connection object.
 */
#include "seat/core/seat_state.h"

#include <unistd.h>

#include <mutex>

#include "protocol/gbk_codec.h"
#include "seat/core/seat_protocol.h"
#include "protocol/packet.h"
#include "protocol/zlib_codec.h"

std::string CltStationIP;
uint16_t CltStationPort = 7788;
std::string CltComputerName;
TSyncStringList* CltNotices = nullptr;
TMusicList* CltMusics = nullptr;
TGoodList* CltGoods = nullptr;
TServiceList* CltServices = nullptr;
TCltOptList* CltOptions = nullptr;
TSyncStringList* CltAdUrls = nullptr;
TMusicList* CltSongs = nullptr;
TNBCltNetClient* CltNetClient = nullptr;

namespace {

std::mutex g_hooksMutex;
cv::TPopupFormFunc g_popup;

}  // namespace

// A negative size is treated as zero.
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

std::string LocalComputerName() {
  char buf[256] = {};
  // Passing one byte less than the zeroed buffer keeps its last byte zero, so the name is
  // terminated even if it is cut short.
  if (gethostname(buf, sizeof buf - 1) != 0) return "";
  std::string name(buf);
  if (size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

int SendCommandTo(TNBCltNetClient* Client, uint16_t Cmd, const std::string& Text) {
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = Cmd;
  std::string data;
  if (!ZCompress(Utf8ToGbk(Text), data)) return -1;
  const std::string block = PacketBytes(h, data);
  return Client ? Client->SendToStation(block.data(), static_cast<int>(block.size())) : 0;
}

}  // namespace cv

int SendCommand(uint16_t Cmd, const std::string& Text) { return cv::SendCommandTo(CltNetClient, Cmd, Text); }
