#include "station/service/seat_request_handlers.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "protocol/gbk_codec.h"
#include "protocol/commands.h"
#include "protocol/currency.h"
#include "station/service/station_globals.h"
#include "protocol/string_list.h"
#include "base/log.h"
#include "protocol/text_numbers.h"
#include "protocol/zlib_codec.h"
#include "protocol/answers.h"
#include "station/db/database_work.h"

namespace {

constexpr const char* kLoginHead = "客户端请求登录，其Socket句柄=";
constexpr const char* kBuyHead = "客户端请求购买商品，其Socket句柄=";
constexpr const char* kSongHead = "客户端点播歌曲，其Socket句柄=";
constexpr const char* kCallHead = "客户端呼叫服务，其Socket句柄=";

constexpr const char* kNoSeatById = "，机器句柄列表中，没找到该机器，对方IP=";
constexpr const char* kNoSeatByName = "，机器名称列表中，没找到该机器，对方IP=";
constexpr const char* kOtherSeatName = "，机器名与该连接登录的机器名不符，对方IP=";
constexpr const char* kBadCount = "，购买数量不对，对方IP=";
constexpr const char* kNotInLibrary = "，歌曲文件不在歌曲库中，对方IP=";
constexpr const char* kBadSeatName = "，但该机器名不合规定，对方IP=";
constexpr const char* kUnknownProblem = "，呼叫的问题不在工作站发出的列表中，对方IP=";
constexpr const char* kCallTooSoon = "，同一问题呼叫过于频繁，对方IP=";
// Why an order's numbers are refused; {} is the goods line (from 0).
constexpr const char* kBadAmounts = "金额不对";
constexpr const char* kBadPrice = "商品行{}的单价不对";
constexpr const char* kBadQuantity = "商品行{}的数量不对";
constexpr const char* kBadLineAmount = "商品行{}的金额不对";

// Bytes of a request text a log line quotes; a longer text is cut there and
// its length noted, so one request never makes a large line.
constexpr size_t kLogTextMax = 1024;

bool LogOn() { return cv::LogEnabled(cv::logRequests); }

std::string NowText() { return cv::FormatDateTimeMs(cv::Now()); }

// A non-negative amount of money as a seat writes it; an empty text is 0,
// as a missing key reads.
bool ReadAmount(std::string_view Text, cv::TCurrency& Value) {
  Text = cv::TrimText(Text);
  if (Text.empty()) {
    Value = cv::TCurrency();
    return true;
  }
  return cv::TCurrency::FromText(Text, Value) && Value.Raw >= 0;
}

// A quantity as a cart writes it: a whole number of decimal digits.
bool IsQuantity(std::string_view Text) {
  Text = cv::TrimText(Text);
  return !Text.empty() && Text.size() <= 9 &&
         std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why an order's numbers are none a cart produces (the amounts due and paid,
// and each line's unit price, quantity and line amount where the line has
// them), or "" when they are sound; Due and Paid are read on the way. Kind
// is set to the reason without its line number (one of the texts above).
std::string BadPurchaseNumbers(const std::string& DueText, const std::string& PaidText,
                               const std::vector<std::string>& Lines, cv::TCurrency& Due, cv::TCurrency& Paid,
                               const char*& Kind) {
  Kind = nullptr;
  if (!ReadAmount(DueText, Due) || !ReadAmount(PaidText, Paid)) Kind = kBadAmounts;
  for (size_t i = 0; i < Lines.size() && Kind == nullptr; ++i) {
    if (Lines[i].empty()) continue;
    const std::vector<std::string> f = cv::SplitCommaText(Lines[i]);
    cv::TCurrency v;
    if (f.size() > 3 && (cv::TrimText(f[3]).empty() || !ReadAmount(f[3], v)))
      Kind = kBadPrice;
    else if (f.size() > 4 && !IsQuantity(f[4]))
      Kind = kBadQuantity;
    else if (f.size() > 5 && (cv::TrimText(f[5]).empty() || !ReadAmount(f[5], v)))
      Kind = kBadLineAmount;
    if (Kind != nullptr) return fmt::format(fmt::runtime(Kind), i);
  }
  return Kind != nullptr ? std::string(Kind) : std::string();
}

// Runs Work in one transaction. A seat's answer says whether its request was stored, and why
// not: the database's error is kept for the answer instead of ending the request.
bool StoreInTransaction(TBaseDataModule& Db, const std::function<void(cv::TSqlQuery&)>& Work, std::string& Error) {
  try {
    cv::RunTransaction(Db, Work);
    return true;
  } catch (const std::exception& e) {
    Error = e.what();
    return false;
  }
}

}  // namespace

TNBStnCommSvrDispose::TNBStnCommSvrDispose(TNBStnCommSvrNetServer* S)
    : Server(S),
      ComputersById(S->ComputersById),
      ComputersByName(S->ComputersByName),
      DataModule(S->DataModule),
      RequestTexts(S->RequestTexts),
      SongQueue(S->SongQueue),
      AdUrl(S->AdUrl),
      WavFiles(S->WavFiles),
      SongHours(S->SongHours),
      VoiceEnabled(S->VoiceEnabled),
      VoiceRepeat(S->VoiceRepeat),
      SpeakFullSeatName(S->SpeakFullSeatName),
      SongLimits(S->Rules),
      CallLimits(S->Rules) {}

// ---------------------------------------------------------------- shared steps

std::string TNBStnCommSvrDispose::LoadRequest(TNetRecvData* Packet) {
  // The wire carries the seat's code page; inside, every text is UTF-8.
  std::string text = cv::GbkToUtf8(Packet->Text());
  SetIniText(text.data(), static_cast<int>(text.size()), Ini);
  return text;
}

void TNBStnCommSvrDispose::LogRequest(const char* Prefix, int ClientId) {
  RequestLine_.clear();
  if (!LogOn()) return;
  RequestLine_ = fmt::format("{}{}，Socket句柄={}", Prefix, cv::EscapeForLog(Ini.GetText(), kLogTextMax), ClientId);
}

void TNBStnCommSvrDispose::EndRequest(bool Noise) {
  if (!RequestLine_.empty()) WriteLog(RequestLine_, cv::logRequests | (Noise ? cv::logNoise : 0));
  RequestLine_.clear();
}

void TNBStnCommSvrDispose::Refuse(const char* Head, const TNetRecvData* Packet, const std::string& Reason, bool Close,
                                  const std::string& After, const char* Kind, bool Business) {
  const int id = Packet->ClientId;
  const std::string line = Reason.empty() ? fmt::format("{}{}，对方IP={}，请求未被受理", Head, id, Packet->IP)
                                          : fmt::format("{}{}{}{}{}", Head, id, Reason, Packet->IP, After);
  // Kept by the peer's address and the seat's name, by request and reason:
  // the same refusal over and over is counted however often its seat
  // reconnects, while another seat's requests are written as ever.
  const TComputer* seat = LoggedIn(id);
  if (RefusalLog.Admit({Packet->IP, seat != nullptr ? std::string_view(seat->Name) : std::string_view()},
                       fmt::format("{}{}", Packet->Header.Command, Kind != nullptr ? Kind : Reason), line)) {
    EndRequest(!Business);
    if (!Reason.empty()) WriteLog(line, cv::logRequests | (Business ? 0 : cv::logNoise));
  }
  RequestLine_.clear();
  if (Close) CloseSoon(id, seat != nullptr);
}

void TNBStnCommSvrDispose::CloseSoon(int ClientId, bool LoggedIn) {
  if (Server->WaitCloseList) Server->WaitCloseList->Add(ClientId, 1);
  // Whatever a connection that has not logged in sends meanwhile would be
  // refused as well: none of it is read, let alone inflated.
  if (!LoggedIn) Server->StopReading(ClientId);
}

void TNBStnCommSvrDispose::StoreFailed(const char* Head, const TNetRecvData* Packet, const char* What,
                                       const std::string& Name, const std::string& Error) {
  Refuse(Head, Packet, fmt::format("，机器{}的{}未能存储，错误信息{}，对方IP=", Name, What, cv::EscapeForLog(Error)), false,
         "", nullptr, true);
}

const TComputer* TNBStnCommSvrDispose::LoggedIn(int ClientId) {
  // Only this thread adds and frees seats, so the record stays valid here.
  return static_cast<const TComputer*>(ComputersById->Find(ClientId));
}

bool TNBStnCommSvrDispose::CheckOwnName(const char* Head, TNetRecvData* Packet, const std::string& Name) {
  if (ComputersByName->Find(Name) == nullptr) {
    Refuse(Head, Packet, kNoSeatByName, false);
    return false;
  }
  // A seat acts only under its own name, never under another logged-in seat's.
  const TComputer* own = LoggedIn(Packet->ClientId);
  if (own == nullptr || own->Name != Name) {
    Refuse(Head, Packet, kOtherSeatName, false);
    return false;
  }
  return true;
}

void TNBStnCommSvrDispose::SendStationMessage(const TPacketHeader& Header, const std::string& Text, int ClientId,
                                              const std::string& IP) {
  cv::TSendBatch batch;
  AddStationMessage(batch, Header, Text, IP);
  batch.Send(*Server, ClientId);
}

void TNBStnCommSvrDispose::AddStationMessage(cv::TSendBatch& Batch, const TPacketHeader& Header,
                                             const std::string& Text, const std::string& IP) {
  cv::TPackedMessage m;
  if (m.Pack(Header.Command, Text, IP)) Batch.Add(Header, m);
}

std::string TNBStnCommSvrDispose::SongListText() {
  std::vector<std::string> rows;
  {
    cv::TLockGuard lk(*SongQueue);
    rows.reserve(static_cast<size_t>(SongQueue->Count()));
    for (int i = 0; i < SongQueue->Count(); ++i) {
      const TMusic* m = SongQueue->Get(i);
      rows.push_back(cv::JoinCommaText({m->Name, m->Computer, m->Category}));
    }
  }
  return cv::BuildListText(cv::secSongs, rows);
}

const cv::TPackedMessage* TNBStnCommSvrDispose::PackedSongList(const std::string& IP) {
  std::string text = SongListText();
  if (!SongListPackedOk_ || text != SongListTextPacked_) {
    SongListPackedOk_ = SongListPacked_.Pack(cmdSongs, text, IP);
    SongListTextPacked_ = std::move(text);
  }
  return SongListPackedOk_ ? &SongListPacked_ : nullptr;
}

void TNBStnCommSvrDispose::QueueRequestText(int Cmd, const std::string& Time, intptr_t Kind, int ClientId) {
  Ini.WriteInteger(cv::secInf, "Cmd", Cmd);
  Ini.WriteString(cv::secInf, "dtNow", Time);
  {
    cv::TLockGuard lk(*RequestTexts);
    RequestTexts->Add(Ini.GetText());
  }
  ++Appended;
  if (Server->Handle) Server->Handle->Post(WM_REQUESTARRIVED, Kind, ClientId);
}

std::string TNBStnCommSvrDispose::SpokenSeatName(const std::string& Name, bool Full) {
  if (Full) return Name;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t b = 0;
  while (b < Name.size() && !digit(Name[b])) ++b;
  size_t e = b;
  while (e < Name.size() && digit(Name[e])) ++e;
  return Name.substr(b, e - b);
}

TAudioChain TNBStnCommSvrDispose::MakePromptChain(const std::string& Prefix, const std::string& Name,
                                                  const std::string& Suffix) const {
  std::vector<std::string> files{Prefix};
  for (std::string& f : CharacterSoundFiles(cv::ProgramFilePath(Server->ProgramDir, "\\其它播音\\"), Name))
    files.push_back(std::move(f));
  files.push_back(Suffix);
  return MakeAudioChain(files);
}

void TNBStnCommSvrDispose::VoicePrompt(const std::string& Prefix, const std::string& Suffix, const std::string& Name) {
  if (!VoiceEnabled || VoiceRepeat <= 0 || Server->Announcer == nullptr) return;
  const std::string spoken = SpokenSeatName(Name, SpeakFullSeatName);
  std::vector<TAudioChain> copies;
  for (int i = 0; i < VoiceRepeat; ++i) {
    copies.push_back(MakePromptChain(Prefix, spoken, Suffix));
    // Its title in a line about it: the words of its first prompt file.
    copies.back()->Name = std::filesystem::path(Prefix).stem().string();
  }
  // Prompts of the same words are one kind: a seat's repeat of one that still waits would only
  // say it again.
  if (Server->Announcer->AddPrompt(Name, Prefix + '\n' + Suffix, std::move(copies))) return;
  // One count for every seat: a line per seat would let many seats fill the log all the same.
  constexpr std::string_view kEverySeat = "*";
  const std::string what =
      fmt::format("语音提示未排队（该机器的同一提示还在等待播放，或等待播放的提示已有{}条）", MAX_WAITING_PROMPTS);
  if (PromptLog.Admit(kEverySeat, "prompt", what))
    WriteLog(what + "：机器" + cv::EscapeForLog(Name), cv::logRequests | cv::logNoise);
}

bool TNBStnCommSvrDispose::LookupSong(const std::string& File, std::string& Name, std::string& Category,
                                      std::string& Error) {
  if (File.empty()) return false;
  try {
    const cv::TRecords found = cv::ReadRecords(*DataModule, "Select F1, F2 from T4 where F3=?", {File});
    if (found.empty()) return false;
    Name = found[0][0];
    Category = found[0][1];
    return true;
  } catch (const std::exception& e) {
    Error = e.what();
    return false;
  }
}

void TNBStnCommSvrDispose::RefuseSong(TNetRecvData* Packet, cv::TSongLimits::TVerdict Verdict) {
  const cv::TSeatRules& rules = SongLimits.Rules();
  std::string reason, answer;
  switch (Verdict) {
    case cv::TSongLimits::TVerdict::SeatFull:
      reason = fmt::format("，但该机器等待播放的歌曲已有{}首，上限{}首，对方IP=", SongLimits.WaitingOfSeat(), rules.SongsPerSeat);
      answer = cv::BuildSongSeatFullAnswer(rules.SongsPerSeat);
      break;
    case cv::TSongLimits::TVerdict::Repeated:
      reason = fmt::format("，但{}分钟内重复点播同一首歌曲，对方IP=", rules.RepeatMinutes);
      answer = cv::BuildSongRepeatAnswer(rules.RepeatMinutes);
      break;
    default:
      reason = fmt::format("，但等待播放的歌曲已有{}首，上限{}首，对方IP=", SongLimits.WaitingAll(), MAX_WAITING_SONGS);
      answer = cv::BuildSongQueueFullAnswer();
      break;
  }
  Refuse(kSongHead, Packet, reason, false);
  TPacketHeader h = Packet->Header;
  h.RetCode = cv::retRefused;
  SendStationMessage(h, answer, Packet->ClientId, Packet->IP);
}

// ---------------------------------------------------------------- handlers

void TNBStnCommSvrDispose::HandleConnected(TNetRecvData* Packet) {
  // An address that connects faster than a seat ever does gets its first
  // lines, then a count.
  if (RefusalLog.Admit(Packet->IP, "connected", "有机器连上服务端，对方IP=" + Packet->IP))
    WriteLog(fmt::format("有机器连上服务端，其Socket句柄={}", Packet->ClientId), cv::logRequests | cv::logNoise);
}

void TNBStnCommSvrDispose::HandleDisconnected(TNetRecvData* Packet) {
  // The counts of its address and name stay: a seat that reconnects finds them.
  TComputer* seat = nullptr;
  {
    cv::TLockGuard lk(*ComputersById);
    seat = static_cast<TComputer*>(ComputersById->FindNoLock(Packet->ClientId));
    if (seat) ComputersById->RemoveNoLock(Packet->ClientId, seat);
  }
  if (seat == nullptr) return;
  {
    cv::TLockGuard lk(*ComputersByName);
    ComputersByName->RemoveNoLock(seat->Name, seat);
  }
  Server->DropSeat(Packet->ClientId);
}

void TNBStnCommSvrDispose::HandleLogin(TNetRecvData* Packet) {
  const int id = Packet->ClientId;
  const std::string& ip = Packet->IP;
  if (ComputersById->Find(id) != nullptr) {
    Refuse(kLoginHead, Packet, "，但该句柄已存在，对方IP=", true);
    return;
  }
  const std::string text = LoadRequest(Packet);
  LogRequest("客户端请求登录：数据=", id);
  const std::string name(cv::TrimText(Ini.ReadString(cv::secInf, cv::keyCom, "")));
  if (name.empty() || ComputersByName->Find(name) != nullptr) {
    Refuse(kLoginHead, Packet, "，但该机器名为空或已存在，对方IP=", true);
    return;
  }
  // The name is shown, spoken, stored and sent to every seat: it must be one
  // short line, and the one the seat's bytes really said.
  if (!cv::CleanRequestText(Packet->Text(), text) || !cv::ValidSeatName(name)) {
    Refuse(kLoginHead, Packet, kBadSeatName, true);
    return;
  }
  bool full = false;
  {
    cv::TLockGuard lk(*ComputersById);
    full = ComputersById->List.Count() >= MAX_SEATS;
  }
  if (full) {
    Refuse(kLoginHead, Packet, fmt::format("，但机器总数超过了{}，对方IP=", MAX_SEATS), true);
    return;
  }
  auto seat = std::make_unique<TComputer>(TComputer{name, ip, id, cv::FormatHourMinute(cv::Now())});
  if (!ComputersById->Add(id, seat.get())) {
    Refuse(kLoginHead, Packet, "，但添加到机器句柄列表失败，对方IP=", true);
    return;
  }
  if (!ComputersByName->Add(name, seat.get())) {
    Refuse(kLoginHead, Packet, "，但添加到机器名称列表失败，对方IP=", true);
    ComputersById->Remove(id, seat.get());
    return;
  }
  Server->KeepSeat(std::move(seat));  // its disconnect frees it
  // One login a connection: an address that logs in again and again counts
  // against its budget like its connects, and its line is noise like theirs.
  if (RefusalLog.Admit({ip, name}, "login", "客户端请求登录，对方IP=" + ip))
    EndRequest(true);
  else
    RequestLine_.clear();

  // The answer and the six lists leave as one run of bytes, in this order.
  cv::TSendBatch batch;
  TPacketHeader h = Packet->Header;
  h.RetCode = 0;
  Ini.WriteString(cv::secInf, cv::keyIP, ip);
  Ini.WriteString(cv::secInf, cv::keyAdUrl, AdUrl);
  AddStationMessage(batch, h, Ini.GetText(), ip);
  for (size_t i = 0; i < Server->PackedLists.size(); ++i) {
    h.Command = LOGIN_LIST_COMMANDS[i];
    batch.Add(h, Server->PackedLists[i]);
  }
  h.Command = cmdSongs;
  if (const cv::TPackedMessage* songs = PackedSongList(ip)) batch.Add(h, *songs);
  batch.Send(*Server, id);
}

void TNBStnCommSvrDispose::HandleSongListRequest(TNetRecvData* Packet) {
  if (LoggedIn(Packet->ClientId) == nullptr) {
    CloseSoon(Packet->ClientId, false);
    return;
  }
  // Heartbeats that arrived before their connection was closed (a seat that
  // stopped reading sends on) are not worth a list each.
  if (const TClientRef conn = Server->FindClient(Packet->ClientId); !conn || !conn->IsOpen()) return;
  TPacketHeader h = Packet->Header;
  h.Command = cmdSongs;
  if (const cv::TPackedMessage* songs = PackedSongList(Packet->IP)) cv::SendPacked(*Server, h, *songs, Packet->ClientId);
}

void TNBStnCommSvrDispose::HandleBuyGoods(TNetRecvData* Packet) {
  const int id = Packet->ClientId;
  const std::string& ip = Packet->IP;
  if (LoggedIn(id) == nullptr) {
    Refuse(kBuyHead, Packet, kNoSeatById, true);
    return;
  }
  LoadRequest(Packet);
  LogRequest("客户端请求购买商品：数据=", id);
  const std::string com = Ini.ReadString(cv::secInf, cv::keyCom, "");
  const int num = Ini.ReadInteger(cv::secInf, cv::keyNum, 0);
  if (!CheckOwnName(kBuyHead, Packet, com)) return;
  // A cart holds 9 lines: a count outside 1..9 is no order a seat makes.
  if (num < 1 || num > MAX_GOODS_LINES) {
    Refuse(kBuyHead, Packet, kBadCount, false);
    return;
  }
  // Lines the seat did not send stay empty: they are shown as such and never stored.
  std::vector<std::string> raw;
  std::vector<cv::TGoodsLine> lines;
  for (int i = 0; i < num; ++i) {
    raw.push_back(Ini.ReadString(cv::secGoods, std::to_string(i), ""));
    lines.push_back(cv::TGoodsLine::FromCommaText(raw.back()));
  }
  TPacketHeader h = Packet->Header;
  h.RetCode = 0;

  // Amounts that no cart produces (negative, not numbers, beyond the
  // currency) are refused with the failure answer: nothing is stored, shown
  // or spoken, so no such order reaches the sales.
  cv::TCurrency due, paid;
  const char* badKind = nullptr;
  const std::string badNumber = BadPurchaseNumbers(Ini.ReadString(cv::secInf, cv::keyCheckMny, ""),
                                                   Ini.ReadString(cv::secInf, cv::keyCheckMnyReal, ""), raw, due, paid,
                                                   badKind);
  if (!badNumber.empty()) {
    // Counted without the line number: a seat that varies it repeats one refusal.
    Refuse(kBuyHead, Packet, "，" + badNumber + "，对方IP=", false, "", badKind);
    SendStationMessage(h, cv::BuildBuyAnswer(lines, false, badNumber), id, ip);
    return;
  }

  const std::string now = NowText();
  const std::string memo = cv::PaymentMemo(due, paid);
  std::string error;
  bool stored = false;
  // A missing or short line fails the whole order, as an error of the
  // database would: nothing is half-stored.
  for (int i = 0; i < num && error.empty(); ++i) {
    const size_t fields = raw[static_cast<size_t>(i)].empty() ? 0 : cv::SplitCommaText(raw[static_cast<size_t>(i)]).size();
    if (fields == 0)
      error = fmt::format("缺少商品行{}", i);
    else if (fields < 8)
      error = fmt::format("商品行{}只有{}个字段，应有8个", i, fields);
  }
  if (error.empty()) {
    stored = StoreInTransaction(*DataModule,
        [&](cv::TSqlQuery& q) {
          for (const std::string& line : raw) {
            const std::vector<std::string> f = cv::SplitCommaText(line);
            ResetQuery(q);
            q.SetSQL(" Insert into T1(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            for (int k = 0; k < 7; ++k) q.AddParam(f[static_cast<size_t>(k)]);
            q.AddParam(com);
            q.AddParam(f[7]);
            q.AddParam(now);
            q.AddParam(memo);
            q.ExecSQL();
          }
        },
        error);
  }
  if (stored)
    EndRequest();
  else
    StoreFailed(kBuyHead, Packet, "购买", com, error);
  SendStationMessage(h, cv::BuildBuyAnswer(lines, stored, error), id, ip);

  // The window still shows an order that failed, as one that was not stored and why: nobody
  // settles or delivers what the customer was told had failed. The key is the station's own;
  // a seat that sends it does not mark its stored order.
  if (!stored)
    Ini.WriteString(cv::secInf, cv::keyStoreError, error);
  else if (!Ini.ReadString(cv::secInf, cv::keyStoreError, "").empty())
    Ini.WriteString(cv::secInf, cv::keyStoreError, "");
  QueueRequestText(cmdBuyGoods, now, rkPurchase, id);
  if (stored) VoicePrompt(WavFiles[9], WavFiles[10], com);
}

void TNBStnCommSvrDispose::HandleSongRequest(TNetRecvData* Packet) {
  const int id = Packet->ClientId;
  const std::string& ip = Packet->IP;
  // A song request needs a login like every other request: otherwise any
  // connection could fill the song queue.
  if (LoggedIn(id) == nullptr) {
    Refuse(kSongHead, Packet, kNoSeatById, true);
    return;
  }
  LoadRequest(Packet);
  LogRequest("客户端点播歌曲：数据=", id);
  const std::string com = Ini.ReadString(cv::secInf, cv::keyCom, "");
  if (!CheckOwnName(kSongHead, Packet, com)) return;

  TPacketHeader h = Packet->Header;
  const cv::TLocalTime now = cv::Now();
  const size_t hour = static_cast<size_t>(now.Hour);
  if (hour >= SongHours.size() || SongHours[hour] != '1') {
    std::vector<int> open;
    for (size_t i = 0; i < SongHours.size(); ++i)
      if (SongHours[i] == '1') open.push_back(static_cast<int>(i));
    h.RetCode = cv::retClosedHour;
    Refuse(kSongHead, Packet, "", false);
    SendStationMessage(h, cv::BuildClosedHourAnswer(open), id, ip);
    return;
  }
  // Only songs of the station's own library are played, under the
  // library's own name and category, whatever the seat wrote.
  std::string name, type, error;
  if (!LookupSong(Ini.ReadString(cv::secInf, cv::keySongFile, ""), name, type, error)) {
    Refuse(kSongHead, Packet, kNotInLibrary, false, error.empty() ? "" : "，错误信息" + error);
    return;
  }
  Ini.WriteString(cv::secInf, cv::keySongName, name);
  Ini.WriteString(cv::secInf, cv::keySongType, type);
  // As the window will read them back from the request text.
  name = Ini.ReadString(cv::secInf, cv::keySongName, "");
  type = Ini.ReadString(cv::secInf, cv::keySongType, "");
  const cv::TSongLimits::TVerdict verdict =
      SongLimits.Check(com, name, type, Packet->Arrived, *SongQueue, *RequestTexts, Appended);
  if (verdict != cv::TSongLimits::TVerdict::Accepted) {
    RefuseSong(Packet, verdict);
    return;
  }

  const std::string time = cv::FormatDateTimeMs(now);
  EndRequest();
  QueueRequestText(cmdRequestSong, time, rkSong, id);
  SongLimits.Accept(com, name, type, time, Packet->Arrived, Appended);
  h.RetCode = 0;
  SendStationMessage(h, cv::BuildSongAnswer(name, type), id, ip);

  // One broadcast per accepted request: every seat gets the same list,
  // compressed once.
  const cv::TPackedMessage* songs = PackedSongList("");
  if (songs == nullptr) return;
  h.Command = cmdSongs;
  h.RetCode = 0;
  cv::TLockGuard lk(*ComputersById);
  for (int i = 0; i < ComputersById->List.Count(); ++i) {
    const auto* c = static_cast<const TComputer*>(ComputersById->List.GetItem(i));
    cv::SendPacked(*Server, h, *songs, c->ClientId);
  }
}

void TNBStnCommSvrDispose::HandleServiceCall(TNetRecvData* Packet) {
  const int id = Packet->ClientId;
  const std::string& ip = Packet->IP;
  if (LoggedIn(id) == nullptr) {
    Refuse(kCallHead, Packet, kNoSeatById, true);
    return;
  }
  LoadRequest(Packet);
  LogRequest("客户端呼叫服务：数据=", id);
  const std::string com = Ini.ReadString(cv::secInf, cv::keyCom, "");
  const int type = Ini.ReadInteger(cv::secInf, cv::keyCallType, 0);
  const std::string memo = Ini.ReadString(cv::secInf, cv::keyMemo, "");
  if (!CheckOwnName(kCallHead, Packet, com)) return;
  // Every seat calls with a problem of the list it was sent; another text
  // would also slip past the interval below.
  if (!Server->CallProblems.Contains(type, memo)) {
    Refuse(kCallHead, Packet, kUnknownProblem, false);
    return;
  }
  if (!CallLimits.Accept(com, type, memo, Packet->Arrived)) {
    Refuse(kCallHead, Packet, kCallTooSoon, false);
    TPacketHeader h = Packet->Header;
    h.RetCode = cv::retRefused;
    SendStationMessage(h, cv::BuildCallTooSoonAnswer(), id, ip);
    return;
  }

  const std::string now = NowText();
  TPacketHeader h = Packet->Header;
  h.RetCode = 0;
  std::string error;
  const bool stored = StoreInTransaction(*DataModule,
      [&](cv::TSqlQuery& q) {
        ResetQuery(q);
        q.SetSQL(" Insert into T5(F1, F2, F3, F4) values(?, ?, ?, ?)");
        q.AddParam(now);
        q.AddParam(com);
        q.AddParam(type);
        q.AddParam(memo);
        q.ExecSQL();
      },
      error);
  if (stored)
    EndRequest();
  else
    StoreFailed(kCallHead, Packet, "呼叫", com, error);
  SendStationMessage(h, cv::BuildCallAnswer(stored, error), id, ip);
  QueueRequestText(cmdCallService, now, rkServiceCall, id);

  switch (type) {
    case cv::ctAdministrator: VoicePrompt(WavFiles[1], WavFiles[2], com); break;
    case cv::ctWaiter: VoicePrompt(WavFiles[3], WavFiles[4], com); break;
    case cv::ctTechnician: VoicePrompt(WavFiles[5], WavFiles[6], com); break;
    default: VoicePrompt("", "", com); break;
  }
}
