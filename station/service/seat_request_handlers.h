#pragma once
// The handlers of every seat request (login, heartbeat, purchase, song
// request, service call, connect and disconnect notices), run by the seat
// server's data thread, and the voice prompts they queue.

#include <array>
#include <cstdint>
#include <string>

#include "base/log.h"
#include "base/log_throttle.h"
#include "net/recv_data.h"
#include "protocol/ini_text.h"
#include "protocol/records.h"
#include "station/audio/sound_chain.h"
#include "station/service/packed_message.h"
#include "station/service/request_limits.h"
#include "station/service/seat_server.h"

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

  // The request is taken: its line is handed to the log writer now, before
  // its answer is sent (a refused request's line goes with its refusal,
  // through the throttle, as noise: Noise). The writer has it in the file
  // some 20 ms later, without a flush per request: a station killed
  // outright (kill -9) loses the lines of the requests of its last moments,
  // answered ones among them; what those stored is in the database, which
  // is written before the answer. The data thread calls it after every
  // packet too, for whatever is left.
  void EndRequest(bool Noise = false);
  // The data thread's pass: summary lines of repeated refusals that are due.
  void SweepLog() {
    RefusalLog.Sweep();
    PromptLog.Sweep();
  }
  // One voice prompt chain: Prefix, one sound per character of the spoken
  // name from the folder "其它播音", Suffix.
  TAudioChain MakePromptChain(const std::string& Prefix, const std::string& Name, const std::string& Suffix) const;

 private:
  // Loads the packet's text into Ini; returns that text (UTF-8).
  std::string LoadRequest(TNetRecvData* Packet);
  // Makes the request's log line; it is written by the refusal or by EndRequest.
  void LogRequest(const char* Prefix, int ClientId);
  // Logs the refusal of Packet's request (Head, the client id, Reason, the
  // peer's IP) after the request's line, both only while neither its
  // address nor its seat has repeated that refusal too often (RefusalLog);
  // Close: close the connection a second later. A refusal without a line of its own (Reason
  // empty) writes only the request's line.
  // After follows the IP. Kind: what the refusal is counted as, for a Reason
  // that quotes the seat's own numbers or text (nullptr: Reason itself), so
  // that a seat cannot pass the count by varying them. Both lines are noise
  // (cv::logNoise) unless Business: a failure of the station's own.
  void Refuse(const char* Head, const TNetRecvData* Packet, const std::string& Reason, bool Close,
              const std::string& After = "", const char* Kind = nullptr, bool Business = false);
  // Closes the connection a second from now; one that has not logged in
  // (LoggedIn false) reads nothing more meanwhile.
  void CloseSoon(int ClientId, bool LoggedIn);
  // Logs that the database refused to store the request of seat Name
  // (What: "购买" or "呼叫"), with the engine's message: counted as a
  // refusal, written as a business line.
  void StoreFailed(const char* Head, const TNetRecvData* Packet, const char* What, const std::string& Name,
                   const std::string& Error);
  // The connection's own login name, or nullptr when it has not logged in.
  const TComputer* LoggedIn(int ClientId);
  // False (refused and logged, connection kept) unless Name is the name this
  // connection logged in with.
  bool CheckOwnName(const char* Head, TNetRecvData* Packet, const std::string& Name);
  std::string SongListText();
  // The song queue as seats get it, packed; packed again only when the queue
  // has changed since the last call (a login storm sends one unchanged queue
  // a thousand times). nullptr when it could not be packed.
  const cv::TPackedMessage* PackedSongList(const std::string& IP);
  void QueueRequestText(int Cmd, const std::string& Time, intptr_t Kind, int ClientId);
  void VoicePrompt(const std::string& Prefix, const std::string& Suffix, const std::string& Name);
  // The library's own name and category of the song File (T4). False when
  // File is not in the library, or (Error set) when the database failed.
  bool LookupSong(const std::string& File, std::string& Name, std::string& Category, std::string& Error);
  // Answers a song request refused by the seats' rules, after logging why.
  void RefuseSong(TNetRecvData* Packet, cv::TSongLimits::TVerdict Verdict);

  TNBStnCommSvrNetServer* Server;
  TIntHashList* ComputersById;
  TStrHashList* ComputersByName;
  TBaseDataModule* DataModule;
  TSyncStringList* RequestTexts;
  TSongQueue* SongQueue;
  // The server's settings, fixed while it runs: read in place, not copied.
  const std::string& AdUrl;
  const std::array<std::string, 11>& WavFiles;
  const std::string& SongHours;
  const bool& VoiceEnabled;
  const int& VoiceRepeat;
  const bool& SpeakFullSeatName;
  TIniFile32 Ini;
  cv::TSongLimits SongLimits;
  cv::TCallLimits CallLimits;
  std::string SongListTextPacked_;  // the text SongListPacked_ holds
  cv::TPackedMessage SongListPacked_;
  bool SongListPackedOk_ = false;
  // Request texts this thread has appended to RequestTexts.
  uint64_t Appended = 0;
  // The line of the request being handled, not written yet.
  std::string RequestLine_;
  // The request log's budget, kept by peer address (and seat name where one
  // is known), never by connection: a seat that repeats a refusal, or an
  // address that connects or logs in again and again, gets its first lines
  // and then a count, and cannot fill the day's log however often it
  // reconnects.
  cv::TLogThrottle RefusalLog;
  // Voice prompts the sound output did not queue (a repeat of one that waits, or a full queue):
  // the first line of a run, then one count per interval for all seats together.
  cv::TLogThrottle PromptLog{[] {
    cv::TLogThrottleOptions o;
    o.FirstLines = 1;
    o.LogIndex = cv::logRequests;
    return o;
  }()};
};
