#pragma once
// "即时广播", the recordings list of the main window's right-hand panel (table T9): a click on
// "点击广播" or a double click plays a recording through the announcement player (one play per
// gesture: both share the list's 800 ms guard); "增加" adds a file of the sound folder
// "其它播音", "删除" drops the selected recording from the list (its file stays).
//
// A recording is stored as the Windows-form path relative to the program folder
// ("\其它播音\sub\关门.wav") with the title "sub\关门"; only a regular file that really lies inside
// the program's sound folder (after resolving links and "..") and whose names hold no '\' is
// taken. For a file outside the operator is offered the sound folder in the desktop's file
// manager; a file inside that cannot be taken is refused with a message that says why.
//
// User-interface thread only. Made and owned by TfrmMainStation, whose GrdBroadcase it serves;
// every statement takes the data module's lock, and no message box is shown while it is held.

#include <QObject>

#include <string>

#include "station/windows/settings/sound_folder_path.h"

class QToolButton;
class TfrmMainStation;

namespace cv {

// Where a chosen file lies as a recording.
struct TRecordingPlace {
  std::string File;   // "\其它播音\sub\关门.wav"
  std::string Title;  // "sub\关门"
};

// What ChosenFile is to ProgramDir's sound folder "其它播音" (CheckSoundFile: both paths resolved,
// the file strictly below the folder); Place is set only when it can be stored (Stored).
TSoundFileCheck RecordingPlaceOf(const std::string& ProgramDir, const std::string& ChosenFile, TRecordingPlace& Place);

}  // namespace cv

class TRecordings : public QObject {
  Q_OBJECT

 public:
  // Puts "增加" and "删除" on the title line of XWNavBar1 and serves GrdBroadcase's clicks.
  explicit TRecordings(TfrmMainStation& Window);
  ~TRecordings() override;

  // "增加": a file of the sound folder joins T9 and the list.
  void SpeedButton1Click();
  // "删除": the selected recording leaves T9 and the list, after a question.
  void SpeedButton2Click();
  // Plays the recording of Row (nothing for an empty row).
  void PlayRecording(int Row);

  QToolButton* SpeedButton1 = nullptr;  // "增加"
  QToolButton* SpeedButton2 = nullptr;  // "删除"

 protected:
  // Keeps the two buttons at the right end of XWNavBar1's title line.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void GrdBroadcaseAction(int Col, int Row);
  void GrdBroadcaseDblClick(int Row);
  void PlaceButtons();
  std::string SoundFolder() const;

  TfrmMainStation& W;
};
