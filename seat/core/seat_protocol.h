#pragma once
// The seat's side of the application protocol: logs in on every connect,
// sends the heartbeat, joins split messages, merges every list the station
// sends into the seat's copies, tells the main window what changed and shows
// the station's answers in a pop-up.
//
// Threads: every handler runs on the connection manager's thread; each list
// is changed only under its own lock, and window messages are posted, never
// waited for. Ini, Fields, OutStream and Pending belong to that thread.
// Ownership: the lists are the caller's and must outlive this object.
// Bounds: a list keeps at most its cap of rows (below); the rows of a message
// beyond it are dropped and one log line says so.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/window_messages.h"
#include "protocol/commands.h"
#include "protocol/ini_text.h"
#include "seat/core/seat_state.h"
#include "net/connection_manager.h"
#include "protocol/string_list.h"

// Title of the seat's message boxes and answer pop-ups, when the program has
// not set its own.
inline constexpr const char* CltAppTitle = "Corvane客户端";

// Most rows the seat keeps of each list, so that a broken or hostile station
// cannot fill the seat's memory or its windows: far above what a café's
// station sends (it sends at most 10 call problems), and for the song library
// the bound the station itself cuts its library at (with the message bound,
// MAX_MESSAGE), so that a station never sends songs a seat drops.
inline constexpr int CltMaxNotices = 1000;
inline constexpr int CltMaxMusics = cv::MaxLibrarySongs;
inline constexpr int CltMaxGoods = 10000;
inline constexpr int CltMaxServices = 100;
inline constexpr int CltMaxSongs = 1000;

// The message being joined from its parts.
struct TPendingMessage {
  bool Active = false;
  TPacketHeader Header{};  // of the first part; PartIndex of the last joined
  std::vector<char> Data;  // the parts joined so far (DataLen bytes)
  uint32_t DataLen = 0;    // bytes joined so far
  int ClientId = 0;
};

class TNBCltNetClient : public TNetClientSocketServer {
 public:
  TNBCltNetClient(const std::string& StationIP, const std::string& ComputerName, uint16_t StationPort,
                  TSyncStringList* Notices, TMusicList* Musics, TGoodList* Goods, TServiceList* Services,
                  TCltOptList* Options, TSyncStringList* AdUrls, TMusicList* Songs);
  ~TNBCltNetClient() override;

  // Compresses Text (already in the wire code page) into OutStream; false
  // (logged) when compression fails.
  bool CompressData(uint16_t Cmd, const std::string& Text, const std::string& IP);
  // Header (DataLen := Len) and Len bytes of Data on connection ClientId.
  int SendData(const TPacketHeader& Header, const void* Data, int ClientId, int Len);

  const std::string StationIP;
  const uint16_t StationPort;
  const std::string ComputerName;

 protected:
  void DoData(TNetRecvData* Packet) override;
  void DoIdle() override {}
  void DoHeartbeat(int ClientId) override;
  // The station is back for the log once it has answered a login.
  bool ConnectIsAnswer() const override { return false; }

  std::string OutStream;
  TIniFile32 Ini;
  TStringList Fields;
  TSyncStringList* CltNotices;
  TMusicList* CltMusics;
  TGoodList* CltGoods;
  TServiceList* CltServices;
  TCltOptList* CltOptions;
  TSyncStringList* CltAdUrls;
  TMusicList* CltSongs;
  // Notices, Musics, Goods, Services, CltOpts, Songs: arrived at least once.
  std::array<bool, 6> Arrived{};
  TPendingMessage Pending;

 private:
  // A whole message (Data already in UTF-8).
  void Dispatch(const TPacketHeader& Header, std::string Text, int ClientId);
  void JoinPart(const TNetRecvData& Packet);
  void HandleConnected(int ClientId);
  void HandleDisconnected();
  void HandleLoginReply();
  void HandleStationAnswer();
  void HandleNotices();
  void HandleMusics();
  void HandleGoods();
  void HandleServices();
  void HandleSongs();
  void HandleCltOpts();
  void Announce(TListKind Kind, bool Changed);
  void Post(uint32_t Msg, intptr_t W, intptr_t L);
  // iNum of the message, at most Cap; a longer list is logged as cut.
  int RowCount(const char* List, int Cap);
};
