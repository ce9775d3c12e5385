// The station settings window as the operator uses it: every control shows its T12 row and
// writes it back, unchanged when nothing was touched; the mapping of hours, voice options and
// limits; prompt files from "其它播音" only; the test play; one transaction; Enter in the number
// boxes; rows that are missing stay missing.
#include "tests/station/windows/settings/settings_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <fmt/format.h>

#include "controls/label_button.h"
#include "station/windows/settings/station_settings_window.h"
#include "tests/support/select_all_retype.h"

namespace settest {
namespace {

// The message box text expected after every successful save.
const char* const kNote = "设置已成功被保存，请注意：须要重启工作站才能生效！";

class StationSettingsTest : public TSettingsWindowTest {
 protected:
  std::unique_ptr<TfrmStationSet> Open() { return Show<TfrmStationSet>(); }
  // The whole table in id order, compared before and after to prove that nothing else changed.
  std::vector<std::vector<std::string>> T12() { return Rows("SELECT F0, F1, F2 FROM T12 ORDER BY F0"); }
  std::string Value(int Id) {
    const auto r = Rows(fmt::format("SELECT F2 FROM T12 WHERE F0 = {}", Id));
    // "<missing>" tells a row that is absent apart from a row whose F2 is empty.
    return r.empty() ? "<missing>" : r[0][0];
  }
  void Save(TfrmStationSet& W) { QTest::mouseClick(W.LabelButton1, Qt::LeftButton); }
  // A click on the box or the round of a check box or radio button.
  static void Tick(QAbstractButton* B) { QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(7, B->height() / 2)); }
  // The pick and test buttons are found by object name, SpeedButton followed by a number.
  QToolButton* Speed(TfrmStationSet& W, int No) { return W.findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(No)); }
  // Values nobody would pick by chance, so that each control is seen to hold its own row.
  void SeedDistinctSettings() {
    std::string sql;
    // Ids 1 to 10 are the prompt files. The C++ escapes store a single backslash before each
    // folder, as in \其它播音\提示1.wav.
    for (int id = 1; id <= 10; ++id) sql += fmt::format("UPDATE T12 SET F2 = '\\其它播音\\提示{}.wav' WHERE F0 = {};", id, id);
    // Ids 11 to 34 are the 24 hours, and only the ids divisible by 3 are ticked, e.g. 12 and 15
    // but not 11.
    for (int id = 11; id <= 34; ++id) sql += fmt::format("UPDATE T12 SET F2 = '{}' WHERE F0 = {};", (id % 3 == 0) ? 1 : 0, id);
    // Ids 35 to 41 get values that differ from the form's defaults (Edit11 2, Edit12 30,
    // RadioButton2), and id 41 is empty.
    sql += "UPDATE T12 SET F2 = '3' WHERE F0 = 35; UPDATE T12 SET F2 = '1' WHERE F0 = 36;"
           "UPDATE T12 SET F2 = '0' WHERE F0 = 37; UPDATE T12 SET F2 = '1' WHERE F0 = 38;"
           "UPDATE T12 SET F2 = '120' WHERE F0 = 39; UPDATE T12 SET F2 = '1' WHERE F0 = 40;"
           "UPDATE T12 SET F2 = '' WHERE F0 = 41;";
    Exec(sql);
  }
};

TEST_F(StationSettingsTest, EveryControlShowsItsRowAndSavingUnchangedRewritesTheSameValues) {
  SeedDistinctSettings();
  const auto before = T12();
  auto w = Open();
  EXPECT_EQ(w->windowTitle(), "工作站设置");
  for (int id = 1; id <= 10; ++id) {
    ASSERT_NE(w->PromptEdit(id), nullptr) << id;
    EXPECT_EQ(w->PromptEdit(id)->objectName(), QStringLiteral("Edit%1").arg(id));
    // The prompt edits are read-only: they change only through the pick button.
    EXPECT_EQ(w->PromptEdit(id)->text().toStdString(), fmt::format("\\其它播音\\提示{}.wav", id));
    EXPECT_TRUE(w->PromptEdit(id)->isReadOnly());
  }
  for (int id = 11; id <= 34; ++id) {
    QCheckBox* box = w->HourBox(id);
    ASSERT_NE(box, nullptr) << id;
    // Hour ids map to boxes eight numbers lower: id 11 is CheckBox3, labelled "0", and id 34 is
    // CheckBox26, labelled "23".
    EXPECT_EQ(box->objectName(), QStringLiteral("CheckBox%1").arg(id - 8));
    EXPECT_EQ(box->text(), QString::number(id - 11)) << "the box of hour id - 11";
    EXPECT_EQ(box->isChecked(), id % 3 == 0) << id;
  }
  // The seeded values mapped to controls: 35 is Edit11, 36 is CheckBox1, 37 is CheckBox2, and 38
  // is the radio pair, where '1' selects RadioButton1. 39 is Edit12, 40 is CheckBox27 and 41 is
  // Edit13.
  EXPECT_EQ(w->Edit11->text(), "3");
  EXPECT_TRUE(w->CheckBox1->isChecked());
  EXPECT_FALSE(w->CheckBox2->isChecked());
  EXPECT_TRUE(w->RadioButton1->isChecked());
  EXPECT_FALSE(w->RadioButton2->isChecked());
  EXPECT_EQ(w->Edit12->text(), "120") << "a stored value longer than the box takes is shown whole";
  EXPECT_TRUE(w->CheckBox27->isChecked());
  EXPECT_EQ(w->Edit13->text(), "") << "an empty value is shown empty";

  Save(*w);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>({kNote}));
  // Masking with 0xF0 keeps only the icon bits of the box's flags.
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONINFORMATION);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->result(), QDialog::Accepted);
  // An untouched save writes back every value exactly as it was read.
  EXPECT_EQ(T12(), before);
}

TEST_F(StationSettingsTest, EachControlWritesItsOwnSetting) {
  // All hours start closed, so a tick on an hour box must be what writes '1'.
  Exec("UPDATE T12 SET F2 = '0' WHERE F0 BETWEEN 11 AND 34");
  auto w = Open();
  struct TCase {
    std::function<void()> Act;
    int Id;
    const char* Value;
  };
  const std::vector<TCase> cases = {
      {[&] { Tick(w->HourBox(11)); }, 11, "1"},  // the box "0"
      {[&] { Tick(w->HourBox(20)); }, 20, "1"},  // the box "9"
      {[&] { Tick(w->CheckBox1); }, 36, "1"},
      {[&] { Tick(w->CheckBox2); }, 37, "1"},
      {[&] { Tick(w->RadioButton1); }, 38, "1"},
      {[&] { Tick(w->CheckBox27); }, 40, "1"},
      {[&] { w->Edit11->clear(); QTest::keyClicks(w->Edit11, "5"); }, 35, "5"},
      {[&] { w->Edit12->clear(); QTest::keyClicks(w->Edit12, "60"); }, 39, "60"},
      {[&] { w->Edit13->clear(); }, 41, ""},
  };
  // Every action runs before a single save, so each case also shows that no two controls write the
  // same row.
  for (const TCase& c : cases) c.Act();
  EXPECT_EQ(w->HourBox(11)->text(), "0");
  Save(*w);
  for (const TCase& c : cases) EXPECT_EQ(Value(c.Id), c.Value) << c.Id;
  EXPECT_EQ(Value(12), "0") << "untouched hours stay closed";
  EXPECT_EQ(Value(34), "0");

  // And back: the last hour unchecked, "数值播放" chosen.
  Exec("UPDATE T12 SET F2 = '1' WHERE F0 = 34");
  auto again = Open();
  ASSERT_TRUE(again->HourBox(34)->isChecked());
  EXPECT_EQ(again->HourBox(34)->text(), "23");
  // Unticking hour 23 and choosing RadioButton2 turn rows 34 and 38 back to '0'.
  Tick(again->HourBox(34));
  Tick(again->RadioButton2);
  Save(*again);
  EXPECT_EQ(Value(34), "0");
  EXPECT_EQ(Value(38), "0");
}

TEST_F(StationSettingsTest, MissingRowsKeepTheFormsDefaultsAndAreNotCreated) {
  // Removes prompt 5, hour 20 (the box "9"), and rows 35, 38 and 39.
  Exec("DELETE FROM T12 WHERE F0 IN (5, 20, 35, 38, 39)");
  Exec("UPDATE T12 SET F2 = '7' WHERE F0 = 41");
  auto w = Open();
  // With their rows gone, these controls keep the form's defaults: an empty prompt, an unticked
  // hour, 2, RadioButton2 and 30.
  EXPECT_EQ(w->PromptEdit(5)->text(), "");
  EXPECT_FALSE(w->HourBox(20)->isChecked());
  EXPECT_EQ(w->Edit11->text(), "2");
  EXPECT_TRUE(w->RadioButton2->isChecked());
  EXPECT_EQ(w->Edit12->text(), "30");
  Tick(w->HourBox(20));
  w->Edit13->clear();
  QTest::keyClicks(w->Edit13, "9");
  Save(*w);
  // 41 rows less the 5 deleted leave 36. The save only updates existing rows, so hour 20 is not
  // created even though it was ticked.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM T12"), (std::vector<std::vector<std::string>>{{"36"}}));
  for (int id : {5, 20, 35, 38, 39}) EXPECT_EQ(Value(id), "<missing>") << id;
  // Row 41 still exists, so it is written: it changes from 7 to 9.
  EXPECT_EQ(Value(41), "9");
}

TEST_F(StationSettingsTest, EnterInANumberBoxSelectsItsTextAndNeverSaves) {
  const auto before = T12();
  auto w = Open();
  for (QLineEdit* box : {w->Edit11, w->Edit12, w->Edit13}) {
    box->setFocus();
    box->setCursorPosition(0);
    // Return selects the whole text. The Enter key that follows neither saves nor closes the
    // window.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->selectedText(), box->text()) << box->objectName().toStdString();
    QTest::keyClick(box, Qt::Key_Enter);
  }
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(T12(), before);
  // Digits only, two at most; Backspace works.
  w->Edit13->clear();
  // The letter, the minus sign and the space are dropped, leaving "12", two digits at most.
  QTest::keyClicks(w->Edit13, "1a-2 3");
  EXPECT_EQ(w->Edit13->text(), "12");
  QTest::keyClick(w->Edit13, Qt::Key_Backspace);
  EXPECT_EQ(w->Edit13->text(), "1");
}

TEST_F(StationSettingsTest, CtrlAInANumberBoxSelectsAllSoTheNextDigitReplacesIt) {
  auto w = Open();
  for (QLineEdit* box : {w->Edit11, w->Edit12, w->Edit13})
    EXPECT_EQ(cvtest::SelectAllAndRetype(*box, "2", "3"), "3") << box->objectName().toStdString();
}

TEST_F(StationSettingsTest, GivingUpLeavesTheSettingsAsTheyWere) {
  const auto before = T12();
  {
    auto w = Open();
    Tick(w->CheckBox1);
    // LabelButton2 closes the window as rejected, which writes nothing.
    QTest::mouseClick(w->LabelButton2, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
  }
  {
    auto w = Open();
    Tick(w->HourBox(15));
    // Escape also closes without saving, even after an hour was ticked.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
  }
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(T12(), before);
}

TEST_F(StationSettingsTest, PromptFilesComeFromTheirFolderOnly) {
  const std::string inside = MakeFile("其它播音/男声/请网管到.wav");
  // A sibling folder whose name begins with 其它播音 must be refused like any other folder outside it.
  const std::string sibling = MakeFile("其它播音2/请网管到.wav");
  const std::string elsewhere = MakeFile("下载/请网管到.wav");
  auto w = Open();
  // Id 3: pick button SpeedButton5, test button SpeedButton6; id 1: SpeedButton2 and 1.
  ASSERT_NE(Speed(*w, 5), nullptr);
  // The Tag gives the prompt id. For id n the pick button is 2n−1 and the test button is 2n, e.g.
  // 5 and 6 for id 3, or 19 and 20 for id 10. Id 1 is the exception: its pick button is 2 and its
  // test button is 1.
  EXPECT_EQ(Speed(*w, 5)->property("Tag").toInt(), 3);
  EXPECT_EQ(Speed(*w, 5)->toolTip(), "选择语音文件");
  EXPECT_EQ(Speed(*w, 6)->toolTip(), "播放测试");
  EXPECT_EQ(Speed(*w, 2)->property("Tag").toInt(), 1);
  EXPECT_EQ(Speed(*w, 1)->property("Tag").toInt(), 1);
  EXPECT_EQ(Speed(*w, 19)->property("Tag").toInt(), 10);
  EXPECT_EQ(Speed(*w, 20)->property("Tag").toInt(), 10);

  const std::string before = Value(3);
  // The chooser stub returns the queued file on the next click of a pick button.
  Dialogs->Files.push_back({QString::fromStdString(inside)});
  QTest::mouseClick(Speed(*w, 5), Qt::LeftButton);
  // The file is stored relative to the program folder with backslashes, and its subfolder 男声 is
  // kept.
  EXPECT_EQ(w->PromptEdit(3)->text(), "\\其它播音\\男声\\请网管到.wav");
  EXPECT_EQ(Dialogs->StartFolders.back().toStdString(), (ProgramDir() / "其它播音").string());
  EXPECT_EQ(Value(3), before) << "nothing is written before 保存";

  // With No as the answer, the refusal offers to open the folder but nothing is opened.
  Answer = [](const TBox&) { return cv::IDNO; };
  Dialogs->Files.push_back({QString::fromStdString(sibling)});
  QTest::mouseClick(Speed(*w, 19), Qt::LeftButton);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "请您先将语音文件拷贝到安装目录下的文件夹【其它播音】下！，需要立即打开这个文件夹吗？");
  EXPECT_EQ(Boxes[0].Flags & ~cv::MB_TOPMOST, 36u);
  EXPECT_TRUE(Dialogs->Opened.empty());
  Answer = [](const TBox&) { return cv::IDYES; };
  Dialogs->Files.push_back({QString::fromStdString(elsewhere)});
  QTest::mouseClick(Speed(*w, 19), Qt::LeftButton);
  // With Yes, the 其它播音 folder under the program folder is opened, once.
  EXPECT_EQ(Dialogs->Opened, std::vector<QString>({QString::fromStdString((ProgramDir() / "其它播音").string())}));
  // Prompt 10 keeps the value it had in the table before the test.
  EXPECT_EQ(w->PromptEdit(10)->text(), "\\其它播音\\号机.wav") << "a refused file changes nothing";

  // The refusal messages are cleared, so the only box left to expect is the save note.
  Boxes.clear();
  Save(*w);
  EXPECT_EQ(Value(3), "\\其它播音\\男声\\请网管到.wav");
}

// A prompt file whose name holds '\\' is refused with a message saying so; the edit keeps its
// file.
TEST_F(StationSettingsTest, APromptFileWhoseNameHoldsABackslashIsRefused) {
  // The backslash is part of the file's name on disk, inside the allowed folder.
  const std::string file = MakeFile("其它播音/男声\\女声.wav");
  auto w = Open();
  const QString before = w->PromptEdit(3)->text();
  Dialogs->Files.push_back({QString::fromStdString(file)});
  QTest::mouseClick(Speed(*w, 5), Qt::LeftButton);
  // The message ends with the full path of the refused file.
  ASSERT_EQ(BoxTexts(), std::vector<std::string>({"文件名中含有“\\”，这样的文件无法播放，请先将它改名：" + file}));
  EXPECT_TRUE(Dialogs->Opened.empty());
  EXPECT_EQ(w->PromptEdit(3)->text(), before);
}

TEST_F(StationSettingsTest, TheTestButtonPlaysAnExistingPromptOnTheAnnouncementPlayer) {
  const std::string bell = MakeFile("其它播音/门铃.wav");
  // Prompt 7 points to a file that exists, prompt 8 to a file that does not exist, and prompt 9 is
  // empty.
  Exec("UPDATE T12 SET F2 = '\\其它播音\\门铃.wav' WHERE F0 = 7; UPDATE T12 SET F2 = '\\其它播音\\没有.wav' WHERE F0 = 8;"
       "UPDATE T12 SET F2 = '' WHERE F0 = 9");
  auto w = Open();
  // Test buttons are 2n, so 14 plays prompt 7.
  QTest::mouseClick(Speed(*w, 14), Qt::LeftButton);  // id 7
  EXPECT_EQ(Announced, std::vector<std::vector<std::string>>({{bell}}));
  QTest::mouseClick(Speed(*w, 16), Qt::LeftButton);  // id 8: no such file
  QTest::mouseClick(Speed(*w, 18), Qt::LeftButton);  // id 9: empty
  // Only the existing file reached the announcement player. The missing file and the empty value
  // are skipped without a message.
  EXPECT_EQ(Announced.size(), 1u);
  EXPECT_TRUE(Boxes.empty());
}

// A handler that fails between making a chain and queuing it (here the sound output refuses the
// chain it is handed) shows why, and leaves nothing of the chain behind.
TEST_F(StationSettingsTest, AChainThatCannotBeQueuedGoesWithTheFailure) {
  MakeFile("其它播音/门铃.wav");
  Exec("UPDATE T12 SET F2 = '\\其它播音\\门铃.wav' WHERE F0 = 7");
  auto w = Open();
  // The fixture's sound output refuses the next chain with this text.
  AnnounceRefusal = "声音输出忙";
  // The live count of player objects is taken before the click. If the count is the same after it,
  // the chain was destroyed on failure.
  const long live = TBasePlayAudio::LiveCount();
  QTest::mouseClick(Speed(*w, 14), Qt::LeftButton);  // id 7
  EXPECT_EQ(BoxTexts(), std::vector<std::string>({"声音输出忙"}));
  EXPECT_TRUE(Announced.empty());
  EXPECT_EQ(TBasePlayAudio::LiveCount(), live) << "the chain was left behind";
}

TEST_F(StationSettingsTest, TheSettingsAreSavedInOneTransaction) {
  // The trigger refuses the update of row 41, the last one written. The database's own text is
  // then shown to the operator.
  Exec("CREATE TRIGGER keep BEFORE UPDATE ON T12 WHEN OLD.F0 = 41 BEGIN SELECT RAISE(ABORT, 'database is locked'); END");
  const auto before = T12();
  auto w = Open();
  Tick(w->CheckBox1);
  Tick(w->HourBox(11));
  Save(*w);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>({"database is locked"}));
  EXPECT_EQ(T12(), before) << "the forty rows before the refused one are not kept either";
  EXPECT_TRUE(w->isVisible()) << "the window stays open";
}

}  // namespace
}  // namespace settest
