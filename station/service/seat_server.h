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

#include "base/window_messages.h"
#include "protocol/ini_text.h"
#include "protocol/commands.h"
#include "station/db/data_module.h"
#include "protocol/records.h"
#include "station/service/packed_message.h"
#include "net/packet_server.h"
#include "station/audio/sound_chain.h"
#include "base/locked_maps.h"
#include "base/locked_lists.h"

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
