#pragma once
// TfrmLock, the lock screen ("锁定工作站"): the operator types a password twice and locks the
// station's windows; the same window then asks for that password to unlock. Modal and refusing
// to close while locked (Esc, the close box, the desktop's close), it keeps the main window out
// of reach while the service runs on. The only other way out is "重启工作站", which ends the
// program (QCoreApplication::exit, which the lock does not refuse); starting it again is the
// operator's. The password lives only in this window's memory, chosen anew at every lock.
//
// Opened modally from the main window's toolbar. Main (GUI) thread only.

#include <QDialog>
#include <QString>

class QCloseEvent;
class QLabel;
class QLineEdit;
class TLabelButton;
class TXWSkinForm;

class TfrmLock : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmLock(QWidget* Owner);

  // Tag: 0 while the password is being set, 1 while locked.
  int Tag() const { return FTag; }

  // "锁定": lock; "解除锁定": try to unlock.
  void LabelButton1Click();
  // "取消": close; "重启工作站": ask, and on Yes end the program.
  void LabelButton2Click();

  // Components.
  QLabel* Image1 = nullptr;  // while setting the password
  QLabel* Image2 = nullptr;  // while locked
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLabel* Label4 = nullptr;
  TXWSkinForm* XWSkinForm1 = nullptr;
  TLabelButton* LabelButton1 = nullptr;
  TLabelButton* LabelButton2 = nullptr;

 public slots:
  // Esc and every close come here: refused while locked.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  void Lock();
  void Unlock();

  int FTag = 0;
  QString LockPassword;
};
