// What the folder scan of the song library finds, and the song each file becomes: names,
// categories, the names the seats' song list cannot carry, names with '\', what is no regular
// file, links that loop, unreadable folders; and the note on what an add left out.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "station/windows/settings/song_folder_scan.h"
#include "tests/station/db/db_fixture.h"

namespace fs = std::filesystem;

namespace {

struct TNameCase {
  const char* Path;
  const char* Name;
  const char* Category;
};

TEST(SongFileOf, NameIsTheFileWithoutItsExtensionAndCategoryTheFolderHoldingIt) {
  const TNameCase cases[] = {
      {"/home/music/流行/稻香.mp3", "稻香", "流行"},
      {"/home/music/英文/Yesterday Once More.wma", "Yesterday Once More", "英文"},
      {"/home/music/live/a.b.c.mp3", "a.b.c", "live"},    // the extension runs from the last dot
      {"/home/music/live/noextension", "noextension", "live"},
      {"/home/music/live/trailing.", "trailing", "live"},
      {"/home/music/live/.DS_Store", ".DS_Store", "live"},  // all extension: the whole name
      {"/home/music/live/.hidden.mp3", ".hidden", "live"},
      {"/稻香.mp3", "稻香", ""},                               // directly in the root
      {"/music.d/song", "song", "music.d"},                 // a dot in the folder is not the file's
  };
  for (const TNameCase& c : cases) {
    const cv::TSongFile s = cv::SongFileOf(c.Path);
    EXPECT_EQ(s.Name, c.Name) << c.Path;
    EXPECT_EQ(s.Category, c.Category) << c.Path;
    EXPECT_EQ(s.FileName, c.Path);
  }
}

TEST(SongTextCheck, OnlyTextThatTravelsAsCodePage936AndBackFits) {
  struct TCase {
    std::string Text;
    bool Fits;
  };
  const TCase cases[] = {
      {"Yesterday Once More.mp3", true},
      {"/歌曲/周杰伦 - 稻香 (Live).mp3", true},
      {"a,b \"quoted\" & 100%.mp3", true},  // commas and quotes are quoted in the song list
      {"", true},
      {"two\nlines.mp3", false},
      {"carriage\rreturn.mp3", false},
      {std::string("nul\0byte.mp3", 12), false},
      {"\xff\xfe latin1 bytes.mp3", false},  // not UTF-8
      {"\xc0\xaf overlong.mp3", false},
      {"\xed\xa0\x80 surrogate.mp3", false},
      {"party \xf0\x9f\x8e\x89.mp3", false},  // an emoji has no code page 936 form
      {"\xe0\xb8\x81 thai.mp3", false},       // neither has Thai
  };
  cv::TSongTextCheck check;
  for (const TCase& c : cases) EXPECT_EQ(check.Fits(c.Text), c.Fits) << c.Text;
  // The converters are reused: an earlier refusal does not spoil the next text.
  EXPECT_TRUE(check.Fits("之后.mp3"));
}

// A folder tree of the test's own, in a fresh temporary folder.
class CollectFilesTest : public ::testing::Test {
 protected:
  fs::path Root() const { return Dir.Path() / "歌曲"; }
  std::string File(const fs::path& Relative) {
    const fs::path p = Root() / Relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "ID3";
    return p.string();
  }
  std::vector<std::string> Collect(const std::string& Folder) {
    std::vector<std::string> list;
    Skipped.clear();
    cv::CollectFiles(Folder, list, &Skipped);
    return list;
  }
  // "path below the root|reason|folder" of every entry left out by the last Collect, sorted.
  std::vector<std::string> SkippedHere() const {
    std::vector<std::string> r;
    for (const cv::TSkippedFile& f : Skipped) {
      const std::string rel = f.Path.substr(std::min(f.Path.size(), Root().string().size() + 1));
      r.push_back(rel + "|" + std::to_string(int(f.Reason)) + (f.Folder ? "|folder" : ""));
    }
    std::sort(r.begin(), r.end());
    return r;
  }

  std::vector<cv::TSkippedFile> Skipped;
  static std::vector<std::string> Sorted(std::vector<std::string> V) {
    std::sort(V.begin(), V.end());
    return V;
  }

  cv::test::TTempProgramDir Dir;
};

TEST_F(CollectFilesTest, FindsEveryFileBelowTheFolderHiddenOnesAndLinksIncluded) {
  std::vector<std::string> want = {
      File("在根目录.mp3"),         File("流行/稻香.mp3"),    File("流行/.hidden.mp3"),
      File("流行/.DS_Store"),       File("流行/封面.jpg"),    File("流行/现场/青花瓷 (Live).wma"),
      File("经典老歌/月亮代表我的心.mp3")};
  fs::create_directories(Root() / "空目录");
  // A link to a file is followed like any entry: the same song under another path.
  fs::create_symlink(Root() / "流行/稻香.mp3", Root() / "经典老歌/稻香-link.mp3");
  want.push_back((Root() / "经典老歌/稻香-link.mp3").string());
  EXPECT_EQ(Sorted(Collect(Root().string())), Sorted(want));
  EXPECT_EQ(Sorted(Collect(Root().string() + "/")), Sorted(want)) << "with or without the trailing separator";
}

TEST_F(CollectFilesTest, DepthFirstInTheFileSystemsOrder) {
  File("x/1.mp3");
  File("x/y/2.mp3");
  File("z/3.mp3");
  File("z/v/4.mp3");
  const std::vector<std::string> list = Collect(Root().string());
  ASSERT_EQ(list.size(), 4u);
  // Each subtree's files stand together, whatever order the file system lists entries in;
  // level by level they never would (1 and 3 would come before 2 and 4).
  const auto at = [&](const char* Name) { return std::find(list.begin(), list.end(), (Root() / Name).string()) - list.begin(); };
  EXPECT_EQ(std::abs(at("x/1.mp3") - at("x/y/2.mp3")), 1);
  EXPECT_EQ(std::abs(at("z/3.mp3") - at("z/v/4.mp3")), 1);
}

TEST_F(CollectFilesTest, LinksBackUpTheTreeAreWalkedOnceAndNeverLoop) {
  const std::string song = File("流行/稻香.mp3");
  const std::string deep = File("流行/现场/青花瓷.mp3");
  fs::create_directory_symlink(Root(), Root() / "流行/现场/回到顶层");      // to the folder chosen
  fs::create_directory_symlink(Root() / "流行", Root() / "流行/自己");       // to its own parent
  fs::create_directory_symlink(Root() / "流行/现场", Root() / "现场的捷径");  // a second way in
  fs::create_directory_symlink(Root() / "nowhere", Root() / "断开的链接");  // leads nowhere
  const std::vector<std::string> list = Collect(Root().string());
  // Each folder once, by whichever path reached it first; the dangling link has nothing to play.
  EXPECT_EQ(std::count(list.begin(), list.end(), song), 1);
  EXPECT_EQ(list.size(), 2u);
  const int deepOnes = int(std::count_if(list.begin(), list.end(), [](const std::string& f) {
    return f.size() >= 13 && f.compare(f.size() - 13, 13, "青花瓷.mp3") == 0;
  }));
  EXPECT_EQ(deepOnes, 1);
  EXPECT_EQ(SkippedHere(), std::vector<std::string>{"断开的链接|2"});
}

TEST_F(CollectFilesTest, NamesTheSongListCannotCarryAreSkippedAndEverythingBelowThem) {
  const std::string kept = File("流行/稻香.mp3");
  File("流行/two\nlines.mp3");
  File("流行/\xff\xfe.mp3");
  File("流行/party \xf0\x9f\x8e\x89.mp3");
  File("bad\rfolder/inside.mp3");
  File("\xf0\x9f\x8e\xb5/inside.mp3");
  EXPECT_EQ(Collect(Root().string()), std::vector<std::string>({kept}));
  EXPECT_EQ(SkippedHere(), (std::vector<std::string>{"bad\rfolder|1|folder", "流行/party \xf0\x9f\x8e\x89.mp3|1",
                                                     "流行/two\nlines.mp3|1", "流行/\xff\xfe.mp3|1",
                                                     "\xf0\x9f\x8e\xb5|1|folder"}));
  // A chosen folder whose own path cannot travel gives nothing at all.
  File("\xf0\x9f\x8e\xb5/more.mp3");
  EXPECT_TRUE(Collect((Root() / "\xf0\x9f\x8e\xb5").string()).empty());
  ASSERT_EQ(Skipped.size(), 1u);
  EXPECT_TRUE(Skipped[0].Folder);
}

// The station stores and sends paths with '\' between their names: a name holding one would
// come back as another path. Such files are left out, a folder with everything below it.
TEST_F(CollectFilesTest, NamesWithABackslashAreLeftOut) {
  const std::string kept = File("摇滚/Back in Black.mp3");
  File("摇滚/AC\\DC - Thunderstruck.mp3");
  File("AC\\DC/Highway to Hell.mp3");
  EXPECT_EQ(Collect(Root().string()), std::vector<std::string>({kept}));
  EXPECT_EQ(SkippedHere(), (std::vector<std::string>{"AC\\DC|0|folder", "摇滚/AC\\DC - Thunderstruck.mp3|0"}));
  EXPECT_TRUE(Collect((Root() / "AC\\DC").string()).empty()) << "the chosen folder itself";
  ASSERT_EQ(Skipped.size(), 1u);
  EXPECT_EQ(Skipped[0].Reason, cv::TSkipReason::Backslash);
}

// Only regular files, and links to them, are songs: a named pipe (which a preview would wait on
// for good), a socket, a link to a device or to a pipe are left out.
TEST_F(CollectFilesTest, OnlyRegularFilesAndLinksToThemAreListed) {
  const std::string song = File("流行/稻香.mp3");
  const std::string link = (Root() / "流行/稻香-link.mp3").string();
  fs::create_symlink(song, link);
  const std::string pipe = (Root() / "流行/pipe.mp3").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, Root() / "流行/pipe-link.mp3");
  fs::create_symlink("/dev/null", Root() / "流行/null.mp3");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string socketPath = (Root() / "流行/socket.mp3").string();
  ASSERT_LT(socketPath.size(), sizeof(addr.sun_path));
  std::copy(socketPath.begin(), socketPath.end(), addr.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
  close(sock);
  EXPECT_EQ(Sorted(Collect(Root().string())), Sorted({song, link}));
  EXPECT_EQ(SkippedHere(), (std::vector<std::string>{"流行/null.mp3|2", "流行/pipe-link.mp3|2", "流行/pipe.mp3|2",
                                                     "流行/socket.mp3|2"}));
}

TEST(SkippedFilesText, CountThenTheFirstFewEachWithItsReason) {
  using cv::TSkipReason;
  EXPECT_EQ(cv::SkippedFilesText({}, "/歌曲"), "");
  const std::vector<cv::TSkippedFile> few = {
      {"/歌曲/摇滚/AC\\DC.mp3", TSkipReason::Backslash, false},
      {"/歌曲/two\nlines.mp3", TSkipReason::NotCarried, false},
      {"/歌曲/AC\\DC", TSkipReason::Backslash, true},
      {"/别处/pipe.mp3", TSkipReason::NotRegular, false},
  };
  EXPECT_EQ(cv::SkippedFilesText(few, "/歌曲/"),
            "有4个文件未添加：\n"
            "摇滚/AC\\DC.mp3：名称中含有“\\”\n"
            "two?lines.mp3：名称中含有客户端点歌列表无法传送的字符\n"
            "AC\\DC（文件夹及其中的文件）：名称中含有“\\”\n"
            "/别处/pipe.mp3：不是普通文件");
  std::vector<cv::TSkippedFile> many;
  for (int i = 0; i < 12; ++i) many.push_back({"/m/" + std::to_string(i) + ".mp3", TSkipReason::NotRegular, false});
  const std::string text = cv::SkippedFilesText(many, "/m");
  EXPECT_EQ(text.rfind("有12个文件未添加：\n0.mp3：不是普通文件\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n4.mp3：不是普通文件\n……"), std::string::npos) << text;
  EXPECT_EQ(text.find("5.mp3"), std::string::npos) << "five names, no more";
}

// A chosen file is a song when its path can travel and it is a regular file (or a link to one).
TEST_F(CollectFilesTest, ChosenFilesAreCheckedLikeTheScan) {
  cv::TSongTextCheck check;
  cv::TSkipReason reason{};
  const std::string song = File("稻香.mp3");
  EXPECT_TRUE(cv::CheckSongFile(check, song, reason));
  EXPECT_FALSE(cv::CheckSongFile(check, File("AC\\DC.mp3"), reason));
  EXPECT_EQ(reason, cv::TSkipReason::Backslash);
  EXPECT_FALSE(cv::CheckSongFile(check, File("two\nlines.mp3"), reason));
  EXPECT_EQ(reason, cv::TSkipReason::NotCarried);
  const std::string pipe = (Root() / "pipe.mp3").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(cv::CheckSongFile(check, pipe, reason));
  EXPECT_EQ(reason, cv::TSkipReason::NotRegular);
  EXPECT_FALSE(cv::CheckSongFile(check, (Root() / "gone.mp3").string(), reason));
  EXPECT_EQ(reason, cv::TSkipReason::NotRegular);
  EXPECT_FALSE(cv::CheckSongFile(check, Root().string(), reason)) << "a folder";
}

// Runs as another user while the guard lives when the test runs as root, so that a folder
// without permissions is unreadable as it is for the operator's account.
class TAsUnprivileged {
 public:
  TAsUnprivileged() {
    if (geteuid() == 0) Switched_ = setegid(65534) == 0 && seteuid(65534) == 0;
  }
  ~TAsUnprivileged() {
    if (Switched_) {
      EXPECT_EQ(seteuid(0), 0);
      EXPECT_EQ(setegid(0), 0);
    }
  }
  bool Unprivileged() const { return geteuid() != 0; }

 private:
  bool Switched_ = false;
};

TEST_F(CollectFilesTest, AnUnreadableSubfolderIsSkippedAndTheRestAdded) {
  const std::string before = File("a 先/1.mp3");
  const std::string locked = File("b 锁住/2.mp3");
  const std::string after = File("c 后/3.mp3");
  const std::string root = File("4.mp3");
  // Everyone may pass through the temporary tree; only the locked folder is closed.
  for (fs::path p = Root(); ; p = p.parent_path()) {
    fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    if (p == Dir.Path()) break;
  }
  for (const char* d : {"a 先", "c 后"})
    fs::permissions(Root() / d, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(Root() / "b 锁住", fs::perms::none);
  std::vector<std::string> list;
  {
    TAsUnprivileged guard;
    ASSERT_TRUE(guard.Unprivileged()) << "no user to run as";
    list = Collect(Root().string());
  }
  fs::permissions(Root() / "b 锁住", fs::perms::owner_all);
  EXPECT_EQ(Sorted(list), Sorted({before, after, root}));
}

TEST_F(CollectFilesTest, AFolderThatCannotBeReadGivesNothing) {
  EXPECT_TRUE(Collect((Root() / "不存在").string()).empty());
  EXPECT_TRUE(Collect("").empty());
  const std::string file = File("稻香.mp3");
  EXPECT_TRUE(Collect(file).empty()) << "a file is no folder";
}

}  // namespace
