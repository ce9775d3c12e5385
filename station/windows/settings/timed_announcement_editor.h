#pragma once
// TfrmBCTimer ("定时广播设置"), the editor of the daily announcement schedule (T8): each row
// plays a sound file of the program folder's "定时播音" every day at one minute. The operator
// picks a start time, an interval and a file; "添加" stores one row, or one every interval
// minutes from the start until midnight. Rows play for a test ("播放", a double click) and are
// deleted by their "删除" link. The schedule is read only when the station starts, so closing
// the window after a change, in any way, shows the restart note.
//
// A batch is checked against the grid first: each time already listed is reported and left
// out; then the other times are stored in one transaction (all or, on a database error, none)
// and the grid is reloaded. No message box is shown while the database is held.
//
// Main (GUI) thread only. Modal, owned by the main window.

#include <QDialog>

#include <memory>
#include <string>

#include "station/windows/settings/settings_window_context.h"
#include "station/windows/settings/tool_window.h"

class QComboBox;
class QLabel;
class TLabelButton;
class TListGrid;
class TXWSkinForm;

namespace cv {
class TPreviewPlayer;
}

class TfrmBCTimer : public QDialog {
  Q_OBJECT

 public:
  // FormCreate: the schedule is loaded (a database error throws, and the window is not made).
  TfrmBCTimer(QWidget* Owner, cv::TSettingsWindowContext Context);
  ~TfrmBCTimer() override;

  bool Changed() const { return FNote.IsChanged(); }

  // Reloads the grid from T8.
  void LoadTimerList();
  // "添加": one row, or a batch.
  void LabelButton1Click();
  // The grid's links: "播放" plays, "删除" deletes.
  void GrdBCTimerAction(int Col, int Row);
  void GrdBCTimerDblClick(int Row);
  // Plays the file of Row on the preview player.
  void PlayRow(int Row);

  cv::TPreviewPlayer& Preview() { return *FPreview; }

  // Components, named as the window names them.
  TXWSkinForm* XWSkinForm1 = nullptr;
  TListGrid* GrdBCTimer = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* ComboBox1 = nullptr;  // hour
  QLabel* Label2 = nullptr;
  QComboBox* ComboBox2 = nullptr;  // minute
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QComboBox* ComboBox3 = nullptr;  // interval, typed or chosen
  QLabel* Label5 = nullptr;
  TLabelButton* LabelButton1 = nullptr;

 protected:
  // FormCloseQuery: the restart note after a change, however the window closes.
  void done(int Result) override;

 private:
  void BuildLayout();

  cv::TSettingsWindowContext FContext;
  std::unique_ptr<cv::TPreviewPlayer> FPreview;
  cv::TRestartNote FNote;
};
