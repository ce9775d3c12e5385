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
#include <unordered_map>
#include <vector>

#include "base/locked_lists.h"
#include "base/locked_maps.h"
#include "base/window_messages.h"
#include "net/packet_server.h"
#include "protocol/commands.h"
#include "protocol/ini_text.h"
#include "protocol/records.h"
#include "station/audio/sound_chain.h"
#include "station/db/data_module.h"
#include "station/db/station_settings.h"
#include "station/service/packed_message.h"
#include "station/service/request_limits.h"
#include "station/service/song_queue.h"

// Seats logged in at once; the next login is refused.
inline constexpr int MAX_SEATS = 1000;
// Connections one peer address may hold: a café seat needs one (two for a
// moment while it reconnects), so a host that opens many cannot take the
// slots of the others.
inline constexpr int MAX_CONNECTIONS_PER_ADDRESS = 8;
// Seconds a new connection has to send its login before it is closed.
inline constexpr int LOGIN_DEADLINE_SECONDS = 10;
// Bytes queued for one connection, beyond its login lists (a large song
// library), before it is closed: a seat reads its lists in milliseconds, so
// only a seat that stopped reading gets near it.
inline constexpr int64_t MAX_SEND_QUEUE = 4 * 1024 * 1024;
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
  // Takes the chain: it goes whole when this is done with it.
  virtual void AddAnnouncement(TAudioChain Chain) = 0;
  // Takes Copies, the chains of one voice prompt of Seat (the prompt and its repeats), Kind
  // saying what it says. A sink that bounds its queue refuses a prompt (false; the chains go)
  // while one of the same Seat and Kind waits, or while its queue holds as many as it takes;
  // by default each copy is added as an announcement.
  virtual bool AddPrompt(const std::string& Seat, const std::string& Kind, std::vector<TAudioChain> Copies) {
    (void)Seat;
    (void)Kind;
    for (TAudioChain& c : Copies) AddAnnouncement(std::move(c));
    return true;
  }
};

}  // namespace cv

class TNBStnCommSvrDispose;

// What the station's server is made from: the service's shared objects, the
// five list texts and the settings.
struct TNBStnCommSvrOptions {
  // The service's shared objects (not owned: they must outlive the server).
  TIntHashList* ComputersById = nullptr;
  TStrHashList* ComputersByName = nullptr;
  TBaseDataModule* DataModule = nullptr;
  TSyncStringList* RequestTexts = nullptr;
  TSongQueue* SongQueue = nullptr;
  // Where the voice prompts go (not owned: it must outlive the server).
  cv::IAnnouncementSink* Announcer = nullptr;
  // The list texts every seat gets after its login answer.
  std::string NoticesText, MusicsText, GoodsText, ServicesText, CltOptsText;
  // The station's settings as loaded from T12.
  TStationSettings Settings;
  std::string AdUrl;
  // The program folder: the sound folder of the spoken seat names is inside it.
  std::string ProgramDir;
  // Engine workers (0: processors * 2 + 2).
  uint16_t WorkerCount = 0;
};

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
  // connections (MAX_CONNECTIONS_PER_ADDRESS from one address), a login
  // within LOGIN_DEADLINE_SECONDS, at most MAX_SEND_QUEUE plus the packed
  // login lists' wire bytes queued for one connection. The server keeps its own copies of the texts and settings
  // (SongHours cut to 24 characters). The five list texts are packed
  // (converted and compressed) here, once for every later login; the seats'
  // song and call rules are read from the settings and call problems among
  // them.
  explicit TNBStnCommSvrNetServer(TNBStnCommSvrOptions Options);
  // Stops the engine and the data thread first, then frees every TComputer
  // still logged in (removing it from both maps; the maps stay).
  ~TNBStnCommSvrNetServer() override;

  // Keeps the record of a seat that has just been added to both maps.
  void KeepSeat(std::unique_ptr<TComputer> Seat);
  // Frees the record of the seat ClientId, once it is out of both maps.
  void DropSeat(int ClientId);

  std::unique_ptr<TNetDataThread> CreateDataThread();

  TIntHashList* ComputersById;
  TStrHashList* ComputersByName;
  TBaseDataModule* DataModule;
  TSyncStringList* RequestTexts;
  std::string AdUrl;
  TSongQueue* SongQueue;
  std::array<std::string, 11> WavFiles;  // index 0 unused
  std::string SongHours;
  bool VoiceEnabled;
  int VoiceRepeat;
  bool SpeakFullSeatName;
  std::string ProgramDir;
  cv::IAnnouncementSink* Announcer;
  // The five lists in the order of LOGIN_LIST_COMMANDS, packed once.
  std::array<cv::TPackedMessage, 5> PackedLists;
  // The seats' own rules, from the lists they were sent.
  cv::TSeatRules Rules;
  cv::TCallProblems CallProblems;

 private:
  // The records of the logged-in seats, by client id; ComputersById and
  // ComputersByName point at them. The data thread's (its handlers log seats
  // in and out), and the destructor's once that thread has stopped.
  std::unordered_map<int, std::unique_ptr<TComputer>> Seats_;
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
  void DoIdle() override;
};
