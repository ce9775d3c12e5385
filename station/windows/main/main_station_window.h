#pragma once
// TfrmMainStation, the station's main window: where the front-desk operator sees the purchases,
// service calls and song requests of the seats as they arrive and settles them (paid,
// cancelled, handled), and from whose toolbar every management window opens.
//
// Its creation starts the station's network server on the port of StnCfg.txt (a failed listen
// is shown to the operator; the window still opens), builds the toolbar pages and the status
// bar, and loads what is still open: purchase lines of T1, unhandled service calls of T5, and
// the recordings of T9. WM_REQUESTARRIVED (2024), posted by the service's data thread, makes it
// work off every waiting request text of RequestTexts.
//
// Files: main_station_window.cpp (layout, start-up, tabs, closing), request_lists.cpp
// (loading, arrivals, the operator's actions), main_toolbar.cpp (toolbar pages and status bar),
// toolbar_buttons.cpp (the buttons and the windows they open). The song panel's bar and tick
// (song_playback.h), the right-hand panel's staff calls (staff_calls.h) and its recordings list
// (recordings.h) are parts of their own that the window makes and owns; their controls go into
// SongPanelBar (above GrdSong) and RightPanel (above XWNavBar1), their actions hang on GrdSong's
// and GrdBroadcase's ActionReleased and DoubleClicked.
//
// Threads: user-interface thread only. The service's objects in the context belong to the
// station's start-up; they must outlive the window's use of them, and the server must be
// stopped (StopStationServer) before the window is destroyed, because its data thread posts to
// the window's message sink. Every database use takes the data module's lock for one statement
// or one transaction; RequestTexts' and SongQueue's locks are held only to move texts out, to
// append a song or to drop songs; no two of these locks are held at once. The sound output is
// used by the window's timers and buttons: no event may reach the window once it is freed (its
// destruction does not touch it).

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "station/windows/main/station_config.h"

class QCloseEvent;
class QLabel;
class QVBoxLayout;
class TBaseDataModule;
class TListGrid;
class TNetServer;
class TAudioPlayAuto;
class TPNGButton;
class TRecordings;
class TSongPlayback;
class TStaffCalls;
template <class T>
class TSyncObjectList;
class TSyncStringList;
class THoverFrame;
class TXWBtnPageMgr;
class TXWNavBar;
class TXWSkinFormMain;
class TXWSkinPage;
class TXWSkinTab;
class TXWStatusBar;
struct TMusic;
struct TStationSettings;

namespace cv {
class TSqlQuery;
class TWindowMessageSink;

// The application title: the main window's caption and the caption of the program's boxes.
inline constexpr const char* kStationTitle = "CorvaneVessamo工作站";
}

// What the main window works with; the station's start-up objects in the program, a test's
// own in tests.
struct TMainStationContext {
  TBaseDataModule* DataModule = nullptr;  // open
  TSyncStringList* RequestTexts = nullptr;
  TSyncObjectList<TMusic>* SongQueue = nullptr;  // owns its songs
  TNetServer* Server = nullptr;           // not yet started; the window starts it
  std::string ProgramDir;                 // without a trailing separator
  // Opens a web page in the desktop's browser (OpenURL unless a test records the address).
  std::function<void(const std::string& URL)> OpenWebPage;
  // The sound output (StnAudio); nullptr: the station plays nothing.
  TAudioPlayAuto* Audio = nullptr;
  // The station's settings (voice prompts of the songs); nullptr: none.
  const TStationSettings* Settings = nullptr;
  // Asks the operator for a sound file, starting in Folder; "" when cancelled.
  std::function<std::string(QWidget* Owner, const std::string& Folder)> ChooseSoundFile;
  // Shows Folder in the desktop's file manager.
  std::function<void(const std::string& Folder)> OpenFolder;

  // The station service's globals (StnDataModule, RequestTexts, SongQueue, StnServer, StnAudio,
  // StationSettings), the desktop's file chooser and file manager.
  static TMainStationContext FromStation(const std::string& ProgramDir);
};

class TfrmMainStation : public QWidget {
  Q_OBJECT

 public:
  // FormCreate runs here. An error in one of its steps is shown and the later steps are
  // skipped: the window opens as far as it was built.
  explicit TfrmMainStation(const TMainStationContext& Context, QWidget* Parent = nullptr);
  ~TfrmMainStation() override;

  const TMainStationContext& Context() const { return FContext; }
  const cv::TStationConfig& Config() const { return FConfig; }
  // Whether the server listens on Config().Port.
  bool Listening() const { return FListening; }

  // Works off every request text waiting in RequestTexts (the handler of WM_REQUESTARRIVED).
  void WMRequestArrived();
  // Shows the view of tab Index: 0 purchases, 1 service calls, 2 songs; other values none.
  void XWSkinTab1TabChangeEvent(QObject* Sender, int Index);
  // Hides the hover frame and shows toolbar page Index.
  void XWSkinPage1PageChangeEvent(QObject* Sender, int Index);
  // Restores and raises the window (a second start of the program asked for it).
  void BringToFront();

  // Components, named as the station's windows name them.
  TXWSkinFormMain* XWSkinFormMain1 = nullptr;
  TXWSkinPage* XWSkinPage1 = nullptr;
  QLabel* Image5 = nullptr;  // toolbar separator picture
  THoverFrame* pngMove = nullptr;
  std::vector<TPNGButton*> ToolbarButtons;  // the buttons on the pages, in table order
  QWidget* pnlBk = nullptr;
  QWidget* Panel11 = nullptr;  // left: tabs and the three lists
  TXWSkinTab* XWSkinTab1 = nullptr;
  TListGrid* GrdAskGood = nullptr;
  TListGrid* GrdAskService = nullptr;
  QWidget* pnlSong = nullptr;
  QVBoxLayout* SongPanelBar = nullptr;  // pnlSong's layout: the song controls go above GrdSong
  TListGrid* GrdSong = nullptr;
  QWidget* Panel15 = nullptr;  // right: staff calls, free machines, announcements
  QVBoxLayout* RightPanel = nullptr;  // Panel15's layout: the call panels go above XWNavBar1
  TXWNavBar* XWNavBar1 = nullptr;     // "即时广播"
  TListGrid* GrdBroadcase = nullptr;
  TXWStatusBar* XWStatusBar1 = nullptr;
  std::unique_ptr<TXWBtnPageMgr> BtnPages;
  std::unique_ptr<TSongPlayback> SongPlayback;  // the song panel's bar and tick
  std::unique_ptr<TStaffCalls> StaffCalls;      // "呼叫同事" and "空机广播"
  std::unique_ptr<TRecordings> Recordings;      // "即时广播"

  // The tab captions' counts: "购买请求(n)", "服务请求(n)", "歌曲点播(n)".
  void UpdateTabCaption(int Tab);

 protected:
  bool event(QEvent* Event) override;
  // FormCloseQuery: no question while the session ends; else the song or the general question,
  // and only Yes closes.
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void BuildLayout();
  void FormCreate();
  void StartServer();
  void BuildToolbar();
  void BuildStatusBar();
  void LoadServiceCalls();
  void LoadPurchases();
  void LoadAnnouncements();
  void PlaceContent();

  // Operator actions (request_lists.cpp).
  void GrdAskGoodAction(int Col, int Row);
  void GrdAskGoodDblClick(int Row);
  void GrdAskServiceAction(int Col, int Row);
  void GrdAskServiceDblClick(int Row);
  // Moves purchase line Row to the sales (T2) or drops it; the row leaves the list only when
  // the database took the change.
  bool SettlePurchase(int Row, bool Paid);
  bool HandleServiceCall(int Row);
  // Runs Work on the row's values in one transaction; the row leaves its list (and tab Tab's
  // caption is updated) only when the transaction committed, else the operator sees the error.
  bool SettleRow(TListGrid* Grid, int Tab, int Row,
                 const std::function<void(cv::TSqlQuery&, const QStringList&)>& Work);

  TMainStationContext FContext;
  cv::TStationConfig FConfig;
  bool FListening = false;
  std::unique_ptr<cv::TWindowMessageSink> FSink;
  std::string FStartTime;  // "yyyy-mm-dd hh:mm:ss"
};
