#pragma once
// Where a sound file that the operator chose is allowed to come from, and the form the database
// keeps it in. Prompt files (T12 ids 1 to 10) and recordings (T9) must lie in the program
// folder's "其它播音", timed announcements (T8.F3) in its "定时播音"; the database keeps the path
// relative to the program folder with backslashes ("\其它播音\门铃\叮咚.wav"), subfolders
// included. A name that holds a backslash itself would come back as another path, so it is
// never stored.
//
// Pure functions over the file system, safe from any thread.

#include <string>
#include <string_view>

namespace cv {

inline constexpr const char* kPromptFolder = "其它播音";
inline constexpr const char* kTimedFolder = "定时播音";

// ProgramDir + '/' + Folder.
std::string SoundFolderPath(const std::string& ProgramDir, const char* Folder);

// What a chosen file is to a sound folder.
enum class TSoundFileCheck {
  Stored,     // inside the folder, a regular file: it can be stored
  Outside,    // outside the folder (or missing, or the folder is missing)
  Backslash,  // inside, but a name below the folder holds '\'
  NotRegular  // inside, but a named pipe, a device or another kind of non-regular file
};

// Checks the file Chosen against ProgramDir/Folder, both resolved (links followed, "." and ".."
// gone): a folder beside it whose name merely begins the same, or a link out of it, is outside.
// Only for Stored is Stored set: "\" + Folder + "\" + the path below the folder, with
// backslashes.
TSoundFileCheck CheckSoundFile(const std::string& ProgramDir, const char* Folder, const std::string& Chosen,
                               std::string& Stored);

// True when CheckSoundFile gives Stored.
bool StoredSoundPath(const std::string& ProgramDir, const char* Folder, const std::string& Chosen, std::string& Stored);

// The operator's message for a file refused for a backslash in its name (Backslash) or for not
// being a regular file (NotRegular); Name is shown as it is.
std::string RefusedSoundFileText(TSoundFileCheck Check, std::string_view Name);

}  // namespace cv
