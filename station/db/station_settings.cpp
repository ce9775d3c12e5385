/*
 * Holds the data module pointer and the station settings, and fills the settings from the T12 rows
 * whose F1 is 0. LoadStationSettings reads under the module's lock into a local value and assigns
 * it only after the whole read succeeds, so an error leaves the earlier settings in place. The
 * global references are bound to StationSettings' members and so see every load.
 */
#include "station/db/station_settings.h"

#include <limits>

#include "protocol/text_numbers.h"
#include "station/db/database_work.h"

TBaseDataModule* StnDataModule = nullptr;

TStationSettings StationSettings;
std::array<std::string, 11>& WavFiles = StationSettings.WavFiles;
std::string& SongHours = StationSettings.SongHours;
bool& VoiceEnabled = StationSettings.VoiceEnabled;
int& VoiceRepeat = StationSettings.VoiceRepeat;
bool& SpeakFullSeatName = StationSettings.SpeakFullSeatName;

namespace cv {

std::string ProgramFilePath(std::string_view ProgramDir, std::string_view Relative) {
  while (!ProgramDir.empty() && (ProgramDir.back() == '/' || ProgramDir.back() == '\\')) {
    ProgramDir.remove_suffix(1);
  }
  std::string path(ProgramDir);
  // "C:/prog/" with "\\a\\b.wav" gives "C:/prog/a/b.wav"; "x.wav" gives "C:/prog/x.wav".
  if (!Relative.empty() && Relative.front() != '\\' && Relative.front() != '/') path += '/';
  for (char c : Relative) path += c == '\\' ? '/' : c;
  return path;
}

}  // namespace cv

namespace {

// Id 37 as an integer plus one; empty or unreadable text counts as 0. The
// largest value stays in range instead of overflowing.
int RepeatCount(const std::string& text) {
  int n = 0;
  if (!cv::TextToInt(text, n)) n = 0;
  return n == std::numeric_limits<int>::max() ? n : n + 1;
}

}  // namespace

void LoadStationSettings(const std::string& ProgramDir) {
  TStationSettings s;
  cv::RunLocked(*StnDataModule, [&](cv::TSqlQuery& q) {
    ResetQuery(q);
    q.SetSQL("Select F0, F2 from T12 where F1=0 order by F0");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      const int64_t id = q.AsInteger(0);
      const std::string& value = q.AsString(1);
      if (id >= 1 && id <= 10) {
        s.WavFiles[static_cast<size_t>(id)] = cv::ProgramFilePath(ProgramDir, value);
      } else if (id >= 11 && id <= 34) {
        // Only the first character of the value is kept; id 11 sets hour 0 and id 34 sets hour 23.
        if (!value.empty()) s.SongHours[static_cast<size_t>(id - 11)] = value.front();
      } else if (id == 36) {
        s.VoiceEnabled = value == "1";
      } else if (id == 37) {
        s.VoiceRepeat = RepeatCount(value);
      } else if (id == 38) {
        s.SpeakFullSeatName = value == "1";
      }
    }
  });
  StationSettings = std::move(s);
}

