#pragma once
// vs.dat, the file in the program folder that keeps the station's two volumes between runs: line
// 1 the song volume, line 2 the call (announcement) volume, each a decimal 0 to 100. Lines after
// the second belong to nobody here and survive every rewrite unchanged. The file may come from
// either system: UTF-8 or GB18030, CR LF or LF; it is written with CR LF.
//
// Used by the main window's song panel. Pure functions apart from the file access; safe from any
// thread.

#include <string>
#include <vector>

namespace cv {

inline constexpr int kDefaultSongVolume = 50;
inline constexpr int kDefaultCallVolume = 100;

struct TVolumes {
  int Song = kDefaultSongVolume;
  int Call = kDefaultCallVolume;
  friend bool operator==(const TVolumes&, const TVolumes&) = default;
};

// A volume limited to 0..100.
int LimitVolume(int Volume);

// The volumes of the file's lines: a missing line or one that is not an integer gives its
// default (50, 100); a value outside 0..100 is limited to that range.
TVolumes VolumesFromLines(const std::vector<std::string>& Lines);
// ProgramDir + "/vs.dat"; a missing file gives the defaults.
TVolumes ReadVolumeFile(const std::string& ProgramDir);

// Rewrites vs.dat with Volume (written in decimal) as line Line (0 song, 1 call); the file gets
// at least two lines, and every other line keeps its bytes. A missing file counts as a file
// without lines. Throws std::runtime_error saying why when the file cannot be read or written.
void WriteVolumeLine(const std::string& ProgramDir, int Line, int Volume);

}  // namespace cv
