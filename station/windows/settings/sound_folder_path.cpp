/*
 * Decides whether a chosen file lies under one sound folder of the program folder and, if so,
 * builds the backslash form that the database stores. CheckSoundFile does the work,
 * StoredSoundPath reduces its answer to yes or no, and RefusedSoundFileText words the two refusals
 * other than Outside.
 */
#include "station/windows/settings/sound_folder_path.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace cv {

std::string SoundFolderPath(const std::string& ProgramDir, const char* Folder) { return ProgramDir + '/' + Folder; }

TSoundFileCheck CheckSoundFile(const std::string& ProgramDir, const char* Folder, const std::string& Chosen,
                               std::string& Stored) {
  std::error_code ec;
  const fs::path folder = fs::canonical(fs::path(SoundFolderPath(ProgramDir, Folder)), ec);
  if (ec) return TSoundFileCheck::Outside;
  const fs::path file = fs::canonical(fs::path(Chosen), ec);
  if (ec) return TSoundFileCheck::Outside;
  const fs::path below = file.lexically_relative(folder);
  // Both paths are canonical here, so the folder itself gives "." and a file that escapes the
  // folder gives a path starting with "..". That includes a sibling whose name only begins like
  // the folder's and a link that resolves elsewhere; all of these are Outside.
  if (below.empty() || below == "." || *below.begin() == "..") return TSoundFileCheck::Outside;
  std::string rest = below.generic_string();
  if (rest.find('\\') != std::string::npos) return TSoundFileCheck::Backslash;
  if (!fs::is_regular_file(file, ec)) return TSoundFileCheck::NotRegular;
  std::replace(rest.begin(), rest.end(), '/', '\\');
  Stored = std::string("\\") + Folder + "\\" + rest;
  return TSoundFileCheck::Stored;
}

bool StoredSoundPath(const std::string& ProgramDir, const char* Folder, const std::string& Chosen, std::string& Stored) {
  return CheckSoundFile(ProgramDir, Folder, Chosen, Stored) == TSoundFileCheck::Stored;
}

std::string RefusedSoundFileText(TSoundFileCheck Check, std::string_view Name) {
  if (Check == TSoundFileCheck::Backslash)
    return "文件名中含有“\\”，这样的文件无法播放，请先将它改名：" + std::string(Name);
  return "这不是一个普通的声音文件，无法播放：" + std::string(Name);
}

}  // namespace cv
