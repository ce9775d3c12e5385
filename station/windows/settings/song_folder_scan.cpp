/*
 * Turns paths into song records and tests whether a text survives a round trip from UTF-8 to CP936
 * and back through iconv. It also walks a folder tree depth first, collecting regular files and
 * recording what it leaves out and why. CollectFiles first tests the chosen folder's own path,
 * then TFolderWalk reads each folder. It refuses entries by NameRefused and by KindOf, and enters
 * subfolders only after the current folder is closed. Each walk holds one TSongTextCheck, so its
 * two converters open once per CollectFiles call. SkippedFilesText turns the TSkippedFile list
 * into the operator's message.
 */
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
  // A path without '/' is all file name, so its Category is empty.
  const std::string_view file = slash == std::string_view::npos ? Path : Path.substr(slash + 1);
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : Path.substr(0, slash);
  const size_t dot = file.rfind('.');
  // dot == 0 keeps a name that is all extension. For example, "/music/pop/a.b.mp3" gives Name
  // "a.b" and Category "pop", while "/x.mp3" gives Name "x" and an empty Category.
  song.Name = std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
  const size_t up = folder.rfind('/');
  song.Category = std::string(up == std::string_view::npos ? folder : folder.substr(up + 1));
  return song;
}

// ---- names that travel ----

TSongTextCheck::TSongTextCheck() : ToGbk_(iconv_open("CP936", "UTF-8")), FromGbk_(iconv_open("UTF-8", "CP936")) {
  // Whichever handle did open is closed before the throw, because a destructor never runs for an
  // object whose constructor threw.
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
  // Resets the converter's shift state, so an earlier failed call leaves nothing behind for this
  // one.
  iconv(Cd, nullptr, nullptr, nullptr, nullptr);
  Out.resize(In.size() * 2 + 8);
  char* inp = const_cast<char*>(In.data());
  size_t inleft = In.size();
  char* outp = Out.data();
  size_t outleft = Out.size();
  // Two output bytes per input byte are enough either way: GBK takes at most 2 bytes for a
  // UTF-8 character of 2 to 4, and UTF-8 at most 3 for a GBK character of 2.
  const size_t r = iconv(Cd, &inp, &inleft, &outp, &outleft);
  // r counts irreversible conversions, or is (size_t)-1 on error. Any nonzero r or leftover input
  // is a refusal, so a character iconv could only approximate fails too.
  if (r != 0 || inleft != 0) return false;  // unreadable, without a form, or not reversible
  Out.resize(Out.size() - outleft);
  return true;
}

bool TSongTextCheck::Fits(std::string_view Text) {
  // The explicit length 3 keeps the NUL inside the set; a plain literal would end before it.
  if (Text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return false;
  if (!IsValidUtf8(Text)) return false;
  if (!Convert(ToGbk_, Text, Gbk_)) return false;
  if (!Convert(FromGbk_, Gbk_, Back_)) return false;
  // Gbk_ and Back_ are reused between calls, so checking thousands of names seldom allocates; the
  // bytes must come back identical.
  return Back_ == Text;
}

// ---- what an add leaves out ----

namespace {

enum class TEntryKind { Folder, Regular, Other };

// A link counts as what it leads to; a link that leads nowhere is neither file nor folder.
TEntryKind KindOf(int DirFd, const dirent& Entry) {
  if (Entry.d_type == DT_DIR) return TEntryKind::Folder;
  if (Entry.d_type == DT_REG) return TEntryKind::Regular;
  // The kind reported in d_type is used when it names one; only links and DT_UNKNOWN cost a stat
  // call.
  if (Entry.d_type != DT_LNK && Entry.d_type != DT_UNKNOWN) return TEntryKind::Other;
  struct stat st {};
  // Flags 0 follow a link to its target, so a link counts as what it leads to, and a dangling link
  // fails here and becomes Other.
  if (fstatat(DirFd, Entry.d_name, &st, 0) != 0) return TEntryKind::Other;
  return S_ISDIR(st.st_mode) ? TEntryKind::Folder : S_ISREG(st.st_mode) ? TEntryKind::Regular : TEntryKind::Other;
}

// Why a name (or a whole path) cannot travel as a song's, or false when it can.
bool NameRefused(TSongTextCheck& Check, std::string_view Name, TSkipReason& Reason) {
  // Tested before Fits, so a name with '\' always reports Backslash.
  if (Name.find('\\') != std::string_view::npos) {
    Reason = TSkipReason::Backslash;
    return true;
  }
  if (!Check.Fits(Name)) {
    Reason = TSkipReason::NotCarried;
    return true;
  }
  return false;
}

const char* ReasonText(TSkipReason Reason) {
  switch (Reason) {
    case TSkipReason::Backslash:
      return "名称中含有“\\”";
    case TSkipReason::NotCarried:
      return "名称中含有客户端点歌列表无法传送的字符";
    case TSkipReason::NotRegular:
      return "不是普通文件";
  }
  return "";
}

}  // namespace

bool CheckSongFile(TSongTextCheck& Check, const std::string& Path, TSkipReason& Reason) {
  // The whole path is tested, so any folder name along it can refuse the file.
  if (NameRefused(Check, Path, Reason)) return false;
  struct stat st {};
  // stat follows links, so a link to a regular file is accepted; a dangling link, a pipe or a
  // folder gives NotRegular.
  if (stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Reason = TSkipReason::NotRegular;
    return false;
  }
  return true;
}

std::string SkippedFilesText(const std::vector<TSkippedFile>& Skipped, std::string_view Base, size_t Shown) {
  if (Skipped.empty()) return std::string();
  while (Base.size() > 1 && Base.back() == '/') Base.remove_suffix(1);
  std::string text = "有" + std::to_string(Skipped.size()) + "个文件未添加：";
  for (size_t i = 0; i < Skipped.size() && i < Shown; ++i) {
    const TSkippedFile& f = Skipped[i];
    std::string_view path = f.Path;
    // The prefix must end at a '/', so Base "/music" turns "/music/pop/a.mp3" into "pop/a.mp3" but
    // leaves "/musicx/a.mp3" whole.
    if (!Base.empty() && path.size() > Base.size() && path.substr(0, Base.size()) == Base && path[Base.size()] == '/')
      path.remove_prefix(Base.size() + 1);
    std::string name(path);
    for (char& c : name)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    if (f.Folder) name += "（文件夹及其中的文件）";
    text += "\n" + name + "：" + ReasonText(f.Reason);
  }
  if (Skipped.size() > Shown) text += "\n……";
  return text;
}

// ---- the folder walk ----

namespace {

class TFolderWalk {
 public:
  TFolderWalk(std::vector<std::string>& List, std::vector<TSkippedFile>* Skipped) : List_(List), Skipped_(Skipped) {}

  // Folder ends with '/'.
  void Walk(const std::string& Folder) {
    DIR* dir = opendir(Folder.c_str());
    if (dir == nullptr) return;
    struct stat self {};
    // Each folder entered is recorded by device and inode; a folder reached again through a link
    // is closed at once, which also ends link cycles.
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
      const TEntryKind kind = KindOf(dirfd(dir), *e);
      TSkipReason reason{};
      // A refused folder is recorded once, with Folder true, and never entered, so nothing below
      // it is listed or reported.
      if (NameRefused(Check_, name, reason)) {
        Skip(Folder + std::string(name), reason, kind == TEntryKind::Folder);
      } else if (kind == TEntryKind::Other) {
        Skip(Folder + std::string(name), TSkipReason::NotRegular, false);
      } else {
        entries.emplace_back(std::string(name), kind == TEntryKind::Folder);
      }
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

  void Skip(std::string Path, TSkipReason Reason, bool Folder) {
    if (Skipped_ != nullptr) Skipped_->push_back({std::move(Path), Reason, Folder});
  }

 private:
  std::vector<std::string>& List_;
  std::vector<TSkippedFile>* Skipped_;
  // Every folder entered during this walk, known by device and inode.
  std::set<std::pair<dev_t, ino_t>> Walked_;
  TSongTextCheck Check_;
};

}  // namespace

void CollectFiles(const std::string& Folder, std::vector<std::string>& List, std::vector<TSkippedFile>* Skipped) {
  if (Folder.empty()) return;
  TFolderWalk walk(List, Skipped);
  TSkipReason reason{};
  // The chosen folder's own path goes through the same test; when refused, it is recorded as a
  // skipped folder and nothing is walked.
  if (NameRefused(walk.Check(), Folder, reason)) {
    walk.Skip(Folder, reason, true);
    return;
  }
  // Walk builds child paths by plain concatenation, so it needs the trailing '/'.
  walk.Walk(Folder.back() == '/' ? Folder : Folder + '/');
}

}  // namespace cv
