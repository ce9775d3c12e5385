#pragma once
// Bringing the station service up and down: the data module, the shared
// lists, the sound output, the settings, the list payloads and the network
// server. The routines below are the program's entry points; they work on
// the process's one station runtime (station_runtime.h), which owns all of it.
//
// Thread contract: every routine runs on the user-interface thread while the
// server is not started (CreateDataModule, Start) or after the message loop
// ended (Stop).

#include <cstdint>
#include <string>

#include "station/service/seat_server.h"

// The network server for the seats, or nullptr; the main window starts it
// with TNetServer::Start(handle, 1, port). Points into the station runtime.
extern TNBStnCommSvrNetServer* StnServer;

struct TStationStartOptions {
  // The program folder: prompt paths and the sound folders are inside it.
  std::string ProgramDir;
  // Make the sound output StnAudio (only where the audio library is built;
  // its players need a Qt event loop on the calling thread).
  bool CreateAudio = true;
  // GStreamer sink description for StnAudio's players; "" takes the
  // configured one (CV_AUDIO_SINK, else the system's default output).
  std::string AudioSink;
  // Where voice prompts go instead of StnAudio (tests); not owned.
  cv::IAnnouncementSink* Announcer = nullptr;
  // Engine workers of the server (0: processors * 2 + 2).
  uint16_t WorkerCount = 0;
};

// StnDataModule := a new TBaseDataModule, not yet opened (a previous one is
// freed: call it while the service is stopped).
void CreateDataModule();

// What the program tells the operator when its database does not open.
inline constexpr const char* kDatabaseBrokenText = "软件环境已被破坏，请重新安装！";

// Opens StnDataModule (made by CreateDataModule) on the database file Path.
// When it does not open, Cause receives why (the engine's message), one line
// of the log gives kDatabaseBrokenText with that cause, and the result is
// false: the operator's message alone says nothing a maintainer can act on.
bool OpenStationDatabase(const std::string& Path, std::string& Cause);

// Whether the station can keep what it must in its program folder: the database writes its
// journal beside cvDB.db (an order or a call is stored only so), and the log its files under
// log/. Empty when both can be written; else one line of the log says which cannot, why, and
// what is lost, and that line is the result, for the program to show on its terminal too (the
// log itself may be what cannot be kept).
std::string CheckProgramFolder(const std::string& ProgramDir);

// Creates ComputersById, ComputersByName, RequestTexts, StnAudio (with its
// schedule), SongQueue; loads StationSettings; builds the five list payloads
// with StnDataModule (which must be open); creates StnServer. An error (a table
// missing from the database) is thrown at the step where it happens; the
// caller then runs StopStationServer, which frees what exists.
void StartStationServer(const TStationStartOptions& Options);

// Frees, each only when it exists: StnServer (its engine and data thread stop
// before anything they use goes), StnAudio, ComputersById, ComputersByName,
// RequestTexts (texts still waiting are dropped), the songs of SongQueue and
// SongQueue, StnDataModule.
void StopStationServer();
