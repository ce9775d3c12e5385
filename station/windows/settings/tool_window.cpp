/*
 * Sets up the shared tool-window frame, runs the sound-file chooser with its checks, and shows the
 * restart note at most once. ChooseSoundFile relies on the context's Dialogs to pick files and
 * open folders, and on CheckSoundFile to classify the chosen path. TRestartNote keeps two flags,
 * so one object shows its note at most once.
 */
#include "station/windows/settings/tool_window.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include "base/message_box.h"
#include "controls/dialog_frame.h"
#include "station/windows/common/station_font.h"
#include "station/windows/settings/sound_folder_path.h"

namespace cv {

TXWSkinForm* SetUpToolWindow(QDialog& Window, const char* Name, const char* Caption, QSize Size) {
  Window.setObjectName(QString::fromLatin1(Name));
  Window.setWindowTitle(QString::fromUtf8(Caption));
  Window.setFont(StationFont(9));
  Window.setFixedSize(Size);
  auto* frame = new TXWSkinForm(&Window);
  frame->SetFormMode(fmTool);
  // The offset is the screen's available-area centre minus the window's own centre, so the fixed
  // size must be set before this move. With no primary screen the window keeps its position.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    Window.move(screen->availableGeometry().center() - Window.rect().center());
  return frame;
}

bool ChooseSoundFile(QWidget* Parent, const TSettingsWindowContext& Context, const char* Folder, std::string& Chosen,
                     std::string& Stored) {
  // Without a dialog provider nothing can be chosen, so the call reports false as if cancelled.
  if (!Context.Dialogs) return false;
  const QString folder = QString::fromStdString(SoundFolderPath(Context.ProgramDir, Folder));
  const QStringList files =
      Context.Dialogs->ChooseFiles(Parent, folder, QStringLiteral("wav文件|*.wav|mp3文件|*.mp3|wma文件|*.wma|所有文件|*.*"), false);
  // An empty list means the chooser was cancelled. The chooser is called with multi-select off,
  // and only the first file is used.
  if (files.isEmpty()) return false;
  Chosen = files.front().toStdString();
  const TSoundFileCheck check = CheckSoundFile(Context.ProgramDir, Folder, Chosen, Stored);
  // The Stored verdict is the only success. Every other verdict except Outside gets a message
  // built from that verdict.
  if (check == TSoundFileCheck::Stored) return true;
  if (check != TSoundFileCheck::Outside) {
    ShowMessageBox(RefusedSoundFileText(check, Chosen), MB_ICONINFORMATION);
    return false;
  }
  // Outside the folder, the operator is only offered the folder. The call returns false either
  // way, so the file must be copied there and chosen again.
  if (ShowMessageBox(std::string("请您先将语音文件拷贝到安装目录下的文件夹【") + Folder + "】下！，需要立即打开这个文件夹吗？",
                     MB_YESNO | MB_ICONQUESTION) == IDYES)
    Context.Dialogs->OpenFolder(folder);
  return false;
}

void TRestartNote::Closing() {
  // Nothing is shown unless a change was stored, and FShown keeps the note to a single showing
  // however often the window closes.
  if (!FChanged || FShown) return;
  FShown = true;
  ShowMessageBox(kRestartNote, MB_ICONINFORMATION);
}

}  // namespace cv
