#include "seat/windows/address_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "base/message_box.h"
#include "controls/dialog_frame.h"
#include "controls/label_button.h"
#include "desktop/error_boundary.h"
#include "net/socket_options.h"
#include "controls/text_limit.h"

namespace {

QLabel* MakeLabel(QWidget* Parent, const QString& Text, int X, int Y) {
  auto* l = new QLabel(Text, Parent);
  l->setTextFormat(Qt::PlainText);
  l->move(X, Y);
  l->adjustSize();
  return l;
}

QLineEdit* MakeEdit(QWidget* Parent, const QString& Text, int MaxBytes, const QRect& R) {
  auto* e = new QLineEdit(Text, Parent);
  cv::SetMaxLength(e, MaxBytes);
  e->setFrame(true);
  e->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #7f9db9; background: white; }"));
  e->setGeometry(R);
  return e;
}

TLabelButton* MakeButton(QWidget* Parent, const QString& Caption, const QRect& R) {
  auto* b = new TLabelButton(Parent);
  b->SetCaption(Caption);
  b->setGeometry(R);
  return b;
}

void Notice(const char* Text) { ShowMessageBox(Text, cv::MB_ICONINFORMATION); }

}  // namespace

TfrmOptSet::TfrmOptSet(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("工作站IP、端口设置"));
  setFixedSize(355, 199);
  XWSkinForm1 = new TXWSkinForm(this);
  XWSkinForm1->SetFormMode(fmTool);
  Label3 = MakeLabel(this, QStringLiteral("工作站IP地址、端口："), 17, 46);
  Label4 = new QLabel(this);
  Label4->setGeometry(18, 59, 113, 1);
  Label4->setStyleSheet(QStringLiteral("background: #a0a0a0;"));
  Label1 = MakeLabel(this, QStringLiteral("IP地址："), 62, 82);
  // Fifteen characters is the length of the longest dotted address, 255.255.255.255.
  Edit1 = MakeEdit(this, QStringLiteral("192.168.1.1"), 15, QRect(113, 78, 160, 20));
  Label2 = MakeLabel(this, QStringLiteral("端口："), 73, 113);
  Edit2 = MakeEdit(this, QStringLiteral("7788"), 5, QRect(114, 109, 80, 20));
  Label5 = MakeLabel(this, QStringLiteral("（系统默认端口：7788）"), 199, 113);
  Label5->setStyleSheet(QStringLiteral("color: #008000;"));
  LabelButton1 = MakeButton(this, QStringLiteral("确认"), QRect(146, 146, 65, 25));
  LabelButton2 = MakeButton(this, QStringLiteral("取消"), QRect(236, 145, 65, 25));
  cv::GuardedConnect(LabelButton1, &TLabelButton::OnClick, this, &TfrmOptSet::LabelButton1Click);
  cv::GuardedConnect(LabelButton2, &TLabelButton::OnClick, this, &TfrmOptSet::LabelButton2Click);
  // Centres on the primary screen's available area using the fixed size set above; with no primary
  // screen the dialog stays where Qt places it.
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

int TfrmOptSet::PortValue() const {
  const QString t = Edit2->text();
  // More than nine characters gives 0 at once, so the loop below cannot overflow an int: nine
  // digits reach at most 999999999.
  if (t.isEmpty() || t.size() > 9) return 0;
  int v = 0;
  for (QChar ch : t) {
    // Any non-digit, a sign or blank included, makes the whole box 0, which the range check in
    // LabelButton1Click rejects; "7788" builds up as 7, 77, 778, 7788.
    if (ch < '0' || ch > '9') return 0;
    v = v * 10 + (ch.unicode() - '0');
  }
  return v;
}

void TfrmOptSet::LabelButton1Click() {
  const std::string ip = Edit1->text().toStdString();
  if (!cv::ParseStationIP(ip)) {
    Notice("您输入的IP地址为无效IP地址，请重新输入！");
    Edit1->selectAll();
    Edit1->setFocus();
    return;
  }
  const int port = PortValue();
  // Accepts 1024 to 49151 inclusive; a 0 from PortValue fails here as well.
  if (port < 1024 || port >= 49152) {
    Notice("您输入的端口为无效端口，请注意：端口号须为从1024到49151的数字");
    Edit2->selectAll();
    Edit2->setFocus();
    return;
  }
  // These two notices only inform: the dialog still closes with Accepted after them, and both can
  // show one after the other.
  if (ip == "127.0.0.1") Notice("请注意：您输入的IP地址为127.0.0.1，则要求客户端和工作站必须同一机器运行！");
  if (port != 7788)
    Notice("系统默认端口是7788，您输入的不是系统默认值。避免客户端不能运行，请记住手动修改工作站安装目录下StnCfg.txt！");
  accept();
}

void TfrmOptSet::LabelButton2Click() { reject(); }

void TfrmOptSet::keyPressEvent(QKeyEvent* E) {
  if (E->key() == Qt::Key_Escape) {
    // Accepting Esc here keeps QDialog's own handling from rejecting the dialog.
    E->accept();
    return;
  }
  QDialog::keyPressEvent(E);
}

namespace cv {

bool AskStationAddress(std::string& IP, std::string& Port) {
  TfrmOptSet dialog;
  if (dialog.exec() != QDialog::Accepted) return false;
  IP = dialog.Edit1->text().toStdString();
  // The port goes back as PortValue's number, not the box text, so "07788" comes back as "7788".
  Port = std::to_string(dialog.PortValue());
  return true;
}

}  // namespace cv
