// The timed-announcement editor as the operator uses it: batches of times until midnight, times
// already listed reported before anything is written, the strict interval, the "定时播音" folder
// rule, test play, delete, and the restart note.
#include "tests/station/windows/settings/settings_fixture.h"

#include <QComboBox>
#include <QLineEdit>

#include <thread>

#include "controls/label_button.h"
#include "station/windows/settings/timed_announcement_editor.h"
#include "tests/support/select_all_retype.h"

namespace settest {
namespace {

// Shown after a batch was added, when the window closes.
const char* const kNote = "设置已成功被保存，请注意：须要重启工作站才能生效！";
// Shown whenever the interval cannot be read as a whole number.
const char* const kIntervalMessage = "请先输入间隔时间，请注意：间隔时间为0时，代表只添加一次";

class TimedAnnouncementTest : public TSettingsWindowTest {
 protected:
  std::unique_ptr<TfrmBCTimer> Open() { return Show<TfrmBCTimer>(); }
  // Sets the start and the interval as the operator does and presses "添加" with File chosen.
  void Add(TfrmBCTimer& W, int Hour, int Minute, const QString& Interval, const std::string& File) {
    // The hour and minute are set by index, so each index equals its value.
    W.ComboBox1->setCurrentIndex(Hour);
    W.ComboBox2->setCurrentIndex(Minute);
    // The interval is typed as edit text, not chosen as an item.
    W.ComboBox3->setEditText(Interval);
    // An empty File queues no answer, so the chooser returns nothing, as if it were cancelled.
    if (!File.empty()) Dialogs->Files.push_back({QString::fromStdString(File)});
    QTest::mouseClick(W.LabelButton1, Qt::LeftButton);
  }
  std::vector<std::string> T8Times() {
    std::vector<std::string> t;
    // HH:MM text is zero-padded, so string order is time order.
    for (const auto& r : Rows("SELECT F1 FROM T8 ORDER BY F1")) t.push_back(r[0]);
    return t;
  }
};

TEST_F(TimedAnnouncementTest, ABatchRunsFromTheStartEveryIntervalUntilMidnight) {
  const std::string file = MakeFile("定时播音/开门营业.wav");
  struct TCase {
    int Hour, Minute;
    const char* Interval;
    size_t Rows;
    const char* First;
    const char* Last;
  };
  // Worked cases: from 0:00 every 45 minutes, 1440/45 gives 32 times, the last at 31×45 = 1395
  // minutes, which is 23:15. From 8:05 (485 minutes), 22 times fit before 1440, the last at
  // 485+21×45 = 1430, which is 23:50. An interval of 0, 00 or 720 from 23:30 gives one time.
  const TCase cases[] = {
      {22, 0, "30", 4, "22:00", "23:30"},
      {0, 0, "45", 32, "00:00", "23:15"},
      {0, 0, "30", 48, "00:00", "23:30"},
      {22, 0, "0", 1, "22:00", "22:00"},
      {22, 0, "00", 1, "22:00", "22:00"},
      {23, 30, "720", 1, "23:30", "23:30"},
      {8, 5, " 45", 22, "08:05", "23:50"},  // blanks around the number are trimmed
  };
  for (const TCase& c : cases) {
    // Each case starts from an empty table and a new window.
    Exec("DELETE FROM T8");
    auto w = Open();
    Add(*w, c.Hour, c.Minute, QString::fromLatin1(c.Interval), file);
    const std::vector<std::string> times = T8Times();
    ASSERT_EQ(times.size(), c.Rows) << c.Interval;
    EXPECT_EQ(times.front(), c.First) << c.Interval;
    EXPECT_EQ(times.back(), c.Last) << c.Interval;
    // The grid's first column must match the stored times.
    EXPECT_EQ(Column(w->GrdBCTimer, 0), times) << "the grid is read again after the batch";
    EXPECT_EQ(w->ComboBox3->currentText(), QString::fromLatin1(c.Interval).trimmed());
    Boxes.clear();
  }
  // Every row of every case gets the file's name without its extension and the path relative to
  // the program folder.
  EXPECT_EQ(Rows("SELECT DISTINCT F2, F3 FROM T8"),
            (std::vector<std::vector<std::string>>{{"开门营业", "\\定时播音\\开门营业.wav"}}));
  EXPECT_EQ(Dialogs->StartFolders.front().toStdString(), (ProgramDir() / "定时播音").string());
  EXPECT_EQ(Dialogs->Filters.front(), "wav文件|*.wav|mp3文件|*.mp3|wma文件|*.wma|所有文件|*.*");
  // The chooser starts in 定时播音, uses these filters and allows a single file.
  EXPECT_EQ(Dialogs->Multiple.front(), false);
}

TEST_F(TimedAnnouncementTest, TimesAlreadyListedAreReportedBeforeAnythingIsWritten) {
  const std::string file = MakeFile("定时播音/整点报时.mp3");
  // 22:30 and 23:30 are listed before the batch 22:00, 22:30, 23:00, 23:30.
  Exec("INSERT INTO T8(F1, F2, F3) VALUES('22:30', '旧的', '\\定时播音\\旧的.wav'), ('23:30', '旧的', '\\定时播音\\旧的.wav')");
  auto w = Open();
  TBaseDataModule& db = Db();
  std::vector<size_t> rowsWhenAsked;
  std::vector<bool> lockFreeWhenAsked;
  // At each message this records how many rows exist and whether another thread could lock the
  // data module.
  Answer = [&](const TBox& B) {
    rowsWhenAsked.push_back(Rows("SELECT F1 FROM T8").size());
    // Another thread can take the data module: the window holds it while no box is open.
    bool free = false;
    std::thread([&] {
      // The lock is tried from another thread. If it succeeds, the window did not hold the data
      // module while the box was shown.
      free = db.try_lock();
      if (free) db.unlock();
    }).join();
    lockFreeWhenAsked.push_back(free);
    return cv::DefaultButtonOf(B.Flags);
  };
  Add(*w, 22, 0, QStringLiteral("30"), file);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>({"22:30已添加了，不能再添加！", "23:30已添加了，不能再添加！"}));
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONINFORMATION);
  // Two rows at both questions: nothing of the batch was written before the duplicates were
  // reported.
  EXPECT_EQ(rowsWhenAsked, std::vector<size_t>({2, 2}));
  EXPECT_EQ(lockFreeWhenAsked, std::vector<bool>({true, true}));
  // Only 22:00 and 23:00 are new. The listed times keep their old rows, and 23:30 keeps the name
  // 旧的.
  EXPECT_EQ(T8Times(), std::vector<std::string>({"22:00", "22:30", "23:00", "23:30"}));
  EXPECT_EQ(Rows("SELECT F2 FROM T8 WHERE F1 = '23:30'"), (std::vector<std::vector<std::string>>{{"旧的"}}));
  EXPECT_EQ(Column(w->GrdBCTimer, 1), std::vector<std::string>({"整点报时", "旧的", "整点报时", "旧的"}));

  // Every time taken: the messages, nothing written, no restart needed by them.
  Boxes.clear();
  // Every 60 minutes from 22:00 gives 22:00 and 23:00, both now listed, so two messages and no new
  // row.
  Add(*w, 22, 0, QStringLiteral("60"), file);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>({"22:00已添加了，不能再添加！", "23:00已添加了，不能再添加！"}));
  EXPECT_EQ(T8Times().size(), 4u);
}

TEST_F(TimedAnnouncementTest, TheIntervalIsReadStrictly) {
  const std::string file = MakeFile("定时播音/开门营业.wav");
  auto w = Open();
  // Symbols, empty text, a negative number, a decimal and a hex literal are each refused.
  for (const char* text : {"&", "(", "1(", "abc", "", "-5", "1.5", "0x1"}) {
    Boxes.clear();
    Add(*w, 9, 0, QString::fromLatin1(text), file);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>({kIntervalMessage})) << text;
    // After the message the focus goes back to the interval box.
    EXPECT_TRUE(w->ComboBox3->hasFocus()) << text;
    // The chooser was never asked, so the queued file is dropped before the next try.
    Dialogs->Files.clear();
  }
  EXPECT_TRUE(Dialogs->StartFolders.empty()) << "no file is asked for";
  EXPECT_TRUE(T8Times().empty());
  // Typing: Backspace, '&', '(' and digits pass; letters are dropped; three characters at most.
  // The keys go to the box, which has the focus and hands them to its line edit.
  w->ComboBox3->setEditText(QString());
  w->ComboBox3->setFocus();
  // The letter is dropped, leaving "45".
  QTest::keyClicks(w->ComboBox3, QStringLiteral("4a5"));
  EXPECT_EQ(w->ComboBox3->currentText(), "45");
  QTest::keyClick(w->ComboBox3, Qt::Key_Backspace);
  QTest::keyClicks(w->ComboBox3, QStringLiteral("&(9"));
  // Backspace leaves "4". Then '&' and '(' pass but the 9 is dropped at three characters. Those
  // symbols are still refused when added.
  EXPECT_EQ(w->ComboBox3->currentText(), "4&(");
  EXPECT_EQ(w->ComboBox3->count(), 6) << "typed text never becomes an item";
}

TEST_F(TimedAnnouncementTest, CtrlAInTheIntervalSelectsAllSoTheNextDigitReplacesIt) {
  auto w = Open();
  EXPECT_EQ(cvtest::SelectAllAndRetype(*w->ComboBox3, "30", "45"), "45");
  EXPECT_EQ(w->ComboBox3->count(), 6) << "typed text never becomes an item";
}

TEST_F(TimedAnnouncementTest, AFileOutsideTheFolderIsRefusedWithTheOfferToOpenIt) {
  MakeFile("定时播音/开门营业.wav");
  const std::string sibling = MakeFile("定时播音2/开门营业.wav");
  const std::string elsewhere = MakeFile("下载/开门营业.wav");
  auto w = Open();
  Answer = [](const TBox&) { return cv::IDNO; };
  // The sibling folder 定时播音2 is outside 定时播音 and is refused.
  Add(*w, 9, 0, QStringLiteral("0"), sibling);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "请您先将语音文件拷贝到安装目录下的文件夹【定时播音】下！，需要立即打开这个文件夹吗？");
  EXPECT_EQ(Boxes[0].Flags & ~cv::MB_TOPMOST, 36u);
  EXPECT_TRUE(Dialogs->Opened.empty());
  Answer = [](const TBox&) { return cv::IDYES; };
  Add(*w, 9, 0, QStringLiteral("0"), elsewhere);
  EXPECT_EQ(Dialogs->Opened, std::vector<QString>({QString::fromStdString((ProgramDir() / "定时播音").string())}));
  EXPECT_TRUE(T8Times().empty());
  // Nothing was added, so Changed stays false and no restart note will be due.
  EXPECT_FALSE(w->Changed());
  // A cancelled chooser ends the click quietly.
  Boxes.clear();
  Add(*w, 9, 0, QStringLiteral("0"), "");
  EXPECT_TRUE(Boxes.empty());
}

// A file of the folder whose name holds '\\' could never be found again from its stored path: it
// is refused with a message saying so, and nothing is written.
TEST_F(TimedAnnouncementTest, AFileWhoseNameHoldsABackslashIsRefused) {
  const std::string file = MakeFile("定时播音/AC\\DC.wav");
  auto w = Open();
  Add(*w, 9, 0, QStringLiteral("0"), file);
  ASSERT_EQ(BoxTexts(), std::vector<std::string>({"文件名中含有“\\”，这样的文件无法播放，请先将它改名：" + file}));
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONINFORMATION);
  EXPECT_TRUE(Dialogs->Opened.empty());
  EXPECT_TRUE(T8Times().empty());
  EXPECT_FALSE(w->Changed());
}

TEST_F(TimedAnnouncementTest, AFileInASubfolderKeepsItsSubfolder) {
  const std::string file = MakeFile("定时播音/早上/开门营业.mp3");
  auto w = Open();
  // The stored path keeps the subfolder 早上.
  Add(*w, 8, 30, QStringLiteral("0"), file);
  EXPECT_EQ(Rows("SELECT F1, F2, F3 FROM T8"),
            (std::vector<std::vector<std::string>>{{"08:30", "开门营业", "\\定时播音\\早上\\开门营业.mp3"}}));
  // The test play finds it.
  QTest::mouseClick(w->GrdBCTimer->viewport(), Qt::LeftButton, {}, Word(w->GrdBCTimer, 2, 1));
  ASSERT_NE(Graph, nullptr);
  EXPECT_EQ(Graph->Rendered(), std::vector<std::string>({file}));
  // The player is set to 8000, the main window's announcement volume.
  EXPECT_EQ(Graph->Volume(), 8000) << "the main window's announcement volume";
}

TEST_F(TimedAnnouncementTest, LinksPlayAndDeleteAndADoubleClickPlays) {
  const std::string open = MakeFile("定时播音/开门营业.wav");
  const std::string close = MakeFile("定时播音/关门.wav");
  Exec("INSERT INTO T8(F1, F2, F3) VALUES('09:00', '开门营业', '\\定时播音\\开门营业.wav'), ('23:00', '关门', '\\定时播音\\关门.wav')");
  auto w = Open();
  TListGrid* g = w->GrdBCTimer;
  EXPECT_EQ(Column(g, 2), std::vector<std::string>({"播放", "播放"}));
  // Row 2 is 23:00, so 关门 plays first.
  Click(g, Word(g, 2, 2));
  ASSERT_NE(Graph, nullptr);
  EXPECT_EQ(Graph->Rendered(), std::vector<std::string>({close}));
  Clock->Advance(1000);
  // A double-click on the time cell of row 1 plays 开门营业.
  DoubleClick(g, Cell(g, 0, 1));
  EXPECT_EQ(Graph->Rendered(), std::vector<std::string>({close, open}));
  // Playing writes nothing and does not mark the window as changed.
  EXPECT_TRUE(Rows("SELECT F1 FROM T8").size() == 2 && !w->Changed());

  Clock->Advance(1000);
  // Column 3 deletes row 1 at once.
  Click(g, Word(g, 3, 1));
  EXPECT_EQ(Column(g, 0), std::vector<std::string>({"23:00"}));
  EXPECT_EQ(T8Times(), std::vector<std::string>({"23:00"}));
  EXPECT_TRUE(Boxes.empty()) << "deleted without a question";
  Clock->Advance(1000);
  Click(g, Word(g, 3, 1));
  // An empty grid keeps two rows, the second blank, as in ADatabaseErrorStoresNoneOfTheBatch.
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(Column(g, 0), std::vector<std::string>({""}));
  EXPECT_TRUE(T8Times().empty());
  EXPECT_TRUE(w->Changed());
  // Because a delete changed the table, closing shows the restart note.
  w->reject();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>({kNote}));
}

TEST_F(TimedAnnouncementTest, ADatabaseErrorStoresNoneOfTheBatch) {
  const std::string file = MakeFile("定时播音/开门营业.wav");
  // The trigger refuses 23:00, the third of the four times, so the first two are rolled back with
  // it.
  Exec("CREATE TRIGGER full BEFORE INSERT ON T8 WHEN NEW.F1 = '23:00' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
  auto w = Open();
  Add(*w, 22, 0, QStringLiteral("30"), file);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>({"disk I/O error"}));
  EXPECT_TRUE(T8Times().empty());
  // The grid shows no data rows and Changed stays false, so Escape shows no restart note.
  EXPECT_EQ(w->GrdBCTimer->RowCount(), 2);
  EXPECT_FALSE(w->Changed());
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_EQ(Boxes.size(), 1u) << "no restart note";
}

TEST_F(TimedAnnouncementTest, TheRestartNoteFollowsABatchHoweverTheWindowCloses) {
  const std::string file = MakeFile("定时播音/开门营业.wav");
  auto w = Open();
  Add(*w, 9, 0, QStringLiteral("0"), file);
  ASSERT_TRUE(Boxes.empty());
  // The note follows the batch even though Escape closes the window rather than a button.
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>({kNote}));
}

}  // namespace
}  // namespace settest
