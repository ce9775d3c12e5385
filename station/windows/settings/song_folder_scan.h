#pragma once
// Finding the songs of a folder tree for the song library: every file below a folder
// (CollectFiles), the song name and category that a file becomes (SongFileOf), and the test that
// a path can travel in the seats' song list and come back unchanged in a song request
// (TSongTextCheck).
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

// Appends to List the full path of every file below Folder, depth first, each folder's entries
// in the order the file system gives them. Every kind of entry counts, hidden ones included;
// links are followed, but each folder (known by its device and inode) is walked once, so a link
// back to a folder above it ends nothing and loops nothing. A folder that cannot be read is
// skipped with everything below it; a name that TSongTextCheck refuses is skipped, and with a
// folder's name everything below it. Folder may end with '/' or not.
void CollectFiles(const std::string& Folder, std::vector<std::string>& List);

}  // namespace cv
