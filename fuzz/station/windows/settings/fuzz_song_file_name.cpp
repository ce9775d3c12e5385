// What the song library takes from the file system: any bytes as a file's path. Checks that a
// song always has a name, that its category is one folder's name, and that a path the check
// lets through travels to the seats and back (code page 936 as the wire converts it) unchanged
// and without a line break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop/text_file.h"
#include "protocol/gbk_codec.h"
#include "station/windows/settings/song_folder_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 4096) return 0;
  const std::string path(reinterpret_cast<const char*>(Data), Size);

  const cv::TSongFile song = cv::SongFileOf(path);
  if (song.FileName != path) std::abort();
  const size_t slash = path.rfind('/');
  const bool hasFile = slash == std::string::npos ? !path.empty() : slash + 1 < path.size();
  if (hasFile && song.Name.empty()) std::abort();
  if (song.Category.find('/') != std::string::npos || song.Name.find('/') != std::string::npos) std::abort();

  static cv::TSongTextCheck check;
  if (check.Fits(path)) {
    if (path.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) std::abort();
    if (!cv::IsValidUtf8(path)) std::abort();
    if (cv::GbkToUtf8(cv::Utf8ToGbk(path)) != path) std::abort();
  }
  return 0;
}
