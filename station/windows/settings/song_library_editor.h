#pragma once
// TfrmSongMgr ("歌曲管理"), the operator's editor of the song library (T4): songs that seats may
// request. Adds chosen files or every file of a folder tree (category: the folder that holds a
// file), deletes songs by the grid's "删除" link (guarded by the 800 ms click guard) or by the
// selected rows after a question, reloads the list, and previews a song on a double click. Seats
// get the library only when the station starts, so closing the window after a change, in any
// way (Esc and the caption's close box included), shows the restart note.
//
// A batch of songs (the chosen files, or a whole folder tree) is stored in one transaction: all
// of it or, when the database refuses, none of it (the error is shown); the grid changes only
// after the commit. What an add leaves out (names with '\', names the seats' song list cannot
// carry, anything but regular files) is told in one message after it, with the count and the
// first few names; a song already in the library is skipped without a word.
//
// Main (GUI) thread only. Modal, owned by the main window; the data module is shared with the
// service thread and taken for one statement or one transaction at a time.

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "station/windows/settings/settings_window_context.h"
#include "station/windows/settings/tool_window.h"

class QLabel;
class TListGrid;
class TPNGButton;
class THoverFrame;
class TXWSkinForm;

namespace cv {
class TPreviewPlayer;
struct TSkippedFile;
struct TSongFile;
}  // namespace cv

class TfrmSongMgr : public QDialog {
  Q_OBJECT

 public:
  // FormCreate: the list is loaded (a database error throws, and the window is not made).
  TfrmSongMgr(QWidget* Owner, cv::TSettingsWindowContext Context);
  ~TfrmSongMgr() override;

  // Whether an insert or delete of this window has been stored.
  bool Changed() const { return FNote.IsChanged(); }

  void PNGSetNoticeClick();   // "重新刷新": reload the list from T4
  void PNGSetStationClick();  // "新增歌曲": add the chosen files
  void PNGSetSongClick();     // "目录添加": add every file of a chosen folder tree
  void PNGSetClientClick();   // "删除歌曲": delete the selected rows after the question
  // The grid's "删除" link of Row (already past the click guard).
  void GrdSongAction(int Col, int Row);
  // Previews the file of Row.
  void GrdSongDblClick(int Row);

  // Adds the songs of Files as one batch (the shared step of both add commands). False after a
  // database error, which has been shown; nothing of the batch is stored then.
  bool AddSongs(const std::vector<std::string>& Files);

  cv::TPreviewPlayer& Preview() { return *FPreview; }

  // Components, named as the window names them.
  TXWSkinForm* XWSkinForm1 = nullptr;
  TPNGButton* PNGSetStation = nullptr;
  TPNGButton* PNGSetClient = nullptr;
  TPNGButton* PNGSetSong = nullptr;
  TPNGButton* PNGSetNotice = nullptr;
  THoverFrame* pngMove = nullptr;
  QLabel* Label1 = nullptr;
  TListGrid* GrdSong = nullptr;

 protected:
  // FormCloseQuery: the restart note after a change, however the window closes.
  void done(int Result) override;

 private:
  // AddSongs, then the note on Skipped (paths shown below Base) once the batch is stored.
  void AddBatch(const std::vector<std::string>& Files, const std::vector<cv::TSkippedFile>& Skipped,
                const std::string& Base);
  // Deletes the songs of Files in one transaction; false after a database error, which has
  // been shown, with nothing deleted.
  bool DeleteSongs(const std::vector<std::string>& Files);
  void BuildLayout();
  void ShowCount();
  bool Refresh();

  cv::TSettingsWindowContext FContext;
  std::unique_ptr<cv::TPreviewPlayer> FPreview;
  cv::TRestartNote FNote;
};
