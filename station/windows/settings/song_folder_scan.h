#pragma once
// Finding the songs of a folder tree for the song library: every file below a folder
// (CollectFiles), the song name and category that a file becomes (SongFileOf), the test that
// a path can travel in the seats' song list and come back unchanged in a song request
// (TSongTextCheck), and what is left out of an add and why (CheckSongFile, SkippedFilesText).
//
// Plain C++ without Qt, so that the song library editor, its tests and its benchmark share it.
// Thread contract: the free functions keep no state between calls and may run on any thread; a
// TSongTextCheck belongs to one thread at a time.

#include <iconv.h>

#include <string>
#include <string_view>
#include <vector>

namespace cv {

// One song of the library as T4 holds it.
struct TSongFile {
  std::string Name;      // F1: the file name without its extension
  std::string Category;  // F2: the name of the folder that holds the file
  std::string FileName;  // F3: the full path, the song's key

  friend bool operator==(const TSongFile&, const TSongFile&) = default;
};

// The song a file at Path becomes. The extension runs from the last '.' of the file name; a
// file whose name is all extension (".DS_Store") keeps its whole name, so no song has an empty
// name. A file directly in the root folder has an empty category.
TSongFile SongFileOf(std::string_view Path);

// Whether a text (a path or one of its names) can be a line of the seats' song list and come
// back unchanged in a seat's request: valid UTF-8 without NUL, CR or LF, whose code page 936
// form reads back as the same text. Keeps its converters between calls, because a folder of
// 20,000 songs asks for every name.
class TSongTextCheck {
 public:
  TSongTextCheck();
  ~TSongTextCheck();
  TSongTextCheck(const TSongTextCheck&) = delete;
  TSongTextCheck& operator=(const TSongTextCheck&) = delete;

  bool Fits(std::string_view Text);

 private:
  // Converts In as a whole; false when any byte cannot be converted.
  bool Convert(iconv_t Cd, std::string_view In, std::string& Out);

  iconv_t ToGbk_;
  iconv_t FromGbk_;
  std::string Gbk_, Back_;
};

// Why a file is not a song.
enum class TSkipReason {
  Backslash,   // a name holds '\', the separator of the paths the station stores and sends
  NotCarried,  // a name the seats' song list cannot carry (TSongTextCheck)
  NotRegular   // a named pipe, a device, a socket, a link that leads nowhere: nothing to play
};

// A file, or a folder with everything below it, that an add left out.
struct TSkippedFile {
  std::string Path;  // full path
  TSkipReason Reason;
  bool Folder = false;

  friend bool operator==(const TSkippedFile&, const TSkippedFile&) = default;
};

// Whether the file at Path (chosen by the operator) can be a song; false with the reason when
// not: any name of the path holding '\', a path Check refuses, or no regular file (links are
// followed).
bool CheckSongFile(TSongTextCheck& Check, const std::string& Path, TSkipReason& Reason);

// The operator's note on what an add left out: the count, then the first Shown of them, each
// with its reason ("……" when there are more). A path below Base ("/music" or "/music/") is shown
// relative to it; control characters of a name are shown as '?'. Empty when nothing was left out.
std::string SkippedFilesText(const std::vector<TSkippedFile>& Skipped, std::string_view Base, size_t Shown = 5);

// Appends to List the full path of every regular file below Folder (and of every link to one),
// depth first, each folder's entries in the order the file system gives them; hidden ones count
// too. Links to folders are followed, but each folder (known by its device and inode) is walked
// once, so a link back to a folder above it ends nothing and loops nothing. A folder that cannot
// be read is skipped with everything below it. Left out, and added to Skipped when it is given:
// a name holding '\' or refused by TSongTextCheck (a folder's with everything below it, the
// chosen folder's own path included), and every entry that is no regular file or folder (named
// pipes, devices, sockets, links that lead nowhere). Folder may end with '/' or not.
void CollectFiles(const std::string& Folder, std::vector<std::string>& List,
                  std::vector<TSkippedFile>* Skipped = nullptr);

}  // namespace cv
