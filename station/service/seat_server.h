#pragma once
// The station's network server for the seats and the one data thread that
// carries out every seat request: logins, heartbeats, purchases, song
// requests and service calls. Accepted requests reach the main window as
// request texts in RequestTexts plus a WM_REQUESTARRIVED post; voice prompts
// go to an announcement sink.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ini_text.h"
#include "protocol/commands.h"
#include "station/db/data_module.h"
#include "protocol/records.h"
#include "station/service/packed_message.h"
#include "net/packet_server.h"
#include "station/audio/sound_chain.h"
#include "base/sync.h"

// Posted to the window given to TNetServer::Start after a request text was
// appended: wParam the kind (below), lParam the seat's client id. The window
// reads the kind from the text's "Cmd", not from wParam.
inline constexpr uint32_t WM_REQUESTARRIVED = 2024;  // WM_USER + 1000
inline constexpr intptr_t rkPurchase = 1;
inline constexpr intptr_t rkSong = 2;
inline constexpr intptr_t rkServiceCall = 3;

// Seats logged in at once; the next login is refused.
inline constexpr int MAX_SEATS = 1000;
// Goods lines one purchase may carry: a seat's cart holds 9.
inline constexpr int MAX_GOODS_LINES = 9;
// The lists every seat gets after its login answer, in the order sent.
inline constexpr std::array<uint16_t, 5> LOGIN_LIST_COMMANDS = {cmdNotices, cmdMusics, cmdGoods, cmdServices,
                                                                 cmdCltOpts};

namespace cv {

// Where the request handlers queue their voice prompts.
// Thread contract: called on the data thread; an implementation must not
// call back into the server.
class IAnnouncementSink {
 public:
  virtual ~IAnnouncementSink() = default;
  // Takes ownership of Chain (a sound chain made by NewBasePlayAudio).
  virtual void AddAnnouncement(TBasePlayAudio* Chain) = 0;
};

}  // namespace cv

class TNBStnCommSvrDispose;

// The station's server.
//
// Threads: create, Start and destroy on the user-interface thread. The shared
// objects passed in belong to the station's start-up and must outlive the
// server; the server's data thread uses them only under their own locks.
// The announcement sink must outlive the server too (the data thread calls it
// until the server's destructor has stopped that thread).
class TNBStnCommSvrNetServer : public TNetServer {
 public:
  // Bans on, compression on, packets of at most 32768 bytes, at most 2000
  // connections. SongHours is cut to 24 characters. The five list texts are
  // packed (converted and compressed) here, once for every later login.
  TNBStnCommSvrNetServer(TIntHashList* ComputersById, TStrHashList* ComputersByName, TBaseDataModule* DataModule,
                         TSyncStringList* RequestTexts, const std::string& NoticesText,
                         const std::string& MusicsText, const std::string& GoodsText,
                         const std::string& ServicesText, const std::string& CltOptsText,
                         const std::string& SongHours, const std::string& AdUrl, TSyncList* SongQueue,
                         const std::array<std::string, 11>& WavFiles, bool VoiceEnabled, int VoiceRepeat,
                         bool SpeakFullSeatName, const std::string& ProgramDir, cv::IAnnouncementSink* Announcer,
                         uint16_t WorkerCount = 0);
  // Stops the engine and the data thread first, then frees every TComputer
  // still logged in (removing it from both maps; the maps stay).
  ~TNBStnCommSvrNetServer() override;

  TNetDataThread* CreateDataThread();

  TIntHashList* ComputersById;
  TStrHashList* ComputersByName;
  TBaseDataModule* DataModule;
  TSyncStringList* RequestTexts;
  std::string AdUrl;
  TSyncList* SongQueue;
  std::array<std::string, 11> WavFiles;  // index 0 unused
  std::string SongHours;
  bool VoiceEnabled;
  int VoiceRepeat;
  bool SpeakFullSeatName;
  std::string ProgramDir;
  cv::IAnnouncementSink* Announcer;
  // The five lists in the order of LOGIN_LIST_COMMANDS, packed once.
  std::array<cv::TPackedMessage, 5> PackedLists;
};

// The handlers of the data thread. Used by that thread only, one packet at a
// time, so its work objects need no lock.
class TNBStnCommSvrDispose {
 public:
  explicit TNBStnCommSvrDispose(TNBStnCommSvrNetServer* Server);
  TNBStnCommSvrDispose(const TNBStnCommSvrDispose&) = delete;
  TNBStnCommSvrDispose& operator=(const TNBStnCommSvrDispose&) = delete;

  void HandleSongListRequest(TNetRecvData* Packet);
  void HandleDisconnected(TNetRecvData* Packet);
  void HandleConnected(TNetRecvData* Packet);
  void HandleLogin(TNetRecvData* Packet);
  void HandleBuyGoods(TNetRecvData* Packet);
  void HandleSongRequest(TNetRecvData* Packet);
  void HandleServiceCall(TNetRecvData* Packet);

  // Converts Text (UTF-8) and sends it in compressed parts to ClientId.
  void SendStationMessage(const TPacketHeader& Header, const std::string& Text, int ClientId, const std::string& IP);
  // The same, added to Batch to be sent with other messages.
  void AddStationMessage(cv::TSendBatch& Batch, const TPacketHeader& Header, const std::string& Text,
                         const std::string& IP);

  // The seat name as spoken: whole, or only the digits that follow its
  // leading non-digits (A018 gives 018, A018K12 gives 018, PCX gives "").
  static std::string SpokenSeatName(const std::string& Name, bool Full);
  // One voice prompt chain: Prefix, one sound per character of the spoken
  // name from the folder "其它播音", Suffix. The caller owns the chain.
  TBasePlayAudio* MakePromptChain(const std::string& Prefix, const std::string& Name, const std::string& Suffix) const;

 private:
  void LoadRequest(TNetRecvData* Packet);
  void LogRequest(const char* Prefix, int ClientId);
  void Refuse(const char* Head, int ClientId, const std::string& Reason, const std::string& IP, bool Close);
  // The connection's own login name, or nullptr when it has not logged in.
  const TComputer* LoggedIn(int ClientId);
  // False (refused and logged, connection kept) unless Name is the name this
  // connection logged in with.
  bool CheckOwnName(const char* Head, TNetRecvData* Packet, const std::string& Name);
  std::string SongListText();
  void QueueRequestText(int Cmd, const std::string& Time, intptr_t Kind, int ClientId);
  void VoicePrompt(const std::string& Prefix, const std::string& Suffix, const std::string& Name);
  bool SongInLibrary(const std::string& File, std::string& Error);

  TNBStnCommSvrNetServer* Server;
  TIntHashList* ComputersById;
  TStrHashList* ComputersByName;
  TBaseDataModule* DataModule;
  TSyncStringList* RequestTexts;
  TSyncList* SongQueue;
  // The server's settings, fixed while it runs: read in place, not copied.
  const std::string& AdUrl;
  const std::array<std::string, 11>& WavFiles;
  const std::string& SongHours;
  const bool& VoiceEnabled;
  const int& VoiceRepeat;
  const bool& SpeakFullSeatName;
  TIniFile32 Ini;
  cv::TZCompressor Compressor;
};

// The server's one data thread: runs DoData for every packet in arrival order.
class TComputerDataThread : public TNetDataThread {
 public:
  explicit TComputerDataThread(TNBStnCommSvrNetServer* Server);
  // Stops the thread first, then frees the dispose.
  ~TComputerDataThread() override;

  TNBStnCommSvrNetServer* Server;
  std::unique_ptr<TNBStnCommSvrDispose> Dispose;

 protected:
  void DoData(TNetRecvData* Packet) override;
  void DoIdle() override {}
};
