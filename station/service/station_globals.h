#pragma once
// The station's global objects and settings. The program block creates the
// database access object first (CreateDataModule) and opens it; the start of
// the station service creates the shared lists and loads the settings; its
// stop frees them again.
//
// Thread contract: the globals are set and freed on the user-interface thread
// while no other thread runs. The shared lists are used from the service's
// data thread and the user-interface thread, each only under its own lock;
// no thread holds two of these locks at once. The settings are read-only once
// loaded.

#include <array>
#include <string>
#include <string_view>

#include "untDataModule.h"
#include "untLocObject.h"
#include "untSync.h"

class TAudioPlayAuto;

// The database access object; created by CreateDataModule, not yet opened.
extern TBaseDataModule* StnDataModule;
// Logged-in seats by client id (owns its TComputer values) and by name.
extern TIntHashList* ComputersById;
extern TStrHashList* ComputersByName;
// Request texts waiting for the main window.
extern TSyncStringList* RequestTexts;
// Requested songs not yet finished (TMusic*, owned), in request order.
extern TSyncList* SongQueue;
// The sound output.
extern TAudioPlayAuto* StnAudio;
// Advertisement addresses sent to every seat at login; empty unless set.
extern std::string StnAdUrl;

// The settings the station reads from T12 at start. The server takes its own
// copy; a later change of T12 reaches the service only after a restart.
struct TStationSettings {
  // Full paths of the prompt sounds of T12 ids 1 to 10 (index 0 unused).
  std::array<std::string, 11> WavFiles;
  // Character h (0-based) is '1' when seats may request songs in hour h.
  std::string SongHours = std::string(24, '0');
  bool VoiceEnabled = false;
  // Times a request's voice prompt is queued; 0 queues none.
  int VoiceRepeat = 0;
  // Speak the whole seat name rather than its number.
  bool SpeakFullSeatName = false;
};
extern TStationSettings StationSettings;
// The settings under their own names.
extern std::array<std::string, 11>& WavFiles;
extern std::string& SongHours;
extern bool& VoiceEnabled;
extern int& VoiceRepeat;
extern bool& SpeakFullSeatName;

// StnDataModule := a new TBaseDataModule (a previous one is freed).
void CreateDataModule();

// Reads StationSettings from T12 of StnDataModule, starting from the values of
// a fresh TStationSettings: a setting whose row is missing keeps that value.
// Prompt paths are joined to ProgramDir (see cv::ProgramFilePath). A database
// error propagates with the module's lock released and the settings untouched.
void LoadStationSettings(const std::string& ProgramDir);

// Under SongQueue's lock: frees every TMusic, last to first, and empties it.
void ClearSongQueue();
// Under SongQueue's lock: frees and removes the entry at Index; an Index
// outside 0 .. count - 1 does nothing.
void DeleteSongQueueItem(int Index);

namespace cv {
// Full path of a file named in the database relative to the program folder
// ("\其它播音\x.wav"): the program folder without its trailing separator, then
// the relative text with every backslash turned into the platform's separator.
// Exactly one separator stands between the two.
std::string ProgramFilePath(std::string_view ProgramDir, std::string_view Relative);
}  // namespace cv
