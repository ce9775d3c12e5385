#include "station/windows/settings/sound_folder_path.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace cv {

std::string SoundFolderPath(const std::string& ProgramDir, const char* Folder) { return ProgramDir + '/' + Folder; }

bool StoredSoundPath(const std::string& ProgramDir, const char* Folder, const std::string& Chosen, std::string& Stored) {
  std::error_code ec;
  const fs::path folder = fs::canonical(fs::path(SoundFolderPath(ProgramDir, Folder)), ec);
  if (ec) return false;
  const fs::path file = fs::canonical(fs::path(Chosen), ec);
  if (ec) return false;
  const fs::path below = file.lexically_relative(folder);
  if (below.empty() || below == "." || *below.begin() == "..") return false;
  std::string rest = below.generic_string();
  std::replace(rest.begin(), rest.end(), '/', '\\');
  Stored = std::string("\\") + Folder + "\\" + rest;
  return true;
}

}  // namespace cv
