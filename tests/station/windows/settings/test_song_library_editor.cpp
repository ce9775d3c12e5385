// The song library editor as the operator uses it: the list and its count, adding a folder tree
// and chosen files (one batch, one transaction, one note on what was left out), deleting by link
// and by selection, previewing (regular files only), and the restart note however the window
// closes.
#include "tests/station/windows/settings/settings_fixture.h"

#include <sys/stat.h>

#include <QHeaderView>
#include <QLabel>

#include <algorithm>
#include <filesystem>

#include "controls/dialog_frame.h"
#include "station/windows/common/picture_button.h"
#include "station/windows/settings/preview_player.h"
#include "station/windows/settings/song_library_editor.h"

namespace fs = std::filesystem;

namespace settest {
namespace {

// The note the editor shows when it closes after a stored change; a window closed with nothing
// changed shows none.
const char* const kNote = "设置已成功被保存，请注意：须要重启工作站才能生效！";

// Window, grid, clock, picker and message box helpers come from TSettingsWindowTest; these tests
// only drive TfrmSongMgr through them.
class SongLibraryTest : public TSettingsWindowTest {
 protected:
  std::unique_ptr<TfrmSongMgr> Open() { return Show<TfrmSongMgr>(); }
  // Label1 carries the song count text, for example "共有3首歌曲" for three songs.
  std::string Count(TfrmSongMgr& W) { return W.Label1->text().toStdString(); }
  // F1 is the song's name, F2 its category and F3 its path; ordering by path makes the rows
  // comparable whatever order they were inserted in.
  std::vector<std::vector<std::string>> T4() { return Rows("SELECT F1, F2, F3 FROM T4 ORDER BY F3"); }
  // Clicks the caption's close box.
  static void CloseBox(QDialog& W, TXWSkinForm* Bar) {
    // The point is 13 px in from the window's right edge and 12 px down, where the caption draws
    // its close box; press and release go to Bar separately.
    const QPoint at(W.width() - 13, 12);
    QTest::mousePress(Bar, Qt::LeftButton, {}, at);
    QTest::mouseRelease(Bar, Qt::LeftButton, {}, at);
  }
};

TEST_F(SongLibraryTest, ShowsTheLibraryByCategoryAndNameWithItsCount) {
  // Inserted out of display order, so the grid's own ordering is what the checks see.
  Exec("INSERT INTO T4(F1, F2, F3) VALUES('稻香', '流行', '/歌曲/流行/稻香.mp3'), ('月亮代表我的心', '经典', '/歌曲/经典/月亮代表我的心.mp3'),"
       " ('爱情转移', '流行', '/歌曲/流行/爱情转移.mp3')");
  auto w = Open();
  EXPECT_EQ(w->windowTitle(), "歌曲管理");
  // Ordered by category, then name: the one 经典 song comes before both 流行 songs.
  EXPECT_EQ(Column(w->GrdSong, 0), std::vector<std::string>({"月亮代表我的心", "爱情转移", "稻香"}));
  EXPECT_EQ(Column(w->GrdSong, 1), std::vector<std::string>({"经典", "流行", "流行"}));
  // Column 3 holds the delete link word on every data row.
  EXPECT_EQ(Column(w->GrdSong, 3), std::vector<std::string>({"删除", "删除", "删除"}));
  // Cells takes column, then row; row 0 is the header, so the sorted 稻香 is row 3 and column 2
  // holds its path.
  EXPECT_EQ(w->GrdSong->Cells(2, 3), "/歌曲/流行/稻香.mp3");
  EXPECT_EQ(Count(*w), "共有3首歌曲");
  EXPECT_EQ(w->GrdSong->toolTip(), "鼠标双击可以播放当前歌曲");
  for (const char* name : {"PNGSetStation", "PNGSetClient", "PNGSetSong", "PNGSetNotice"})
    EXPECT_NE(w->findChild<TPNGButton*>(QString::fromLatin1(name)), nullptr) << name;
  // The button texts do not follow their object names: PNGSetStation adds songs and PNGSetClient
  // deletes them.
  EXPECT_EQ(w->PNGSetStation->text(), "新增歌曲");
  EXPECT_EQ(w->PNGSetClient->text(), "删除歌曲");
  EXPECT_EQ(w->PNGSetSong->text(), "目录添加");
  EXPECT_EQ(w->PNGSetNotice->text(), "重新刷新");
  // The hover frame stands on the button under the pointer.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(w->PNGSetSong, &enter);
  EXPECT_TRUE(w->pngMove->isVisible());
  // The hover frame is the hovered button's rectangle grown by 2 px on every side.
  EXPECT_EQ(w->pngMove->geometry(), w->PNGSetSong->geometry().adjusted(-2, -2, 2, 2));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w->PNGSetSong, &leave);
  EXPECT_FALSE(w->pngMove->isVisible());

  // "重新刷新" reads the table again.
  Exec("DELETE FROM T4 WHERE F1 = '稻香'");
  QTest::mouseClick(w->PNGSetNotice, Qt::LeftButton);
  EXPECT_EQ(Column(w->GrdSong, 0), std::vector<std::string>({"月亮代表我的心", "爱情转移"}));
  EXPECT_EQ(Count(*w), "共有2首歌曲");
}

TEST_F(SongLibraryTest, AnEmptyLibraryIsOneEmptyRow) {
  auto w = Open();
  // Two rows means the header plus one empty data row, not a data row per song.
  EXPECT_EQ(w->GrdSong->RowCount(), 2);
  EXPECT_EQ(Column(w->GrdSong, 0), std::vector<std::string>({""}));
  EXPECT_EQ(Count(*w), "共有0首歌曲");
}

TEST_F(SongLibraryTest, AddingAFolderTreeAddsEveryFileOnceAndSkipsWhatCannotTravel) {
  const fs::path tree = ProgramDir() / "歌曲库";
  const std::string root = MakeFile("歌曲库/在根目录.mp3");
  const std::string daoxiang = MakeFile("歌曲库/流行/稻香.mp3");
  const std::string hidden = MakeFile("歌曲库/流行/.隐藏.mp3");
  const std::string dsStore = MakeFile("歌曲库/流行/.DS_Store");
  const std::string live = MakeFile("歌曲库/流行/现场/青花瓷 (Live).wma");
  MakeFile("歌曲库/流行/two\nlines.mp3");
  // The link leads back to the tree's top, so a scan that followed it again would find every file
  // twice.
  fs::create_directory_symlink(tree, tree / "流行/现场/回到顶层");  // a loop
  // 稻香 is in the library already.
  Exec("INSERT INTO T4(F1, F2, F3) VALUES('稻香', '流行', '" + daoxiang + "')");
  auto w = Open();
  ASSERT_EQ(Count(*w), "共有1首歌曲");

  // The queued folder is the answer the fake folder picker gives, and the caption it was opened
  // with is recorded.
  Dialogs->Folders.push_back(QString::fromStdString(tree.string()));
  QTest::mouseClick(w->PNGSetSong, Qt::LeftButton);
  EXPECT_EQ(Dialogs->FolderCaptions, std::vector<QString>({"选择歌曲文件夹"}));
  // One note for the add: the file the song list cannot carry. A song already there is skipped
  // without a word.
  ASSERT_EQ(BoxTexts(), std::vector<std::string>({"有1个文件未添加：\n流行/two?lines.mp3：名称中含有客户端点歌列表无法传送的字符"}));
  // Masking with 0xF0 keeps only the message box icon bits of the flags.
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONINFORMATION);
  Boxes.clear();
  // The category is the folder holding each file: the root file takes the chosen folder's name,
  // the file under 现场 takes 现场.
  std::vector<std::vector<std::string>> want = {{".隐藏", "流行", hidden},
                                                {".DS_Store", "流行", dsStore},
                                                {"在根目录", "歌曲库", root},
                                                {"稻香", "流行", daoxiang},
                                                {"青花瓷 (Live)", "现场", live}};
  // Sorted by path to match the ORDER BY F3 of T4().
  std::sort(want.begin(), want.end(), [](const auto& A, const auto& B) { return A[2] < B[2]; });
  EXPECT_EQ(T4(), want);
  // Five data rows: the one already shown plus the four new ones.
  EXPECT_EQ(w->GrdSong->DataRowCount(), 5);
  EXPECT_EQ(Count(*w), "共有5首歌曲");
  EXPECT_EQ(w->GrdSong->Row(), 5) << "the last song added is the current row";
  // The existing song stays first; the new songs are appended rather than the list being sorted
  // again.
  EXPECT_EQ(Column(w->GrdSong, 0)[0], "稻香") << "new songs go below the list";
  // Changed() is what makes the restart note appear when the window closes.
  EXPECT_TRUE(w->Changed());

  // The same tree again adds nothing; its note comes again, once.
  Dialogs->Folders.push_back(QString::fromStdString(tree.string()));
  QTest::mouseClick(w->PNGSetSong, Qt::LeftButton);
  EXPECT_EQ(T4().size(), 5u);
  EXPECT_EQ(Count(*w), "共有5首歌曲");
  EXPECT_EQ(Boxes.size(), 1u);

  // A cancelled folder picker does nothing.
  QTest::mouseClick(w->PNGSetSong, Qt::LeftButton);
  EXPECT_EQ(T4().size(), 5u);
}

TEST_F(SongLibraryTest, ChosenFilesFillTheEmptyListFirst) {
  const std::string a = MakeFile("下载/稻香.mp3");
  const std::string b = MakeFile("下载/青花瓷.wma");
  auto w = Open();
  Dialogs->Files.push_back({QString::fromStdString(a)});
  QTest::mouseClick(w->PNGSetStation, Qt::LeftButton);
  // The file picker is opened once and with multiple selection allowed.
  ASSERT_EQ(Dialogs->Multiple, std::vector<bool>({true}));
  // Description and pattern alternate, separated by '|'.
  EXPECT_EQ(Dialogs->Filters.front(), "mp3文件|*.mp3|wma文件|*.wma|所有文件|*.*");
  // Still two rows: the first song fills the empty row instead of being added below it.
  EXPECT_EQ(w->GrdSong->RowCount(), 2);
  EXPECT_EQ(Column(w->GrdSong, 0), std::vector<std::string>({"稻香"}));
  EXPECT_EQ(Count(*w), "共有1首歌曲");

  // a is chosen a second time and is dropped as already present, without a note.
  Dialogs->Files.push_back({QString::fromStdString(b), QString::fromStdString(a)});
  QTest::mouseClick(w->PNGSetStation, Qt::LeftButton);
  EXPECT_EQ(Column(w->GrdSong, 0), std::vector<std::string>({"稻香", "青花瓷"}));
  EXPECT_EQ(Count(*w), "共有2首歌曲");
  EXPECT_EQ(T4().size(), 2u);
}

// Chosen files that cannot be songs are left out and named in one note after the others are
// added: a name with '\\', a name the song list cannot carry, a named pipe.
TEST_F(SongLibraryTest, ChosenFilesThatCannotBeSongsAreNamedInOneNote) {
  const std::string good = MakeFile("下载/稻香.mp3");
  const std::string backslash = MakeFile("下载/AC\\DC.mp3");
  const std::string lines = MakeFile("下载/two\nlines.mp3");
  // Made with mkfifo, not MakeFile, so the path is a named pipe and not a regular file.
  const std::string pipe = (ProgramDir() / "下载/pipe.mp3").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  auto w = Open();
  // The note lists the refused files in the order they were chosen, by full path, as no folder was
  // chosen to shorten them against.
  Dialogs->Files.push_back({QString::fromStdString(backslash), QString::fromStdString(good),
                            QString::fromStdString(lines), QString::fromStdString(pipe)});
  QTest::mouseClick(w->PNGSetStation, Qt::LeftButton);
  EXPECT_EQ(T4(), (std::vector<std::vector<std::string>>{{"稻香", "下载", good}}));
  EXPECT_EQ(Column(w->GrdSong, 0), std::vector<std::string>({"稻香"}));
  ASSERT_EQ(Boxes.size(), 1u);
  std::string name = lines;
  // A newline in a name appears as '?' in the note.
  std::replace(name.begin(), name.end(), '\n', '?');
  EXPECT_EQ(Boxes[0].Text, "有3个文件未添加：\n" + backslash + "：名称中含有“\\”\n" + name +
                               "：名称中含有客户端点歌列表无法传送的字符\n" + pipe + "：不是普通文件");
  // Nothing that can be a song: the note alone, nothing stored.
  Boxes.clear();
  // Only the pipe: nothing can be added.
  Dialogs->Files.push_back({QString::fromStdString(pipe)});
  QTest::mouseClick(w->PNGSetStation, Qt::LeftButton);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>({"有1个文件未添加：\n" + pipe + "：不是普通文件"}));
  EXPECT_EQ(T4().size(), 1u);
}

TEST_F(SongLibraryTest, ADatabaseErrorStoresNoneOfTheBatchAndIsShown) {
  MakeFile("歌曲库/a.mp3");
  MakeFile("歌曲库/b.mp3");
  MakeFile("歌曲库/坏.mp3");
  // The trigger aborts any insert of 坏 with the given message, so the batch fails partway through.
  Exec("CREATE TRIGGER full BEFORE INSERT ON T4 WHEN NEW.F1 = '坏' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  auto w = Open();
  Dialogs->Folders.push_back(QString::fromStdString((ProgramDir() / "歌曲库").string()));
  QTest::mouseClick(w->PNGSetSong, Qt::LeftButton);
  ASSERT_EQ(Boxes.size(), 1u);
  // The database's message is shown as it is.
  EXPECT_EQ(Boxes[0].Text, "database or disk is full");
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONERROR);
  // a.mp3 and b.mp3 are gone as well: the whole batch is stored in one transaction or not at all.
  EXPECT_TRUE(T4().empty());
  EXPECT_EQ(Count(*w), "共有0首歌曲");
  EXPECT_EQ(w->GrdSong->RowCount(), 2);
  // The failed add does not count as a change, so no restart note is due.
  EXPECT_FALSE(w->Changed());
  w->reject();
  EXPECT_EQ(Boxes.size(), 1u) << "nothing was stored: no restart note";
}

// Clock is the fixture's fake clock; only its Advance moves the time the delete link is guarded
// by.
TEST_F(SongLibraryTest, DeleteLinksAreGuardedBy800Milliseconds) {
  Exec("INSERT INTO T4(F1, F2, F3) VALUES('a', 'x', '/a.mp3'), ('b', 'x', '/b.mp3'), ('c', 'x', '/c.mp3')");
  auto w = Open();
  TListGrid* g = w->GrdSong;
  // The header's "删除" is no link.
  QHeaderView* header = g->horizontalHeader();
  // A click on the middle of header section 3, where the word 删除 stands as a column title.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(3) + header->sectionSize(3) / 2, header->height() / 2));
  EXPECT_EQ(Column(g, 0), std::vector<std::string>({"a", "b", "c"}));
  // Word gives a point on the link word in column 3 of row 1.
  Click(g, Word(g, 3, 1));
  EXPECT_EQ(Column(g, 0), std::vector<std::string>({"b", "c"}));
  EXPECT_EQ(Count(*w), "共有2首歌曲");
  // 799 ms after the first delete, still inside the guard.
  Clock->Advance(799);
  Click(g, Word(g, 3, 1));
  EXPECT_EQ(Column(g, 0), std::vector<std::string>({"b", "c"})) << "a second click within 800 ms is dropped";
  // 800 ms in all since the first delete: the guard has passed and the click deletes.
  Clock->Advance(1);
  Click(g, Word(g, 3, 1));
  EXPECT_EQ(Column(g, 0), std::vector<std::string>({"c"}));
  // Beside the word, nothing.
  Clock->Advance(1000);
  const QRect cell = g->CellRect(3, 1);
  // Two pixels in from the cell's left edge is beside the word; clicking there deletes nothing.
  Click(g, QPoint(cell.left() + 2, cell.center().y()));
  EXPECT_EQ(Column(g, 0), std::vector<std::string>({"c"}));
  // The last song: one empty row, count 0.
  Click(g, Word(g, 3, 1));
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(Column(g, 0), std::vector<std::string>({""}));
  EXPECT_EQ(Count(*w), "共有0首歌曲");
  EXPECT_TRUE(Rows("SELECT F1 FROM T4").empty());
  EXPECT_TRUE(Boxes.empty()) << "a link deletes without a question";
}

TEST_F(SongLibraryTest, DeletingTheSelectedRowsAsksFirstWithNoAsTheDefault) {
  Exec("INSERT INTO T4(F1, F2, F3) VALUES('a', 'x', '/a.mp3'), ('b', 'x', '/b.mp3'), ('c', 'x', '/c.mp3'), ('d', 'x', '/d.mp3')");
  auto w = Open();
  TListGrid* g = w->GrdSong;
  Click(g, Cell(g, 0, 2));
  // Shift-click extends the selection from row 2 down to row 3.
  Click(g, Cell(g, 1, 3), Qt::ShiftModifier);
  int top = 0, bottom = 0;
  g->Selection(top, bottom);
  ASSERT_EQ(top, 2);
  ASSERT_EQ(bottom, 3);

  // Answer decides which button the simulated message box returns.
  Answer = [](const TBox&) { return cv::IDNO; };
  QTest::mouseClick(w->PNGSetClient, Qt::LeftButton);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "确认要删除您选中的歌曲吗？");
  // 292 is 0x124: MB_YESNO (4), MB_ICONQUESTION (0x20) and MB_DEFBUTTON2 (0x100), so No is the
  // default; the topmost bit is masked off.
  EXPECT_EQ(Boxes[0].Flags & ~cv::MB_TOPMOST, 292u);
  EXPECT_EQ(Rows("SELECT F1 FROM T4").size(), 4u);

  Answer = [](const TBox&) { return cv::IDYES; };
  QTest::mouseClick(w->PNGSetClient, Qt::LeftButton);
  // Rows 2 and 3, b and c, are gone; a and d remain.
  EXPECT_EQ(Column(g, 0), std::vector<std::string>({"a", "d"}));
  EXPECT_EQ(Count(*w), "共有2首歌曲");
  EXPECT_EQ(Rows("SELECT F1 FROM T4 ORDER BY F1"), (std::vector<std::vector<std::string>>{{"a"}, {"d"}}));

  // Every row: the empty list.
  Click(g, Cell(g, 0, 1));
  Click(g, Cell(g, 0, 2), Qt::ShiftModifier);
  QTest::mouseClick(w->PNGSetClient, Qt::LeftButton);
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(Count(*w), "共有0首歌曲");
  EXPECT_TRUE(Rows("SELECT F1 FROM T4").empty());

  // An empty first row: no question, nothing deleted.
  const size_t asked = Boxes.size();
  QTest::mouseClick(w->PNGSetClient, Qt::LeftButton);
  EXPECT_EQ(Boxes.size(), asked);
}

TEST_F(SongLibraryTest, ADoubleClickPreviewsTheSongOnItsOwnGraph) {
  const std::string song = MakeFile("歌曲/稻香.mp3");
  const std::string bad = MakeFile("歌曲/坏.mp3");
  Exec("INSERT INTO T4(F1, F2, F3) VALUES('稻香', '歌曲', '" + song + "'), ('坏', '歌曲', '" + bad + "')");
  auto w = Open();
  ASSERT_EQ(w->GrdSong->Cells(0, 1), "稻香");
  DoubleClick(w->GrdSong, Cell(w->GrdSong, 0, 1));
  ASSERT_NE(Graph, nullptr);
  // The preview plays at the volume the fixture gives the main window's songs.
  EXPECT_EQ(Graph->Volume(), 3500) << "the main window's song volume";
  // The graph is made active, cleared, given the file to render, then played, in that order.
  EXPECT_EQ(Graph->Log, std::vector<std::string>({"active 1", "clear", "render " + song, "play"}));
  // A file that cannot be rendered leaves the graph inactive, without a word.
  Graph->FailRender.insert(bad);
  Clock->Advance(1000);
  DoubleClick(w->GrdSong, Cell(w->GrdSong, 0, 2));
  EXPECT_FALSE(Graph->Active());
  // A failed render ends with the graph made inactive.
  EXPECT_EQ(Graph->Log.back(), "active 0");
  EXPECT_TRUE(Boxes.empty());
}

// A preview never opens what is no regular file: a named pipe would keep the window waiting for a
// writer for good. Such a row (stored before the scan left pipes out) plays nothing.
TEST_F(SongLibraryTest, APreviewPlaysOnlyRegularFiles) {
  const std::string pipe = (ProgramDir() / "pipe.mp3").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string song = MakeFile("歌曲/稻香.mp3");
  // The a, b, c prefixes fix the display order within the one category: pipe first, 稻香 second, the
  // missing file third.
  Exec("INSERT INTO T4(F1, F2, F3) VALUES('a pipe', '歌曲', '" + pipe + "'), ('b 稻香', '歌曲', '" + song +
       "'), ('c gone', '歌曲', '/gone.mp3')");
  auto w = Open();
  ASSERT_EQ(w->GrdSong->Cells(0, 1), "a pipe");
  DoubleClick(w->GrdSong, Cell(w->GrdSong, 0, 1));
  Clock->Advance(1000);
  // /gone.mp3 does not exist, so it is no regular file either.
  DoubleClick(w->GrdSong, Cell(w->GrdSong, 0, 3));
  // Neither the pipe nor the missing file got as far as making a graph.
  EXPECT_EQ(Graph, nullptr) << "no graph was even made";
  Clock->Advance(1000);
  DoubleClick(w->GrdSong, Cell(w->GrdSong, 0, 2));
  ASSERT_NE(Graph, nullptr);
  // Only the regular file was rendered.
  EXPECT_EQ(Graph->Rendered(), std::vector<std::string>({song}));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(SongLibraryTest, TheRestartNoteFollowsAChangeHoweverTheWindowCloses) {
  Exec("INSERT INTO T4(F1, F2, F3) VALUES('a', 'x', '/a.mp3'), ('b', 'x', '/b.mp3')");
  {
    auto w = Open();
    // Escape closes the window like a reject.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(Boxes.empty()) << "nothing changed: no note";
  }
  {
    auto w = Open();
    // One delete is a stored change.
    Click(w->GrdSong, Word(w->GrdSong, 3, 1));
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    // The note appears once, as the window closes.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>({kNote}));
    EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONINFORMATION);
  }
  Boxes.clear();
  {
    auto w = Open();
    // Moves the clock past the 800 ms guard after the delete made in the previous window.
    Clock->Advance(1000);
    Click(w->GrdSong, Word(w->GrdSong, 3, 1));
    CloseBox(*w, w->XWSkinForm1);
    EXPECT_FALSE(w->isVisible());
    // Closing through the caption's close box shows the note exactly once.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>({kNote})) << "the caption's close box, once";
  }
}

}  // namespace
}  // namespace settest
