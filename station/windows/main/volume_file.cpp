/*
 * Reads and rewrites the two volumes kept in vs.dat in the program folder. Reading goes through
 * the shared text-file reader and VolumesFromLines, which falls back to a default for each line on
 * its own. Writing rereads the file as raw bytes with RawLines, replaces one line and writes every
 * line back with CR LF endings.
 */
#include "station/windows/main/volume_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "desktop/text_file.h"
#include "protocol/text_numbers.h"

namespace cv {

namespace {

std::string VolumeFilePath(const std::string& ProgramDir) { return ProgramDir + "/vs.dat"; }

int LineVolume(const std::vector<std::string>& Lines, size_t Index, int Default) {
  int v = 0;
  // An index past the end, or text TextToInt rejects, gives Default; any parsed value is clamped,
  // so "150" gives 100 and "-5" gives 0.
  if (Index >= Lines.size() || !TextToInt(Lines[Index], v)) return Default;
  return LimitVolume(v);
}

std::runtime_error FileError(const char* What, const std::string& Path) {
  return std::runtime_error(std::string(What) + Path + "（" + std::strerror(errno) + "）");
}

// The file's lines as raw bytes (LF ends a line, a CR before it is dropped), so that the lines
// this code does not own are written back exactly as they were read.
std::vector<std::string> RawLines(const std::string& Path) {
  std::vector<std::string> lines;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(Path, ec);
  // A missing path, or one whose status cannot be read (ec set, type none), counts as a file
  // without lines.
  if (!std::filesystem::exists(status)) return lines;
  if (!std::filesystem::is_regular_file(status)) throw std::runtime_error("无法读取" + Path + "（不是文件）");
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw FileError("无法读取", Path);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw FileError("无法读取", Path);
  size_t start = 0;
  // The text is split on LF only: "a\r\nb\r\n" gives "a" and "b". A final LF adds no empty line
  // because the loop stops once start reaches the end.
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = next;
  }
  return lines;
}

}  // namespace

int LimitVolume(int Volume) { return std::clamp(Volume, 0, 100); }

TVolumes VolumesFromLines(const std::vector<std::string>& Lines) {
  return {LineVolume(Lines, 0, kDefaultSongVolume), LineVolume(Lines, 1, kDefaultCallVolume)};
}

TVolumes ReadVolumeFile(const std::string& ProgramDir) { return VolumesFromLines(ReadTextFileLines(VolumeFilePath(ProgramDir))); }

void WriteVolumeLine(const std::string& ProgramDir, int Line, int Volume) {
  const std::string path = VolumeFilePath(ProgramDir);
  std::vector<std::string> lines = RawLines(path);
  if (lines.size() < 2) lines.resize(2);
  // After the resize, 0 and 1 are always in range. at() throws std::out_of_range for a negative
  // Line or one past the last line.
  lines.at(size_t(Line)) = std::to_string(Volume);
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  // The whole text is built before truncating, so a failure in reading throws before the file is
  // opened and never leaves it emptied.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw FileError("无法写入", path);
  out << text;
  // close flushes the stream, so checking it afterwards also catches errors that only appear on
  // that flush.
  out.close();
  if (!out) throw FileError("无法写入", path);
}

}  // namespace cv
