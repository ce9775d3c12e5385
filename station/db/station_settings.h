#pragma once
// The station's database access object and the settings it reads from T12 at
// start, used by the service, the sound output and the windows. The program
// block creates the module (CreateDataModule, station/service) and opens it;
// the service start loads the settings.
//
// Thread contract: StnDataModule is set and cleared on the user-interface
// thread while no other thread runs; every use of it holds its lock. The
// settings are read-only once loaded.

#include <array>
#include <string>
#include <string_view>

#include "station/db/data_module.h"

// The database access object, or nullptr. Only points at it: its owner (the
// station runtime) sets it when it makes the module and clears it when it
// frees it.
extern TBaseDataModule* StnDataModule;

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

// Reads StationSettings from T12 of StnDataModule, starting from the values of
// a fresh TStationSettings: a setting whose row is missing keeps that value.
// Prompt paths are joined to ProgramDir (see cv::ProgramFilePath). A database
// error propagates with the module's lock released and the settings untouched.
void LoadStationSettings(const std::string& ProgramDir);

namespace cv {
// Full path of a file named in the database relative to the program folder
// ("\其它播音\x.wav"): the program folder without its trailing separator, then
// the relative text with every backslash turned into the platform's separator.
// Exactly one separator stands between the two.
std::string ProgramFilePath(std::string_view ProgramDir, std::string_view Relative);
}  // namespace cv
