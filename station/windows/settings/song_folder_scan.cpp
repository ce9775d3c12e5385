#include "station/windows/settings/song_folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <stdexcept>
#include <utility>

#include "desktop/text_file.h"

namespace cv {

TSongFile SongFileOf(std::string_view Path) {
  TSongFile song;
  song.FileName = std::string(Path);
  const size_t slash = Path.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? Path : Path.substr(slash + 1);
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : Path.substr(0, slash);
  const size_t dot = file.rfind('.');
  song.Name = std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
  const size_t up = folder.rfind('/');
  song.Category = std::string(up == std::string_view::npos ? folder : folder.substr(up + 1));
  return song;
}

// ---- names that travel ----

TSongTextCheck::TSongTextCheck() : ToGbk_(iconv_open("CP936", "UTF-8")), FromGbk_(iconv_open("UTF-8", "CP936")) {
  if (ToGbk_ == reinterpret_cast<iconv_t>(-1) || FromGbk_ == reinterpret_cast<iconv_t>(-1)) {
    if (ToGbk_ != reinterpret_cast<iconv_t>(-1)) iconv_close(ToGbk_);
    if (FromGbk_ != reinterpret_cast<iconv_t>(-1)) iconv_close(FromGbk_);
    throw std::runtime_error("iconv cannot convert between UTF-8 and CP936");
  }
}

TSongTextCheck::~TSongTextCheck() {
  iconv_close(ToGbk_);
  iconv_close(FromGbk_);
}

bool TSongTextCheck::Convert(iconv_t Cd, std::string_view In, std::string& Out) {
  iconv(Cd, nullptr, nullptr, nullptr, nullptr);
  Out.resize(In.size() * 2 + 8);
  char* inp = const_cast<char*>(In.data());
  size_t inleft = In.size();
  char* outp = Out.data();
  size_t outleft = Out.size();
  // Two output bytes per input byte are enough either way: GBK takes at most 2 bytes for a
  // UTF-8 character of 2 to 4, and UTF-8 at most 3 for a GBK character of 2.
  const size_t r = iconv(Cd, &inp, &inleft, &outp, &outleft);
  if (r != 0 || inleft != 0) return false;  // unreadable, without a form, or not reversible
  Out.resize(Out.size() - outleft);
  return true;
}

bool TSongTextCheck::Fits(std::string_view Text) {
  if (Text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return false;
  if (!IsValidUtf8(Text)) return false;
  if (!Convert(ToGbk_, Text, Gbk_)) return false;
  if (!Convert(FromGbk_, Gbk_, Back_)) return false;
  return Back_ == Text;
}

// ---- the folder walk ----

namespace {

class TFolderWalk {
 public:
  explicit TFolderWalk(std::vector<std::string>& List) : List_(List) {}

  // Folder ends with '/'.
  void Walk(const std::string& Folder) {
    DIR* dir = opendir(Folder.c_str());
    if (dir == nullptr) return;
    struct stat self {};
    if (fstat(dirfd(dir), &self) != 0 || !Walked_.insert({self.st_dev, self.st_ino}).second) {
      closedir(dir);
      return;
    }
    // The entries are read first and the folder closed before its subfolders are walked, so a
    // deep tree never holds more than one folder open; the order stays that of depth first.
    std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
    while (const dirent* e = readdir(dir)) {
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      if (!Check_.Fits(name)) continue;
      entries.emplace_back(std::string(name), IsFolder(dirfd(dir), *e));
    }
    closedir(dir);
    for (const auto& [name, folder] : entries) {
      if (folder)
        Walk(Folder + name + '/');
      else
        List_.push_back(Folder + name);
    }
  }

  TSongTextCheck& Check() { return Check_; }

 private:
  // A link counts as what it leads to; a link that leads nowhere is a file, as the file system
  // lists it.
  static bool IsFolder(int DirFd, const dirent& Entry) {
    if (Entry.d_type == DT_DIR) return true;
    if (Entry.d_type == DT_REG) return false;
    struct stat st {};
    return fstatat(DirFd, Entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
  }

  std::vector<std::string>& List_;
  std::set<std::pair<dev_t, ino_t>> Walked_;
  TSongTextCheck Check_;
};

}  // namespace

void CollectFiles(const std::string& Folder, std::vector<std::string>& List) {
  if (Folder.empty()) return;
  TFolderWalk walk(List);
  if (!walk.Check().Fits(Folder)) return;
  walk.Walk(Folder.back() == '/' ? Folder : Folder + '/');
}

}  // namespace cv
