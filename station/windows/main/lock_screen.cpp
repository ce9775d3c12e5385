/*
 * Runs the lock dialog as two states held in FTag: 0 while the operator sets a password, 1 while
 * locked. The first button goes to Lock, which checks that both boxes hold the same non-empty
 * text, keeps it in LockPassword and rearranges the window for unlocking, or to Unlock, which
 * compares one box with that password and accepts the dialog. While FTag is 1, reject and
 * closeEvent refuse to close, and the second button can only end the whole program after a Yes.
 * The controls sit at fixed pixel positions in a fixed-size window.
 */
#include "station/windows/main/lock_screen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include "base/message_box.h"
#include "controls/dialog_frame.h"
#include "controls/label_button.h"
#include "desktop/error_boundary.h"
#include "station/windows/common/station_font.h"
#include "station/windows/common/station_pictures.h"

namespace {

constexpr int kFormWidth = 380;
constexpr int kFormHeight = 196;

// The label is sized to its text before it is moved, so X and Y are its top-left corner; plain
// text keeps any markup-like characters literal.
QLabel* MakeLabel(QWidget* Parent, const char* Name, const char* Text, int X, int Y) {
  auto* l = new QLabel(QString::fromUtf8(Text), Parent);
  l->setObjectName(QString::fromLatin1(Name));
  l->setTextFormat(Qt::PlainText);
  l->adjustSize();
  l->move(X, Y);
  return l;
}

// Both pictures are put at the same point, so they overlay each other; only one is shown at a time
// (Image2 hidden here, swapped in Lock).
QLabel* MakeImage(QWidget* Parent, const char* Name, const char* Picture) {
  auto* l = new QLabel(Parent);
  l->setObjectName(QString::fromLatin1(Name));
  l->setPixmap(QPixmap::fromImage(cv::LoadStationPicture(QString::fromLatin1(Picture))));
  l->adjustSize();
  l->move(22, 52);
  return l;
}

// Each box spans x 172 to 358, which is also the right end of the 2-pixel bar (104 + 254) and of
// the second button (270 + 88).
QLineEdit* MakeEdit(QWidget* Parent, const char* Name, int Y) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(QString::fromLatin1(Name));
  e->setEchoMode(QLineEdit::Password);
  // The mask is the star the operator knows from the old boxes, not the style's dot.
  e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  e->setGeometry(172, Y, 186, 22);
  return e;
}

TLabelButton* MakeButton(QWidget* Parent, const char* Name, const char* Caption, int X) {
  auto* b = new TLabelButton(Parent);
  b->setObjectName(QString::fromLatin1(Name));
  b->SetCaption(QString::fromUtf8(Caption));
  b->setGeometry(X, 150, 88, 26);
  return b;
}

}  // namespace

TfrmLock::TfrmLock(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("frmLock"));
  setWindowTitle(QStringLiteral("锁定工作站"));
  setFont(cv::StationFont(9));
  setFixedSize(kFormWidth, kFormHeight);

  Image1 = MakeImage(this, "Image1", "lockopen");
  Image2 = MakeImage(this, "Image2", "lockclosed");
  Image2->setVisible(false);
  Label1 = MakeLabel(this, "Label1", "输入密码，锁定工作站：", 104, 40);
  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  // A 2-pixel-high bar under Label1; its colour shows only because the background is auto-filled
  // from the Window role set below.
  Label2->setGeometry(104, 62, 254, 2);
  Label2->setAutoFillBackground(true);
  QPalette bar = Label2->palette();
  bar.setColor(QPalette::Window, QColor(0x9D, 0x9D, 0x9D));
  Label2->setPalette(bar);
  Label3 = MakeLabel(this, "Label3", "输入密码：", 104, 78);
  Edit1 = MakeEdit(this, "Edit1", 74);
  Edit2 = MakeEdit(this, "Edit2", 108);
  Label4 = MakeLabel(this, "Label4", "确认密码：", 104, 112);
  XWSkinForm1 = new TXWSkinForm(this);
  XWSkinForm1->setObjectName(QStringLiteral("XWSkinForm1"));
  XWSkinForm1->SetFormMode(fmTool);
  LabelButton1 = MakeButton(this, "LabelButton1", "锁定", 172);
  LabelButton2 = MakeButton(this, "LabelButton2", "取消", 270);
  cv::GuardedConnect(LabelButton1, &TLabelButton::OnClick, this, &TfrmLock::LabelButton1Click);
  cv::GuardedConnect(LabelButton2, &TLabelButton::OnClick, this, &TfrmLock::LabelButton2Click);
  Edit1->setFocus();
}

// The same button locks or unlocks, chosen by FTag.
void TfrmLock::LabelButton1Click() {
  if (FTag == 0)
    Lock();
  else
    Unlock();
}

void TfrmLock::Lock() {
  // An empty password is refused: otherwise Unlock would accept an empty box, since it only
  // compares Edit1 with the stored text.
  if (Edit1->text().isEmpty()) {
    ShowMessageBox("请先输入密码！", cv::MB_ICONINFORMATION);
    Edit1->setFocus();
    return;
  }
  // Both boxes are cleared on a mismatch so the operator types the password twice again.
  if (Edit1->text() != Edit2->text()) {
    ShowMessageBox("两次输入的密码不同，请重新输入密码！", cv::MB_ICONINFORMATION);
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
    return;
  }
  LockPassword = Edit1->text();
  Edit1->clear();
  Edit2->clear();
  Label1->setText(QStringLiteral("输入密码，解除锁定："));
  Label1->adjustSize();
  Image1->setVisible(false);
  Image2->setVisible(true);
  Label4->setVisible(false);
  Edit2->setVisible(false);
  setWindowTitle(QStringLiteral("解除锁定"));
  LabelButton1->SetCaption(QStringLiteral("解除锁定"));
  LabelButton2->SetCaption(QStringLiteral("重启工作站"));
  // Label3 and Edit1 are centred on the picture's height: with a 22-pixel box, Edit1's top becomes
  // 52 + (picture height − 22) / 2. Image1 is measured although hidden, as it sits where Image2
  // does.
  Label3->move(Label3->x(), Image1->y() + (Image1->height() - Label3->height()) / 2);
  Edit1->move(Edit1->x(), Image1->y() + (Image1->height() - Edit1->height()) / 2);
  update();
  // FTag changes only after the window is rearranged; from here reject and closeEvent refuse to
  // close.
  FTag = 1;
  Edit1->setFocus();
}

void TfrmLock::Unlock() {
  // Only Edit1 is cleared on a wrong password, since Edit2 is hidden while locked.
  if (Edit1->text() != LockPassword) {
    ShowMessageBox("解锁密码不正确，请重新输入密码！", cv::MB_ICONINFORMATION);
    Edit1->clear();
    Edit1->setFocus();
    return;
  }
  // The password is dropped before the dialog returns Accepted to its modal caller.
  FTag = 0;
  LockPassword.clear();
  Edit1->clear();
  accept();
}

// While the password is being set, this button only cancels.
void TfrmLock::LabelButton2Click() {
  if (FTag == 0) {
    reject();
    return;
  }
  if (ShowMessageBox("重启工作站可能导致客户点播歌曲丢失，请确认是否继续重启工作站？",
                     cv::MB_YESNO | cv::MB_ICONQUESTION) == cv::IDYES)
    // Ends every event loop, this window's too; the program then stops its service as at any
    // other end. A close request would be refused by the lock itself.
    QCoreApplication::exit(0);
}

// Esc ends here; while locked it does nothing, so the dialog stays open.
void TfrmLock::reject() {
  if (FTag != 0) return;
  QDialog::reject();
}

// The close box and desktop close requests are ignored while locked.
void TfrmLock::closeEvent(QCloseEvent* Event) {
  if (FTag != 0) {
    Event->ignore();
    return;
  }
  QDialog::closeEvent(Event);
}
