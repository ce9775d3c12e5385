/*
 * Maps the platform message-box flags onto a QMessageBox layout and maps its pressed button back
 * to the platform's answer IDs. It installs a back end that shows the box on the application's
 * thread: directly when called there, else through a blocking queued call that waits for the
 * answer.
 */
#include "desktop/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include "base/message_box.h"

namespace cv {

TQtBoxLayout QtBoxLayoutFor(unsigned Flags) {
  using B = QMessageBox;
  TQtBoxLayout l;
  // The low four bits choose the buttons; any value not listed gives a lone Ok button.
  switch (Flags & 0xF) {
    case MB_OKCANCEL: l.Buttons = B::Ok | B::Cancel; break;
    case MB_ABORTRETRYIGNORE: l.Buttons = B::Abort | B::Retry | B::Ignore; break;
    case MB_YESNOCANCEL: l.Buttons = B::Yes | B::No | B::Cancel; break;
    case MB_YESNO: l.Buttons = B::Yes | B::No; break;
    case MB_RETRYCANCEL: l.Buttons = B::Retry | B::Cancel; break;
    default: l.Buttons = B::Ok; break;
  }
  // The next four bits choose the icon; any other value gives none.
  switch (Flags & 0xF0) {
    case MB_ICONERROR: l.Icon = B::Critical; break;
    case MB_ICONQUESTION: l.Icon = B::Question; break;
    case MB_ICONWARNING: l.Icon = B::Warning; break;
    case MB_ICONINFORMATION: l.Icon = B::Information; break;
    default: l.Icon = B::NoIcon; break;
  }
  // A default that is not listed stays NoButton, and ShowOnThisThread then leaves Qt's own default
  // in place.
  switch (DefaultButtonOf(Flags)) {
    case IDOK: l.DefaultButton = B::Ok; break;
    case IDCANCEL: l.DefaultButton = B::Cancel; break;
    case IDABORT: l.DefaultButton = B::Abort; break;
    case IDRETRY: l.DefaultButton = B::Retry; break;
    case IDIGNORE: l.DefaultButton = B::Ignore; break;
    case IDYES: l.DefaultButton = B::Yes; break;
    case IDNO: l.DefaultButton = B::No; break;
    default: l.DefaultButton = B::NoButton; break;
  }
  return l;
}

int AnswerForButton(int Button) {
  switch (Button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;  // Cancel, or the box closed another way
  }
}

namespace {

int ShowOnThisThread(const std::string& Text, const std::string& Caption, std::uint32_t Flags) {
  const TQtBoxLayout l = QtBoxLayoutFor(Flags);
  QMessageBox box(static_cast<QMessageBox::Icon>(l.Icon), QString::fromStdString(Caption),
                  QString::fromStdString(Text), static_cast<QMessageBox::StandardButtons>(l.Buttons),
                  QApplication::activeWindow());
  // Plain text, so the text is never read as rich-text markup.
  box.setTextFormat(Qt::PlainText);
  if (l.DefaultButton != QMessageBox::NoButton) {
    box.setDefaultButton(static_cast<QMessageBox::StandardButton>(l.DefaultButton));
  }
  if ((Flags & MB_TOPMOST) != 0) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  const int pressed = box.exec();
  return AnswerForButton(pressed);
}

}  // namespace

void InstallQtMessageBoxBackEnd() {
  SetMessageBoxBackEnd([](const std::string& Text, const std::string& Caption, std::uint32_t Flags) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application no box can be shown, so the flags' default button stands in as the
    // answer.
    if (app == nullptr) return DefaultButtonOf(Flags);
    if (QThread::currentThread() == app->thread()) return ShowOnThisThread(Text, Caption, Flags);
    int answer = DefaultButtonOf(Flags);
    // BlockingQueuedConnection makes this thread wait until the lambda has run on the
    // application's thread, which keeps the captured references valid.
    QMetaObject::invokeMethod(
        app, [&] { answer = ShowOnThisThread(Text, Caption, Flags); }, Qt::BlockingQueuedConnection);
    return answer;
  });
}

}  // namespace cv
