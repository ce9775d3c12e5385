#pragma once
// Shared pieces of the seat tests: a recording message sink, a recording
// pop-up, the seat's lists, and a protocol client whose DoData the test calls.
#include <arpa/inet.h>

#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "protocol/gbk_codec.h"
#include "protocol/commands.h"
#include "base/message_sink.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_state.h"
#include "net/packet_server.h"
#include "tests/net/net_test_util.h"

namespace seattest {

using nettest::TPost;
using nettest::TRecordingSink;

struct TPopup {
  std::string Title, Body;
  int TitleLen, BodyLen, TimeMs;
  bool Text2Null;
};

// Installs a pop-up that records every call; restores the default after.
class TPopupRecorder {
 public:
  TPopupRecorder() {
    cv::SetPopupForm([this](const char* Title, const char* Text2, const char* Body, int TitleLen, int Text2Len,
                            int BodyLen, int TimeMs) {
      std::lock_guard lk(Mutex);
      Calls.push_back({std::string(Title, static_cast<size_t>(TitleLen)), std::string(Body, static_cast<size_t>(BodyLen)),
                       TitleLen, BodyLen, TimeMs, Text2 == nullptr && Text2Len == 0});
      return 1;
    });
  }
  ~TPopupRecorder() { cv::SetPopupForm(nullptr); }
  std::vector<TPopup> Snapshot() {
    std::lock_guard lk(Mutex);
    return Calls;
  }

 private:
  std::mutex Mutex;
  std::vector<TPopup> Calls;
};

// The seat's seven lists, owned here.
struct TSeatLists {
  TSyncStringList Notices;
  TMusicList Musics, Songs;
  TGoodList Goods;
  TServiceList Services;
  TCltOptList Options{CltOptionSlots};
  TSyncStringList AdUrls;
};

// The protocol client with DoData open to the test (the manager thread is
// never started, so the test thread plays it).
class TTestClient : public TNBCltNetClient {
 public:
  TTestClient(TSeatLists& L, const std::string& IP = "192.168.1.10", uint16_t Port = 7788)
      : TNBCltNetClient(IP, "A018", Port, &L.Notices, &L.Musics, &L.Goods, &L.Services, &L.Options, &L.AdUrls,
                        &L.Songs) {}
  using TNBCltNetClient::DoData;
  using TNBCltNetClient::Pending;

  // One packet as the connection hands it on: Text (UTF-8) in the wire code
  // page, already decompressed.
  void Receive(uint16_t Command, const std::string& Text) {
    TPacketHeader h;
    InitPacketHeader(h);
    h.Command = Command;
    ReceivePart(h, cv::Utf8ToGbk(Text));
  }
  void ReceivePart(const TPacketHeader& H, const std::string& WireBytes) {
    TNetRecvData p(H, WireBytes.data(), static_cast<int>(WireBytes.size()), 1001, "192.168.1.10");
    DoData(&p);
  }
};

}  // namespace seattest
