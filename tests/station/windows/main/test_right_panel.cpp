// The right-hand panel driven as the operator does: staff calls and free machines announced as
// chains of the sound folder, the edits' key filters, the 800 ms guard of each "广播", and the
// recordings list (adding from the sound folder only, refusing a second copy, deleting, playing).
#include "tests/station/windows/main/playback_fixture.h"

#include <sys/stat.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "controls/label_button.h"

namespace mwtest {
namespace {

// Drives the main window's right panel through its widgets, found by object name, and checks what
// reaches the announcement player, the message boxes and table T9.
class TRightPanelTest : public TPlaybackTest {
 protected:
  template <class T>
  T* Named(const char* Name) {
    // A missing widget is recorded as a failure under its name, and the null pointer is still
    // returned to the caller.
    T* w = Window->findChild<T*>(QString::fromLatin1(Name));
    EXPECT_NE(w, nullptr) << Name;
    return w;
  }
  // Types Text key by key (a character without a key of its own, as a keyboard layout sends it).
  void Type(const char* Edit, const char* Text) {
    QLineEdit* edit = Named<QLineEdit>(Edit);
    for (const QChar c : QString::fromUtf8(Text)) {
      // ASCII goes through keyClick with its own key; anything else is sent as a KeyPress with
      // Qt::Key_unknown and the character as text, so the edit's filter must decide on the text
      // alone.
      if (c.unicode() < 0x80) {
        QTest::keyClick(edit, char(c.unicode()));
        continue;
      }
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
    }
  }
  void Press(const char* Button) { QTest::mouseClick(Named<TLabelButton>(Button), Qt::LeftButton); }
  // Bare file names become full paths in the sound folder, in the given order, so they compare
  // directly with an announced chain.
  std::vector<std::string> Files(std::initializer_list<const char*> Names) {
    std::vector<std::string> r;
    for (const char* n : Names) r.push_back(Sound(n));
    return r;
  }
  TListGrid* List() { return Window->GrdBroadcase; }
  // Titles and stored paths in F0 order, so insertion order is checked too.
  std::vector<std::vector<std::string>> T9() { return Rows("SELECT F1, F2 FROM T9 ORDER BY F0"); }
};

// Machine "12" is spoken one digit file at a time, between the role prompt and 号机.wav.
TEST_F(TRightPanelTest, StaffCallSpeaksTheRoleTheMachineAndHaoJi) {
  OpenWindow();
  Type("Edit1", "12");
  Press("LabelButton1");
  EXPECT_EQ(Announcements(), std::vector<std::vector<std::string>>{Files({"请网管到.wav", "1.wav", "2.wav", "号机.wav"})});
  // Every role has its own prompt, in the order of the list.
  const char* prompts[] = {"请网管到.wav", "请技术员到.wav", "请服务员到.wav", "请主管到.wav", "请经理到.wav", "请清洁工到.wav"};
  auto* roles = Named<QComboBox>("ComboBox1");
  ASSERT_EQ(roles->count(), 6);
  EXPECT_EQ(roles->itemText(0), "网  管");
  for (int i = 0; i < 6; ++i) {
    // Earlier chains are dropped so each round sees only its own; the clock moves 1000 ms so the
    // 800 ms guard of LabelButton1 lets this press through.
    DropAnnouncements();
    roles->setCurrentIndex(i);
    Clock->Advance(1000);
    Press("LabelButton1");
    ASSERT_EQ(Announcements().size(), 1u);
    EXPECT_EQ(Announcements()[0].front(), Sound(prompts[i]));
  }
}

// With Edit1 empty the press only moves the focus there, ready for typing.
TEST_F(TRightPanelTest, StaffCallWithoutAMachineOnlyFocusesTheEdit) {
  OpenWindow();
  Press("LabelButton1");
  EXPECT_TRUE(Announcements().empty());
  EXPECT_EQ(Window->focusWidget(), Named<QLineEdit>("Edit1"));
}

// The second press 500 ms after the first is inside 800 ms and dropped; the third, at 900 ms,
// announces.
TEST_F(TRightPanelTest, TwoClicksWithin800MsAnnounceOnce) {
  OpenWindow();
  Type("Edit1", "7");
  Press("LabelButton1");
  Clock->Advance(500);
  Press("LabelButton1");
  EXPECT_EQ(Announcements().size(), 1u);
  Clock->Advance(400);  // 900 ms after the first
  Press("LabelButton1");
  EXPECT_EQ(Announcements().size(), 2u);

  Type("Edit2", "3");
  // LabelButton2's first press announces although LabelButton1 was pressed just before; its own
  // second press 500 ms later is dropped, leaving three.
  Press("LabelButton2");  // its own guard
  Clock->Advance(500);
  Press("LabelButton2");
  EXPECT_EQ(Announcements().size(), 3u);
}

// Dots split the numbers and empty pieces are skipped, so "12..15.12" gives 12 and 15, the
// repeated 12 once; 播音间隔.wav goes between numbers and 号机.wav only after the last.
TEST_F(TRightPanelTest, FreeMachinesOnceEachWithOnePauseBetween) {
  OpenWindow();
  Type("Edit2", "12..15.12");
  Press("LabelButton2");
  EXPECT_EQ(Announcements(), std::vector<std::vector<std::string>>{Files(
                                 {"要上网的朋友请到.wav", "1.wav", "2.wav", "播音间隔.wav", "1.wav", "5.wav", "号机.wav"})});
}

TEST_F(TRightPanelTest, PromptAfterTheNumbers) {
  OpenWindow();
  // Choosing RadioButton2 focuses Edit2 and moves the prompt behind the number, with nothing
  // spoken before it.
  QTest::mouseClick(Named<QRadioButton>("RadioButton2"), Qt::LeftButton);
  EXPECT_EQ(Window->focusWidget(), Named<QLineEdit>("Edit2"));
  Type("Edit2", "7");
  Press("LabelButton2");
  EXPECT_EQ(Announcements(), std::vector<std::vector<std::string>>{Files({"7.wav", "号机是空机.wav"})});
}

TEST_F(TRightPanelTest, NoMachineNumberAnnouncesNothingAndSelectsTheText) {
  OpenWindow();
  // None of these texts holds a digit; each press selects the whole text and keeps the focus on
  // the edit for typing over.
  for (const char* text : {"", ".", "..."}) {
    auto* edit = Named<QLineEdit>("Edit2");
    edit->setText(QString::fromLatin1(text));
    edit->deselect();
    Press("LabelButton2");
    EXPECT_TRUE(Announcements().empty()) << text;
    EXPECT_EQ(edit->selectedText(), QString::fromLatin1(text));
    EXPECT_EQ(Window->focusWidget(), edit);
  }
}

TEST_F(TRightPanelTest, EditsTakeOnlyWhatMachineNumbersAreMadeOf) {
  OpenWindow();
  Type("Edit1", "a1-中.#Z");
  // Edit1 keeps letters and digits only: from "a1-中.#Z" just 'a', '1' and 'Z' remain.
  EXPECT_EQ(Named<QLineEdit>("Edit1")->text(), "a1Z");
  Type("Edit1", "9876");
  // Two of "9876" fit before the five-character limit.
  EXPECT_EQ(Named<QLineEdit>("Edit1")->text(), "a1Z98") << "at most 5 characters";
  Type("Edit2", "1.2, 3;b");
  // Edit2 also keeps '.', and drops ',', ';' and the space.
  EXPECT_EQ(Named<QLineEdit>("Edit2")->text(), "1.23b");
  // Backspace still works through the filter.
  QTest::keyClick(Named<QLineEdit>("Edit2"), Qt::Key_Backspace);
  EXPECT_EQ(Named<QLineEdit>("Edit2")->text(), "1.23");
  QTest::keyClick(Named<QLineEdit>("Edit2"), Qt::Key_Return);
  EXPECT_EQ(Named<QLineEdit>("Edit2")->selectedText(), "1.23");
  EXPECT_TRUE(Announcements().empty()) << "Enter does not announce";
  // Choosing a role selects the machine for typing over.
  auto* roles = Named<QComboBox>("ComboBox1");
  // Down on the role list moves it to index 1, and the change selects Edit1's text and focuses it.
  QTest::keyClick(roles, Qt::Key_Down);
  EXPECT_EQ(roles->currentIndex(), 1);
  EXPECT_EQ(Named<QLineEdit>("Edit1")->selectedText(), "a1Z98");
  EXPECT_EQ(Window->focusWidget(), Named<QLineEdit>("Edit1"));
}

// ---- the recordings list ----

TEST_F(TRightPanelTest, AFileFromOutsideTheSoundFolderIsNotAdded) {
  // y.wav lies in the program folder itself and x.wav in 其它播音2, a folder whose name only starts
  // like the sound folder's.
  fs::create_directories(ProgramDir() / "其它播音2");
  for (const fs::path& p : {ProgramDir() / "y.wav", ProgramDir() / "其它播音2" / "x.wav"}) std::ofstream(p) << "x";
  OpenWindow();
  Answer = [](const TBox&) { return cv::IDNO; };
  Chosen = (ProgramDir() / "y.wav").string();
  QTest::mouseClick(Named<QToolButton>("SpeedButton1"), Qt::LeftButton);
  // The chooser opens in the sound folder.
  ASSERT_EQ(ChooserFolders, std::vector<std::string>{SoundDir().string()});
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "请您先将语音文件拷贝到安装目录下的文件夹【其它播音】下！，需要立即打开这个文件夹吗？");
  // MB_TOPMOST is masked off so only the remaining flags are compared.
  EXPECT_EQ(Boxes[0].Flags & ~cv::MB_TOPMOST, 36u);
  EXPECT_TRUE(OpenedFolders.empty());
  // A sibling folder whose name begins the same is outside too; Yes opens the sound folder.
  Answer = [](const TBox&) { return cv::IDYES; };
  Chosen = (ProgramDir() / "其它播音2" / "x.wav").string();
  QTest::mouseClick(Named<QToolButton>("SpeedButton1"), Qt::LeftButton);
  EXPECT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(OpenedFolders, std::vector<std::string>{SoundDir().string()});
  EXPECT_TRUE(T9().empty());
  EXPECT_TRUE(List()->IsEmptyList());
  // A cancelled chooser does nothing.
  Chosen.clear();
  QTest::mouseClick(Named<QToolButton>("SpeedButton1"), Qt::LeftButton);
  EXPECT_EQ(Boxes.size(), 2u);
}

// A recording whose name holds '\\' would be stored as another path and never play; a named pipe
// has nothing to play. Each is refused with a message saying why, without the offer to open the
// folder.
TEST_F(TRightPanelTest, ARecordingThatCouldNeverPlayIsRefusedWithItsReason) {
  // On this file system '\\' is an ordinary character of the file name.
  const fs::path backslash = SoundDir() / "AC\\DC.wav";
  std::ofstream(backslash) << "x";
  const fs::path pipe = SoundDir() / "pipe.wav";
  // mkfifo returns 0 once the named pipe exists.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  OpenWindow();
  Chosen = backslash.string();
  QTest::mouseClick(Named<QToolButton>("SpeedButton1"), Qt::LeftButton);
  Chosen = pipe.string();
  QTest::mouseClick(Named<QToolButton>("SpeedButton1"), Qt::LeftButton);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, "文件名中含有“\\”，这样的文件无法播放，请先将它改名：" + backslash.string());
  EXPECT_EQ(Boxes[1].Text, "这不是一个普通的声音文件，无法播放：" + pipe.string());
  // Only the bits under 0xF0 are compared with the icon flag.
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONINFORMATION);
  EXPECT_TRUE(OpenedFolders.empty());
  EXPECT_TRUE(T9().empty());
  EXPECT_TRUE(List()->IsEmptyList());
}

TEST_F(TRightPanelTest, AddingKeepsTheStoredFormAndRefusesASecondCopy) {
  fs::create_directories(SoundDir() / "sub");
  for (const fs::path& p : {SoundDir() / "开门.wav", SoundDir() / "sub" / "关门.wav"}) std::ofstream(p) << "x";
  OpenWindow();
  Chosen = (SoundDir() / "开门.wav").string();
  QTest::mouseClick(Named<QToolButton>("SpeedButton1"), Qt::LeftButton);
  Chosen = (SoundDir() / "sub" / "关门.wav").string();
  QTest::mouseClick(Named<QToolButton>("SpeedButton1"), Qt::LeftButton);
  EXPECT_TRUE(Boxes.empty());
  // Titles are paths relative to the sound folder without extension, joined by '\\'; stored paths
  // are "\\其它播音\\" plus that relative path.
  EXPECT_EQ(T9(), (std::vector<std::vector<std::string>>{{"开门", "\\其它播音\\开门.wav"}, {"sub\\关门", "\\其它播音\\sub\\关门.wav"}}));
  // Each list row is the play word, the title and the stored path.
  EXPECT_EQ(Values(List(), 0), (std::vector<std::string>{"点击广播", "开门", "\\其它播音\\开门.wav"}));
  EXPECT_EQ(Values(List(), 1), (std::vector<std::string>{"点击广播", "sub\\关门", "\\其它播音\\sub\\关门.wav"}));

  // Adding 开门 again shows a box, selects the row that holds it, and leaves T9 and the list at two.
  Chosen = (SoundDir() / "开门.wav").string();
  QTest::mouseClick(Named<QToolButton>("SpeedButton1"), Qt::LeftButton);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "不能添加，该广播已存在！");
  EXPECT_EQ(Boxes[0].Flags & ~cv::MB_TOPMOST, 64u);
  EXPECT_EQ(List()->Row(), 0);
  EXPECT_EQ(T9().size(), 2u);
  EXPECT_EQ(List()->DataRowCount(), 2);
}

TEST_F(TRightPanelTest, DeletingTheOnlyRecordingLeavesAnEmptyRowThatPlaysNothing) {
  Exec("INSERT INTO T9(F1, F2) VALUES('开门', '\\其它播音\\开门.wav');");
  OpenWindow();
  // No keeps the recording; only the second press, answered Yes, removes it.
  Answer = [](const TBox&) { return cv::IDNO; };
  QTest::mouseClick(Named<QToolButton>("SpeedButton2"), Qt::LeftButton);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "确实要将【开门】删除？");
  EXPECT_EQ(Boxes[0].Flags & ~cv::MB_TOPMOST, 36u);
  EXPECT_EQ(T9().size(), 1u);
  Answer = [](const TBox&) { return cv::IDYES; };
  QTest::mouseClick(Named<QToolButton>("SpeedButton2"), Qt::LeftButton);
  EXPECT_TRUE(T9().empty());
  EXPECT_TRUE(List()->IsEmptyList());
  // The emptied list still shows one row, but it holds no recording.
  EXPECT_EQ(List()->RowCount(), 1);
  // Clicking the play cell of that row plays nothing.
  Click(List(), List()->CellRect(cv::anPlay, 0).center());
  EXPECT_TRUE(Announcements().empty());
  QTest::mouseClick(Named<QToolButton>("SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(Boxes.size(), 2u) << "nothing selected: no question";
}

// Row 1 of three is deleted, so 关门 moves up into row 1 and stays selected; deleting row 1 again
// removes the last row and the selection goes to row 0.
TEST_F(TRightPanelTest, DeletingAMiddleRecordingKeepsTheSelectionOnItsRow) {
  Exec("INSERT INTO T9(F1, F2) VALUES('开门', '\\其它播音\\开门.wav'), ('禁烟', '\\其它播音\\禁烟.wav'),"
       " ('关门', '\\其它播音\\关门.wav');");
  OpenWindow();
  Answer = [](const TBox&) { return cv::IDYES; };
  List()->SetRow(1);
  QTest::mouseClick(Named<QToolButton>("SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(T9(), (std::vector<std::vector<std::string>>{{"开门", "\\其它播音\\开门.wav"}, {"关门", "\\其它播音\\关门.wav"}}));
  EXPECT_EQ(List()->Cells(cv::anTitle, 1), "关门");
  EXPECT_EQ(List()->Row(), 1);
  QTest::mouseClick(Named<QToolButton>("SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(List()->Row(), 0) << "the last row went: the selection moves up";
}

TEST_F(TRightPanelTest, ARecordingPlaysOncePerClickOrDoubleClick) {
  Exec("INSERT INTO T9(F1, F2) VALUES('开门', '\\其它播音\\开门.wav'), ('sub\\关门', '\\其它播音\\sub\\关门.wav');");
  OpenWindow();
  // Queued events run first, so the list is laid out before clicking a word in it.
  QApplication::processEvents();
  Click(List(), Word(List(), cv::anPlay, 1));
  {
    // The queue is read under its own lock; Count and Get show the title of the row clicked.
    std::lock_guard lock(*Audio->AnnounceQueue);
    ASSERT_EQ(Audio->AnnounceQueue->Count(), 1);
    EXPECT_EQ(Audio->AnnounceQueue->Get(0)->Name, "sub\\关门");
  }
  EXPECT_EQ(Announcements(), std::vector<std::vector<std::string>>{{(SoundDir() / "sub" / "关门.wav").string()}});
  DropAnnouncements();
  // The next play comes a full second later.
  Clock->Advance(1000);
  // The release and the double click of one double click play once.
  DoubleClick(List(), Word(List(), cv::anPlay, 0));
  EXPECT_EQ(Announcements(), std::vector<std::vector<std::string>>{{Sound("开门.wav")}});
  DropAnnouncements();
  Clock->Advance(1000);
  // A double click on the title plays the selected row.
  DoubleClick(List(), List()->CellRect(cv::anTitle, 1).center());
  EXPECT_EQ(Announcements(), std::vector<std::vector<std::string>>{{(SoundDir() / "sub" / "关门.wav").string()}});
}

}  // namespace
}  // namespace mwtest
