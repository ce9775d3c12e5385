// The lock screen: setting the password, locking, unlocking, the ways out that are refused while
// locked, the restart question, and the end of the session while locked. Also
// build/screens/lock.png (setting the password) and lock_locked.png.
#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "controls/dialog_frame.h"
#include "controls/label_button.h"
#include "desktop/session_end.h"
#include "station/windows/common/modal_window.h"
#include "station/windows/main/lock_screen.h"
#include "tests/station/windows/common/screen_shots.h"

namespace {

struct TBox {
  std::string Text;
  uint32_t Flags = 0;
};

// Fixture for a lone TfrmLock with no owner. Message boxes go to a back end that records them and
// answers with Answer, or with the box's default button when Answer is 0.
class TLockScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cv::SetMessageBoxBackEnd([this](const std::string& Text, const std::string&, uint32_t Flags) {
      Boxes.push_back({Text, Flags & ~cv::MB_TOPMOST});
      // Answer holds the return value chosen by a test, for example cv::IDNO for the restart
      // question.
      return Answer ? Answer : cv::DefaultButtonOf(Flags);
    });
  }
  // The window is destroyed before the back end is cleared, so a box raised while it closes is
  // still recorded and never shown.
  void TearDown() override {
    Window.reset();
    cv::SetMessageBoxBackEnd({});
  }

  // Shown non-modally. The wait for exposure lets clicks and key presses reach it.
  void Open() {
    Window = std::make_unique<TfrmLock>(nullptr);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }
  // Focuses the box first, then types the text one key at a time, as the operator would.
  static void Type(QLineEdit* Edit, const char* Text) {
    Edit->setFocus();
    QTest::keyClicks(Edit, QString::fromUtf8(Text));
  }
  // LabelButton1 locks while the password is being set and unlocks while locked. LabelButton2
  // cancels in the first state and offers the restart while locked.
  void PressLock() { QTest::mouseClick(Window->LabelButton1, Qt::LeftButton); }
  void PressRestart() { QTest::mouseClick(Window->LabelButton2, Qt::LeftButton); }
  // Both boxes get the same password before the press. The tests then expect Tag 1, the locked
  // state.
  void Lock(const char* Password) {
    Type(Window->Edit1, Password);
    Type(Window->Edit2, Password);
    PressLock();
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> v;
    for (const TBox& b : Boxes) v.push_back(b.Text);
    return v;
  }

  std::vector<TBox> Boxes;
  int Answer = 0;  // 0: the box's default button
  std::unique_ptr<TfrmLock> Window;
};

// Both password boxes mask what is typed with "*", before and after locking.
TEST_F(TLockScreenTest, PasswordsShowAsStars) {
  // Typing after the lock checks that the single box left in the unlock face also masks its text.
  Open();
  Type(Window->Edit1, "Ab1");
  Type(Window->Edit2, "Ab1");
  EXPECT_EQ(Window->Edit1->displayText(), "***");
  EXPECT_EQ(Window->Edit2->displayText(), "***");
  PressLock();
  Type(Window->Edit1, "xy");
  EXPECT_EQ(Window->Edit1->displayText(), "**") << "locked";
}

// The first press has both boxes empty. The second has only the confirmation filled. Each press
// gives the same refusal, and the window stays in the setting state: Tag 0 with Edit2 still shown.
TEST_F(TLockScreenTest, AnEmptyPasswordIsRefusedEvenWithAnEmptyConfirmation) {
  Open();
  EXPECT_EQ(Window->windowTitle(), "锁定工作站");
  PressLock();
  Type(Window->Edit2, "x");
  PressLock();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>(2, "请先输入密码！"));
  EXPECT_EQ(Boxes[0].Flags, cv::MB_ICONINFORMATION);
  EXPECT_EQ(Window->Tag(), 0);
  EXPECT_TRUE(Window->Edit2->isVisible());
}

// After a mismatch, both boxes are emptied and focus returns to the first one, so the operator
// starts over.
TEST_F(TLockScreenTest, TwoDifferentPasswordsAreRefusedAndBothCleared) {
  Open();
  Type(Window->Edit1, "abc");
  Type(Window->Edit2, "abd");
  PressLock();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>({"两次输入的密码不同，请重新输入密码！"}));
  EXPECT_EQ(Window->Tag(), 0);
  EXPECT_TRUE(Window->Edit1->text().isEmpty());
  EXPECT_TRUE(Window->Edit2->text().isEmpty());
  EXPECT_TRUE(Window->Edit1->hasFocus());
}

TEST_F(TLockScreenTest, LockingTurnsTheWindowIntoTheUnlockScreen) {
  Open();
  EXPECT_EQ(Window->Edit1->echoMode(), QLineEdit::Password);
  Lock("Mima2026");
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Window->Tag(), 1);
  EXPECT_EQ(Window->windowTitle(), "解除锁定");
  EXPECT_EQ(Window->Label1->text(), "输入密码，解除锁定：");
  EXPECT_EQ(Window->LabelButton1->Caption(), "解除锁定");
  EXPECT_EQ(Window->LabelButton2->Caption(), "重启工作站");
  EXPECT_FALSE(Window->Image1->isVisible());
  EXPECT_TRUE(Window->Image2->isVisible());
  EXPECT_FALSE(Window->Edit2->isVisible());
  EXPECT_FALSE(Window->Label4->isVisible());
  EXPECT_TRUE(Window->Edit1->text().isEmpty()) << "the password does not stay in the box";
  // band is the vertical centre of Image1. For example, y 40 and height 64 give 72. The password
  // box and its label must be centred on it within one pixel.
  const int band = Window->Image1->y() + Window->Image1->height() / 2;
  EXPECT_LE(std::abs(Window->Edit1->geometry().center().y() - band), 1);
  EXPECT_LE(std::abs(Window->Label3->geometry().center().y() - band), 1);
}

TEST_F(TLockScreenTest, UnlockingMatchesThePasswordExactlyWithItsCase) {
  Open();
  Lock("Mima2026");
  // Each wrong try differs only in case, in a trailing space, or by being empty. Each gets a
  // refusal box, keeps Tag 1 and empties the box.
  for (const char* wrong : {"mima2026", "MIMA2026", "Mima2026 ", ""}) {
    Type(Window->Edit1, wrong);
    PressLock();
    EXPECT_EQ(Window->Tag(), 1) << wrong;
    EXPECT_TRUE(Window->Edit1->text().isEmpty());
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>(4, "解锁密码不正确，请重新输入密码！"));
  // The exact password unlocks: Tag returns to 0 and the dialog closes as Accepted. The count of 4
  // confirms this press raised no box.
  Type(Window->Edit1, "Mima2026");
  PressLock();
  EXPECT_EQ(Window->Tag(), 0);
  EXPECT_FALSE(Window->isVisible());
  EXPECT_EQ(Window->result(), QDialog::Accepted);
  EXPECT_EQ(Boxes.size(), 4u);
}

// While the password is being set, Esc rejects the dialog even with text typed.
TEST_F(TLockScreenTest, EscClosesWhileSettingThePassword) {
  Open();
  Type(Window->Edit1, "abc");
  QTest::keyClick(Window->Edit1, Qt::Key_Escape);
  EXPECT_FALSE(Window->isVisible());
  EXPECT_EQ(Window->result(), QDialog::Rejected);
}

// In the setting state LabelButton2 is the cancel button. It closes the window without asking
// anything.
TEST_F(TLockScreenTest, CancelClosesWhileSettingThePassword) {
  Open();
  PressRestart();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_TRUE(Boxes.empty());
}

// Once locked, Esc, a programmatic close() and a click on the caption's close box all leave the
// window shown and locked.
TEST_F(TLockScreenTest, NothingClosesTheWindowWhileLocked) {
  Open();
  Lock("abc");
  QTest::keyClick(Window->Edit1, Qt::Key_Escape);
  EXPECT_TRUE(Window->isVisible()) << "Esc";
  EXPECT_FALSE(Window->close()) << "the desktop's close (Alt+F4)";
  const QPoint closeBox(Window->width() - 13, 12);
  QTest::mousePress(Window->XWSkinForm1, Qt::LeftButton, {}, closeBox);
  QTest::mouseRelease(Window->XWSkinForm1, Qt::LeftButton, {}, closeBox);
  EXPECT_TRUE(Window->isVisible()) << "the caption's close box";
  EXPECT_EQ(Window->Tag(), 1);
}

// Answering No keeps the window open and locked. The box's text and flags are checked exactly.
TEST_F(TLockScreenTest, NoToTheRestartQuestionKeepsTheStationLocked) {
  Open();
  Lock("abc");
  Answer = cv::IDNO;
  PressRestart();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "重启工作站可能导致客户点播歌曲丢失，请确认是否继续重启工作站？");
  EXPECT_EQ(Boxes[0].Flags, 36u);
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(Window->Tag(), 1);
}

// Runs Body inside the program's event loop with the lock screen open modally; returns exec()'s
// status (99 when nothing ended the loop within 20 s).
int RunLocked(const std::function<void(TfrmLock&)>& Body, bool& ModalEnded) {
  // A shown owner gives the modal lock screen a parent window.
  QWidget owner;
  owner.show();
  // The outer callback runs once the program's loop starts. It queues the inner callback, then
  // blocks in ShowModal. The inner one therefore runs inside the modal loop, where the active
  // modal widget is the lock screen. If none is active, the loop exits with 98.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      auto* lock = qobject_cast<TfrmLock*>(QApplication::activeModalWidget());
      if (lock == nullptr) return QCoreApplication::exit(98);
      Body(*lock);
    });
    cv::ShowModal<TfrmLock>(&owner);
    // Set only after ShowModal returns, so it shows that the modal loop itself ended.
    ModalEnded = true;
  });
  // A 20-second one-shot guard exits the loop with 99, so a hang fails the test instead of
  // blocking it.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(20000);
  return QCoreApplication::exec();
}

// Yes ends the program's event loop (the modal one with it); the lock does not refuse it, and
// the main window's closing question is never asked.
TEST_F(TLockScreenTest, YesToTheRestartQuestionEndsTheProgram) {
  // Locks with "abc", then answers Yes to the restart question. The loop must end with status 0,
  // the modal call must return, and the restart question must be the only box.
  bool modalEnded = false;
  const int rc = RunLocked(
      [&](TfrmLock& Lock) {
        Type(Lock.Edit1, "abc");
        Type(Lock.Edit2, "abc");
        QTest::mouseClick(Lock.LabelButton1, Qt::LeftButton);
        Answer = cv::IDYES;
        QTest::mouseClick(Lock.LabelButton2, Qt::LeftButton);
      },
      modalEnded);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(modalEnded);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>({"重启工作站可能导致客户点播歌曲丢失，请确认是否继续重启工作站？"}));
}

// The session-end handler is installed before SIGTERM is raised inside the modal loop while
// locked. The program must end with status 0, mark the session as ending, and show no box.
TEST_F(TLockScreenTest, SigtermWhileLockedEndsTheProgramCleanly) {
  cv::InstallSessionEndHandler();
  bool modalEnded = false;
  const int rc = RunLocked(
      [&](TfrmLock& Lock) {
        Type(Lock.Edit1, "abc");
        Type(Lock.Edit2, "abc");
        QTest::mouseClick(Lock.LabelButton1, Qt::LeftButton);
        ASSERT_EQ(Lock.Tag(), 1);
        ::raise(SIGTERM);
      },
      modalEnded);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(modalEnded);
  EXPECT_TRUE(cv::SessionEnding());
  EXPECT_TRUE(Boxes.empty());
}

// The two faces of the window as the operator sees them (build/screens/lock.png and
// lock_locked.png): what each says, every caption whole, the password never readable.
TEST_F(TLockScreenTest, ScreenshotsWhileSettingThePasswordAndWhileLocked) {
  // Collects the window's title, its prompt and both button captions, which together make up each
  // face's wording.
  const auto face = [this] {
    return std::vector<std::string>{Window->windowTitle().toStdString(), Window->Label1->text().toStdString(),
                                    Window->LabelButton1->Caption().toStdString(),
                                    Window->LabelButton2->Caption().toStdString()};
  };
  // Marks as many as the characters typed, none of them what was typed.
  const auto masked = [this](const char* Typed) {
    const QString shown = Window->Edit1->displayText();
    // One mark per typed character, for example three for "abc". None of the marks may be a typed
    // character.
    EXPECT_EQ(shown.size(), qsizetype(std::strlen(Typed)));
    for (const char* c = Typed; *c != '\0'; ++c) EXPECT_FALSE(shown.contains(QLatin1Char(*c))) << shown.toStdString();
  };
  Open();
  Type(Window->Edit1, "abc");
  // Saves the picture and checks that every listed caption appears in it. The check runs while
  // "abc" sits masked in the first box.
  cvtest::SaveScreen(*Window, QStringLiteral("lock"),
                     cvtest::StationCheck({"锁定工作站", "输入密码，锁定工作站：", "输入密码：", "确认密码：", "锁定", "取消"}));
  EXPECT_EQ(face(), (std::vector<std::string>{"锁定工作站", "输入密码，锁定工作站：", "锁定", "取消"}));
  EXPECT_EQ(Window->Label3->text(), "输入密码：");
  EXPECT_EQ(Window->Label4->text(), "确认密码：");
  masked("abc");

  Type(Window->Edit2, "abc");
  PressLock();
  ASSERT_EQ(Window->Tag(), 1);
  // Types two characters into the unlock box, so the second picture shows two marks.
  Type(Window->Edit1, "ab");
  // "解除锁定" as the title and as the button.
  cvtest::SaveScreen(*Window, QStringLiteral("lock_locked"),
                     cvtest::StationCheck({"解除锁定", "输入密码，解除锁定：", "输入密码：", "解除锁定", "重启工作站"}));
  EXPECT_EQ(face(), (std::vector<std::string>{"解除锁定", "输入密码，解除锁定：", "解除锁定", "重启工作站"}));
  EXPECT_FALSE(Window->Edit2->isVisible());
  masked("ab");
}

}  // namespace
