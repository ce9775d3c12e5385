// Length limits in bytes of code page 936: what counts how much, where a long paste is cut, and
// what the operator may type, paste or keep in a limited line edit and combo box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "controls/text_limit.h"
#include "tests/controls/widget_util.h"

namespace {

const QString kThumbs = QStringLiteral("\U0001F44D\U0001F3FB");  // a thumb with a skin tone: one character

TEST(TextLimit, ChineseCountsTwoAndEverythingElseOne) {
  const std::pair<QString, int> cases[] = {
      {QString(), 0},
      {QStringLiteral("Cola 1.5L"), 9},
      {QStringLiteral("最多允许25个汉字"), 16},
      {QStringLiteral("全角，标点"), 10},
      {kThumbs, 2},  // no form in the code page: a "?" for each code point
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(cv::Cp936Length(text), bytes) << text.toStdString();
}

TEST(TextLimit, CutsOnACharacterBoundary) {
  const QString e = QStringLiteral("e\u0301");  // e and its accent: one character
  const struct {
    QString Text;
    int Max;
    QString Left;
  } cases[] = {
      {QStringLiteral("汉字ab"), 4, QStringLiteral("汉字")},
      {QStringLiteral("汉字ab"), 3, QStringLiteral("汉")},  // half a Chinese character never goes in
      {QStringLiteral("ab汉"), 3, QStringLiteral("ab")},
      {QStringLiteral("ab汉"), 9, QStringLiteral("ab汉")},
      {e + QStringLiteral("x"), 1, QString()},  // the accent stays with its letter
      {e + QStringLiteral("x"), 2, e},
      {QStringLiteral("a") + kThumbs, 2, QStringLiteral("a")},
      {QStringLiteral("abc"), 0, QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(cv::Cp936Left(c.Text, c.Max), c.Left) << c.Text.toStdString() << " " << c.Max;
}

class TextLimitBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    edit = new QLineEdit(window.get());
    combo = new QComboBox(window.get());
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems({QStringLiteral("网费50元"), QStringLiteral("U盘")});
    combo->setCurrentIndex(-1);
    combo->move(0, 40);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  // A paste replaces the selection (if any) at the cursor.
  static void Paste(QLineEdit* Edit, const QString& Text) { Edit->insert(Text); }
  static void Type(QLineEdit* Edit, const QString& Text) { cvtest::TypeText(Edit, Text); }

  std::unique_ptr<QWidget> window;
  QLineEdit* edit = nullptr;
  QComboBox* combo = nullptr;
};

TEST_F(TextLimitBoxTest, TypingStopsAtTheLimitInBytes) {
  cv::SetMaxLength(edit, 5);
  edit->setFocus();
  Type(edit, QStringLiteral("汉字汉"));
  EXPECT_EQ(edit->text(), QStringLiteral("汉字")) << "the third character would take bytes 5 and 6";
  Type(edit, QStringLiteral("a"));
  EXPECT_EQ(edit->text(), QStringLiteral("汉字a"));
  Type(edit, QStringLiteral("b"));
  EXPECT_EQ(edit->text(), QStringLiteral("汉字a"));
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Backspace);
  Type(edit, QStringLiteral("xy"));
  EXPECT_EQ(edit->text(), QStringLiteral("汉xy"));
}

TEST_F(TextLimitBoxTest, ALongPasteIsCutAtTheLimitWhereverItGoes) {
  cv::SetMaxLength(edit, 6);
  Paste(edit, QStringLiteral("最多允许25个汉字"));
  EXPECT_EQ(edit->text(), QStringLiteral("最多允")) << "cut, not refused";
  EXPECT_EQ(edit->cursorPosition(), 3);

  // Into the middle: the text around the cursor stays, the paste gets the room between.
  edit->setText(QStringLiteral("ab"));
  edit->setCursorPosition(1);
  Paste(edit, QStringLiteral("汉字汉"));
  EXPECT_EQ(edit->text(), QStringLiteral("a汉字b"));
  EXPECT_EQ(edit->cursorPosition(), 3);

  // Over a selection: the selection's room is the paste's too.
  edit->setText(QStringLiteral("汉字汉"));
  edit->setSelection(2, 1);
  Paste(edit, QStringLiteral("abcdef"));
  EXPECT_EQ(edit->text(), QStringLiteral("汉字ab"));

  // A paste that repeats the text around the cursor is still cut where it was put.
  edit->setText(QStringLiteral("aa"));
  edit->setCursorPosition(1);
  Paste(edit, QStringLiteral("aaaaaa"));
  EXPECT_EQ(edit->text(), QStringLiteral("aaaaaa"));
  EXPECT_EQ(edit->cursorPosition(), 5);

  // An input method's text is cut like a paste; one that has no room goes nowhere.
  edit->setText(QStringLiteral("abc"));
  edit->setFocus();
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("网吧欢迎"));
  QApplication::sendEvent(edit, &commit);
  EXPECT_EQ(edit->text(), QStringLiteral("abc网"));
  Paste(edit, QStringLiteral("吧"));
  EXPECT_EQ(edit->text(), QStringLiteral("abc网"));
}

TEST_F(TextLimitBoxTest, TextThatTheProgramSetsStandsAndMayOnlyShrink) {
  cv::SetMaxLength(edit, 4);
  edit->setText(QStringLiteral("康师傅红烧牛肉面"));
  EXPECT_EQ(edit->text(), QStringLiteral("康师傅红烧牛肉面"));
  edit->setFocus();
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), QStringLiteral("康师傅红烧牛肉"));
  Type(edit, QStringLiteral("x"));
  EXPECT_EQ(edit->text(), QStringLiteral("康师傅红烧牛肉")) << "typing never lengthens a text past the limit";

  // An editable combo box: a list item longer than the limit may be chosen; typed text is limited.
  cv::SetMaxLength(combo, 3);
  combo->setCurrentIndex(0);
  EXPECT_EQ(combo->currentText(), QStringLiteral("网费50元"));
  combo->lineEdit()->selectAll();
  Paste(combo->lineEdit(), QStringLiteral("移动硬盘"));
  EXPECT_EQ(combo->currentText(), QStringLiteral("移"));
  combo->lineEdit()->selectAll();
  Paste(combo->lineEdit(), QStringLiteral("U盘"));
  EXPECT_EQ(combo->currentText(), QStringLiteral("U盘"));
}

}  // namespace
