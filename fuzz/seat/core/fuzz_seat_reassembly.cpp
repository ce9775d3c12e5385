// Arbitrary packets, as the seat's connection would hand them on, fed to the
// seat's reassembly of split messages and its list merges.
//
// A first byte with the high bit set makes the rest a raw byte stream from
// the station instead: it goes through the seat's packet cutting and
// decompression first, in reads of up to 4096 bytes.
//
// Otherwise the rest is records of a 12-byte head and a body. Head: command selector, flags,
// TotalLen (4 bytes), PartCount, PartIndex, MsgID selector, padding, body
// length (2 bytes). The body is taken as the decompressed wire text.
//
// Blank padding lets a short input make parts as long as the station's; it is
// bounded per input by what the longest message the part fields allow (7
// parts of PART_TEXT) needs, so that no input costs more than one such message.
// Everything an input leaves behind is freed before it returns, so that
// libFuzzer's leak check does not run the input a second time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>

#include "protocol/commands.h"
#include "base/message_sink.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_state.h"
#include "net/packet_server.h"
#include "protocol/packet.h"

namespace {

class TNullSink final : public cv::IMessageSink {
 public:
  bool Post(uint32_t, intptr_t, intptr_t) override { return true; }
};

struct TLists {
  TSyncStringList Notices, AdUrls;
  TMusicList Musics, Songs;
  TGoodList Goods;
  TServiceList Services;
  TCltOptList Options{CltOptionSlots};
  void Clear() {
    Notices.Clear();
    AdUrls.Clear();
    Musics.Clear();
    Songs.Clear();
    Goods.Clear();
    Services.Clear();
  }
};

class TFuzzClient : public TNBCltNetClient {
 public:
  explicit TFuzzClient(TLists& L)
      : TNBCltNetClient("127.0.0.1", "A018", 7788, &L.Notices, &L.Musics, &L.Goods, &L.Services, &L.Options,
                        &L.AdUrls, &L.Songs) {}
  using TNBCltNetClient::DoData;
  void ResetState() {
    Pending = TPendingMessage{};
    Arrived = {};
    Ini.Lines.Items.clear();
    Fields.Items.clear();
    OutStream.clear();
  }
};

const uint16_t kCommands[] = {cmdSongs,  cmdNotices, cmdMusics,      cmdGoods,        cmdServices,
                              cmdCltOpts, cmdLogin,  cmdBuyGoods,    cmdRequestSong,  cmdCallService,
                              cmdHeartbeat, cmdDisconnected, cmdConnected, 0, 65535};
const char* const kIds[] = {"", "A", "B", "0123456789012345678901234567890123456789"};

constexpr size_t kPadBudget = 7 * PART_TEXT;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TLists lists;
  static TNullSink sink;
  static TFuzzClient* client = [] {
    // Never started: its engine runs no thread and opens no connection.
    auto* c = new TFuzzClient(lists);
    c->Handle = &sink;
    // Freed before the statics it points to go away when libFuzzer exits.
    std::atexit([] {
      delete client;
      client = nullptr;
    });
    return c;
  }();
  struct TCleanup {
    ~TCleanup() {
      lists.Clear();
      client->ResetState();
    }
  } cleanup;
  if (Size == 0) return 0;

  if (Data[0] & 0x80) {
    // One connection object for every input, reset as the engine resets a
    // pooled one for its next connection.
    static TNetClientSocketClient* connection = [] {
      auto* c = new TNetClientSocketClient(client);
      std::atexit([] { delete connection; });  // runs before the client's own
      return c;
    }();
    TNetClientSocketClient& conn = *connection;
    conn.Reset();
    std::string stream(reinterpret_cast<const char*>(Data + 1), Size - 1);
    for (size_t at = 0; at < stream.size(); at += 4096) {
      const int n = static_cast<int>(std::min<size_t>(4096, stream.size() - at));
      if (!conn.OnClientRead(stream.data() + at, n)) break;
    }
    TDataObject* chain = client->Queue.PopAll();
    for (TDataObject* o = chain; o; o = o->Next) client->DoData(static_cast<TNetRecvData*>(o));
    TObjectQueue::FreeChain(chain);
    return 0;
  }

  static std::string body;  // keeps its capacity from input to input
  size_t padLeft = kPadBudget;
  size_t pos = 1;
  while (Size - pos >= 12) {
    const uint8_t* h = Data + pos;
    uint32_t total;
    std::memcpy(&total, h + 2, 4);
    // Mostly realistic totals; the raw value (up to 4 GB) when flag 1 is set.
    if ((h[1] & 1) == 0) total %= 4 * 30720;
    uint16_t len;
    std::memcpy(&len, h + 10, 2);
    pos += 12;
    len = static_cast<uint16_t>(std::min<size_t>(len, Size - pos));

    TPacketHeader header;
    InitPacketHeader(header);
    header.Command = kCommands[h[0] % (sizeof kCommands / sizeof kCommands[0])];
    header.TotalLen = total;
    header.PartCount = h[6] % 8;
    header.PartIndex = h[7] % 8;
    if (h[1] & 2) header.PartCount = header.PartIndex = 1;
    cv::SetMsgID(header, kIds[h[8] % 4]);
    // Flag 4 pads the body with h[9] * 128 blanks (a whole part at most), so that
    // parts as long as the station's can be joined from a short input.
    body.assign(reinterpret_cast<const char*>(Data + pos), len);
    if (h[1] & 4) {
      const size_t pad = std::min<size_t>(size_t{h[9]} * 128, padLeft);
      body.append(pad, ' ');
      padLeft -= pad;
    }
    TNetRecvData packet(header, body.data(), static_cast<int>(body.size()), 1001, "127.0.0.1");
    client->DoData(&packet);
    pos += len;
  }
  return 0;
}
