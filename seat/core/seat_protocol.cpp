#include "seat/core/seat_protocol.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "protocol/gbk_codec.h"
#include "protocol/commands.h"
#include "base/message_box.h"
#include "base/log.h"
#include "protocol/text_numbers.h"
#include "protocol/zlib_codec.h"

namespace {

// Field i of the row just split (empty when the row has fewer), moved out:
// the row is split anew for the next, and a long list is not copied field
// by field.
std::string TakeField(TStringList& F, int i) { return i < F.Count() ? std::move(F[i]) : std::string(); }

// Merges N new rows into a record list: row i is read into a scratch record
// and compared with entry i, which takes what differs; missing entries are
// appended, surplus entries freed from the end. Only an appended row is
// allocated, so a list that arrives again unchanged costs no allocation per
// row. Read(i, Record) must set every field that Update compares. Returns
// whether anything changed.
template <class T, class TRead, class TUpdate>
bool MergeRecords(TSyncObjectList<T>& List, int N, TRead Read, TUpdate Update) REQUIRES(List) {
  bool changed = false;
  if (List.Count() < N) List.Items.reserve(static_cast<size_t>(N));
  T row;
  for (int i = 0; i < N; ++i) {
    if (List.Count() < i + 1) {
      auto rec = std::make_unique<T>();
      Read(i, *rec);
      List.Add(std::move(rec));
      changed = true;
    } else {
      Read(i, row);
      if (Update(*List.Get(i), row)) changed = true;
    }
  }
  if (List.Count() > N) {
    List.Truncate(N);
    changed = true;
  }
  return changed;
}

// A message this long is a long list (a song library of some thousands).
constexpr size_t kLargeMessage = 1u << 20;

template <class V>
bool Take(V& Dst, const V& Src) {
  if (Dst == Src) return false;
  Dst = Src;
  return true;
}

}  // namespace

TNBCltNetClient::TNBCltNetClient(const std::string& IP, const std::string& Name, uint16_t Port,
                                 TSyncStringList* Notices, TMusicList* Musics, TGoodList* Goods,
                                 TServiceList* Services, TCltOptList* Options, TSyncStringList* AdUrls,
                                 TMusicList* Songs)
    : TNetClientSocketServer(true, static_cast<int>(MAX_PACKET)),
      StationIP(IP),
      StationPort(Port),
      ComputerName(Name),
      CltNotices(Notices),
      CltMusics(Musics),
      CltGoods(Goods),
      CltServices(Services),
      CltOptions(Options),
      CltAdUrls(AdUrls),
      CltSongs(Songs) {
  InitPacketHeader(Pending.Header);
}

TNBCltNetClient::~TNBCltNetClient() { Stop(); }

bool TNBCltNetClient::CompressData(uint16_t Cmd, const std::string& Text, const std::string& IP) {
  OutStream.clear();
  if (!cv::ZCompress(Text, OutStream)) {
    WriteLog(fmt::format("{}压缩命令{}异常，错误信息{}", IP, Cmd, "压缩失败"), cv::logRequests);
    return false;
  }
  WriteLog(fmt::format("对方IP={}(Ostlo)，压缩数据={}", IP, cv::EscapeForLog(Text)), cv::logCompressedSends);
  return true;
}

int TNBCltNetClient::SendData(const TPacketHeader& Header, const void* Data, int ClientId, int Len) {
  return SendPacket(Header, Data, Len, ClientId);
}

void TNBCltNetClient::DoHeartbeat(int ClientId) {
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdHeartbeat;
  SendPacket(h, nullptr, 0, ClientId);
}

void TNBCltNetClient::Post(uint32_t Msg, intptr_t W, intptr_t L) {
  if (Handle) Handle->Post(Msg, W, L);
}

void TNBCltNetClient::DoData(TNetRecvData* Packet) {
  const TPacketHeader& h = Packet->Header;
  if (h.PartCount == 1) {
    Dispatch(h, cv::GbkToUtf8(Packet->Text()), Packet->ClientId);
    return;
  }
  JoinPart(*Packet);
}

void TNBCltNetClient::JoinPart(const TNetRecvData& Packet) {
  const TPacketHeader& h = Packet.Header;
  const uint32_t len = h.DataLen;
  // The part fields come from the network: a TotalLen beyond the bound, an
  // index outside 1..PartCount or more parts than TotalLen needs end the
  // message being joined, before anything is allocated.
  if (!cv::CheckPartFields(h)) {
    WriteLog(fmt::format("{}分包数据错误，命令{}，TotalLen={}，PartCount={}，PartIndex={}", Packet.IP, +h.Command,
                         +h.TotalLen, +h.PartCount, +h.PartIndex), cv::logEngine);
    Pending = TPendingMessage{};
    return;
  }
  if (!Pending.Active || !cv::SameMsgID(h, Pending.Header)) {
    // A new message begins; it must begin with its first part.
    Pending.Active = false;
    Pending.Data.clear();
    Pending.DataLen = 0;
    if (h.PartIndex != 1 || len > h.TotalLen) {
      WriteLog(fmt::format("{}分包数据被丢弃，命令{}，PartIndex={}，长度={}", Packet.IP, +h.Command, +h.PartIndex, len), cv::logEngine);
      return;
    }
    Pending.Header = h;
    Pending.ClientId = Packet.ClientId;
    // The message grows as its parts arrive: a first part that only claims a
    // large TotalLen costs no more than its own bytes.
    Pending.Data.assign(Packet.Data.get(), Packet.Data.get() + len);
    Pending.Active = true;
    Pending.DataLen = len;
    return;
  }
  // Same message: the next part in order that fits, or the part is dropped.
  if (h.PartIndex != Pending.Header.PartIndex + 1 || uint64_t{Pending.DataLen} + len > Pending.Header.TotalLen) {
    WriteLog(fmt::format("{}分包数据被丢弃，命令{}，PartIndex={}，长度={}", Packet.IP, +h.Command, +h.PartIndex, len), cv::logEngine);
    return;
  }
  // Grown by doubling as usual, but never past the message's own length: a
  // song library near the bound is not held in twice its size.
  if (Pending.Data.capacity() < size_t{Pending.DataLen} + len)
    Pending.Data.reserve(std::min<size_t>(Pending.Header.TotalLen,
                                          std::max<size_t>(Pending.Data.capacity() * 2, size_t{Pending.DataLen} + len)));
  Pending.Data.insert(Pending.Data.end(), Packet.Data.get(), Packet.Data.get() + len);
  Pending.DataLen += len;
  Pending.Header.PartIndex = h.PartIndex;
  if (Pending.Header.PartIndex < Pending.Header.PartCount) return;
  Pending.Active = false;
  if (Pending.DataLen != Pending.Header.TotalLen) {
    WriteLog(fmt::format("{}分包数据不完整，命令{}，TotalLen={}，收到={}", Packet.IP, +h.Command, +Pending.Header.TotalLen,
                         Pending.DataLen), cv::logEngine);
    return;
  }
  TPacketHeader whole = Pending.Header;
  whole.DataLen = Pending.DataLen;
  std::string text = cv::GbkToUtf8(std::string_view(Pending.Data.data(), Pending.DataLen));
  Pending.Data.clear();
  Pending.Data.shrink_to_fit();
  Dispatch(whole, std::move(text), Pending.ClientId);
}

void TNBCltNetClient::Dispatch(const TPacketHeader& Header, std::string Text, int ClientId) {
  switch (Header.Command) {
    case cmdDisconnected:
      HandleDisconnected();
      return;
    case cmdConnected:
      HandleConnected(ClientId);
      return;
    default:
      break;
  }
  if (!cv::IsKnownCommand(Header.Command) || Header.Command == cmdHeartbeat) return;
  SetIniText(Text.data(), static_cast<int>(Text.size()), Ini);
  // The lines hold it now: a long list is not kept twice while it is merged.
  const bool large = Text.size() > kLargeMessage;
  Text.clear();
  Text.shrink_to_fit();
  switch (Header.Command) {
    case cmdLogin:
      HandleLoginReply();
      break;
    case cmdBuyGoods:
    case cmdRequestSong:
    case cmdCallService:
      HandleStationAnswer();
      break;
    case cmdSongs:
      HandleSongs();
      break;
    case cmdNotices:
      HandleNotices();
      break;
    case cmdMusics:
      HandleMusics();
      break;
    case cmdGoods:
      HandleGoods();
      break;
    case cmdServices:
      HandleServices();
      break;
    case cmdCltOpts:
      HandleCltOpts();
      break;
    default:
      break;
  }
  // The rows of a long list are not kept beyond their handling.
  Ini.Lines.Items = {};
  Fields.Items = {};
  // What a long list cost on this thread while it was joined and read goes
  // back to the system, rather than staying with this thread's heap for
  // good beside what the window then makes of the list.
  if (large) malloc_trim(0);
}

void TNBCltNetClient::HandleConnected(int ClientId) {
  Ini.Clear();
  Ini.WriteString(cv::secInf, cv::keyCom, ComputerName);
  if (!CompressData(cmdLogin, cv::Utf8ToGbk(Ini.GetText()), StationIP)) return;
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdLogin;
  SendData(h, OutStream.data(), ClientId, static_cast<int>(OutStream.size()));
}

void TNBCltNetClient::HandleDisconnected() {
  SetDisconnected(StationIP, StationPort);
  const in_addr_t a = inet_addr(StationIP.c_str());
  Post(WM_STATIONLOST, static_cast<intptr_t>(static_cast<uint32_t>(a)), StationPort);
}

void TNBCltNetClient::HandleLoginReply() {
  StationAnswered(StationIP, StationPort);
  std::vector<std::string> urls = cv::SplitCommaText(Ini.ReadString(cv::secInf, "AdURL", ""));
  cv::TLockGuard lk(*CltAdUrls);
  CltAdUrls->Items = std::move(urls);
}

void TNBCltNetClient::HandleStationAnswer() {
  const std::string body = Ini.GetText();
  std::string title = cv::ApplicationTitle();
  if (title.empty()) title = CltAppTitle;
  PopupForm(title.c_str(), nullptr, body.c_str(), static_cast<int>(title.size()), 0, static_cast<int>(body.size()),
            3000);
}

int TNBCltNetClient::RowCount(const char* List, int Cap) {
  const int n = std::max(Ini.ReadInteger(cv::secInf, cv::keyNum, 0), 0);
  if (n <= Cap) return n;
  WriteLog(fmt::format("{}工作站发来的{}有{}行，只保留前{}行", StationIP, List, n, Cap), cv::logRequests);
  return Cap;
}

void TNBCltNetClient::HandleNotices() {
  const int n = RowCount("公告", CltMaxNotices);
  const TIniRowIndex rows(Ini.Lines, cv::secNotices);
  bool changed = false;
  {
    cv::TLockGuard lk(*CltNotices);
    if (CltNotices->Count() < n) CltNotices->Items.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const std::string_view v = rows.Get(i);
      if (CltNotices->Count() < i + 1) {
        CltNotices->Add(std::string(v));
        changed = true;
      } else if (CltNotices->Get(i) != v) {
        CltNotices->Put(i, std::string(v));
        changed = true;
      }
    }
    // Cut in one step: deleting row n over and over moves every row behind it
    // each time, minutes for a long list that shrinks to a few rows.
    if (CltNotices->Count() > n) {
      CltNotices->Items.resize(static_cast<size_t>(n));
      changed = true;
    }
  }
  Announce(lkNotices, changed);
}

void TNBCltNetClient::HandleMusics() {
  const int n = RowCount("歌曲库", CltMaxMusics);
  const TIniRowIndex rows(Ini.Lines, cv::secMusics);
  bool changed;
  {
    cv::TLockGuard lk(*CltMusics);
    changed = MergeRecords<TMusic>(
        *CltMusics, n,
        [&](int i, TMusic& m) {
          Fields.SetCommaText(rows.Get(i));
          m.Name = TakeField(Fields, 0);
          m.Category = TakeField(Fields, 1);
          m.FileName = TakeField(Fields, 2);
        },
        [](TMusic& e, const TMusic& r) {
          bool c = Take(e.Name, r.Name);
          c = Take(e.Category, r.Category) || c;
          return Take(e.FileName, r.FileName) || c;
        });
  }
  Announce(lkMusics, changed);
}

void TNBCltNetClient::HandleGoods() {
  const int n = RowCount("商品", CltMaxGoods);
  const TIniRowIndex rows(Ini.Lines, cv::secGoods);
  bool changed;
  {
    cv::TLockGuard lk(*CltGoods);
    changed = MergeRecords<TGood>(
        *CltGoods, n,
        [&](int i, TGood& g) {
          Fields.SetCommaText(rows.Get(i));
          g.Barcode = TakeField(Fields, 0);
          g.Name = TakeField(Fields, 1);
          g.Unit = TakeField(Fields, 2);
          if (!cv::TCurrency::FromText(TakeField(Fields, 3), g.Price)) g.Price = cv::TCurrency();
          g.Category = TakeField(Fields, 4);
          g.Promotion = TakeField(Fields, 5);
        },
        [](TGood& e, const TGood& r) {
          bool c = Take(e.Barcode, r.Barcode);
          c = Take(e.Name, r.Name) || c;
          c = Take(e.Unit, r.Unit) || c;
          c = Take(e.Price, r.Price) || c;
          c = Take(e.Category, r.Category) || c;
          return Take(e.Promotion, r.Promotion) || c;
        });
  }
  Announce(lkGoods, changed);
}

void TNBCltNetClient::HandleServices() {
  const int n = RowCount("呼叫服务项目", CltMaxServices);
  const TIniRowIndex rows(Ini.Lines, cv::secServices);
  bool changed;
  {
    cv::TLockGuard lk(*CltServices);
    changed = MergeRecords<TService>(
        *CltServices, n,
        [&](int i, TService& s) {
          Fields.SetCommaText(rows.Get(i));
          if (!cv::TextToInt(TakeField(Fields, 0), s.CallType)) s.CallType = 0;
          s.Text = TakeField(Fields, 1);
        },
        [](TService& e, const TService& r) {
          bool c = Take(e.CallType, r.CallType);
          return Take(e.Text, r.Text) || c;
        });
  }
  Announce(lkServices, changed);
}

void TNBCltNetClient::HandleSongs() {
  const int n = RowCount("点播歌曲", CltMaxSongs);
  const TIniRowIndex rows(Ini.Lines, cv::secSongs);
  bool changed;
  {
    cv::TLockGuard lk(*CltSongs);
    changed = MergeRecords<TMusic>(
        *CltSongs, n,
        [&](int i, TMusic& m) {
          Fields.SetCommaText(rows.Get(i));
          m.Name = TakeField(Fields, 0);
          m.Computer = TakeField(Fields, 1);
          m.Category = TakeField(Fields, 2);
        },
        // The requesting seat is taken only along with a changed name or
        // category: the same song at the same place keeps its seat.
        [](TMusic& e, const TMusic& r) {
          bool c = false;
          if (e.Name != r.Name) {
            e.Name = r.Name;
            e.Computer = r.Computer;
            c = true;
          }
          if (e.Category != r.Category) {
            e.Category = r.Category;
            e.Computer = r.Computer;
            c = true;
          }
          return c;
        });
  }
  Announce(lkSongs, changed);
}

void TNBCltNetClient::HandleCltOpts() {
  // Rows beyond the slots are ignored, as the settings have always been read.
  const int n = std::min(std::max(Ini.ReadInteger(cv::secInf, cv::keyNum, 0), 0), CltOptionSlots);
  const TIniRowIndex rows(Ini.Lines, cv::secCltOpts);
  {
    cv::TLockGuard lk(*CltOptions);
    const int slots = std::min(CltOptions->Size, CltOptions->Count());
    for (int i = 0; i < n && i < slots; ++i) CltOptions->Put(i, std::string(rows.Get(i)));
  }
  Announce(lkCltOpts, true);
}

void TNBCltNetClient::Announce(TListKind Kind, bool Changed) {
  const bool allBefore = std::all_of(Arrived.begin(), Arrived.end(), [](bool b) { return b; });
  if (allBefore) {
    Post(WM_LISTARRIVED, Kind, (Kind == lkCltOpts || Kind == lkSongs) ? 1 : (Changed ? 1 : 0));
    return;
  }
  Arrived[static_cast<size_t>(Kind) - 1] = true;
  if (std::all_of(Arrived.begin(), Arrived.end(), [](bool b) { return b; })) Post(WM_LISTARRIVED, lkAll, Kind);
}
