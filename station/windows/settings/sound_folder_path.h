#pragma once
// Where a sound file that the operator chose is allowed to come from, and the form the database
// keeps it in. Prompt files (T12 ids 1 to 10) must lie in the program folder's "其它播音",
// timed announcements (T8.F3) in its "定时播音"; the database keeps the path relative to the
// program folder with backslashes ("\其它播音\门铃\叮咚.wav"), subfolders included.
//
// Pure functions over the file system, safe from any thread.

#include <string>

namespace cv {

inline constexpr const char* kPromptFolder = "其它播音";
inline constexpr const char* kTimedFolder = "定时播音";

// ProgramDir + '/' + Folder.
std::string SoundFolderPath(const std::string& ProgramDir, const char* Folder);

// True when the file Chosen lies inside ProgramDir/Folder once both are resolved (links
// followed, "." and ".." gone): a folder beside it whose name merely begins the same, or a link
// out of it, is outside. Stored is then "\" + Folder + "\" + the path below the folder, with
// backslashes. False (Stored untouched) when the file is outside, or when the file or the folder
// does not exist.
bool StoredSoundPath(const std::string& ProgramDir, const char* Folder, const std::string& Chosen, std::string& Stored);

}  // namespace cv
