#pragma once
// TfrmLuckDraw, the lucky draw ("网吧抽奖"): prize draws among the seats online at the moment or
// the card numbers of a member file. A black panel rolls random candidates every 25 ms while the
// draw tune loops, until the draw stops by itself after a random 21 to 63 seconds or the
// operator presses "停止". Each winner is stored in T14, listed and spoken (its seat number or
// card number, then the award). While a draw runs, the main window's song and announcement
// volumes are at 0; they come back when it ends and whenever the window closes, and the window
// refuses to close.
//
// Opened modally from the main window's toolbar. Main (GUI) thread only. The seat list is read
// under ComputersByName's own lock and copied; T14 inserts take the data module's lock for the
// one statement; no message box is shown while a lock is held. The roll and the voice queue run
// on the process clock (cv::GetTickCount) and picks come from the context's generator, so tests
// step a draw tick by tick.

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "station/windows/draw/luck_draw_rules.h"

class QAbstractSlider;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QWidget;
class TBaseDataModule;
class TClockTimer;
class THoverFrame;
class TLabelButton;
class TListGrid;
class TPNGButton;
class TStrHashList;
class TXWSkinForm;

namespace cv {
class IFilterGraph;
}

// The main window's two volume controls (0..100): the song volume (EdClockVol) and the
// announcement volume (TrackBar1). Setting one acts as the operator moving it: the main window
// applies it to its player and keeps it in vs.dat. Empty functions: the draw leaves volumes alone.
struct TLuckDrawVolumes {
  std::function<int()> SongVolume;
  std::function<void(int)> SetSongVolume;
  std::function<int()> AnnounceVolume;
  std::function<void(int)> SetAnnounceVolume;

  // The sliders named "EdClockVol" and "TrackBar1" among MainWindow's children, looked up when
  // used; a control that is not there reads as 0 and is not set.
  static TLuckDrawVolumes OfMainWindow(QWidget* MainWindow);
};

// What the draw works with: the station's objects in the program, a test's own in tests.
struct TLuckDrawContext {
  TBaseDataModule* DataModule = nullptr;  // open; T14 receives the winners
  TStrHashList* Computers = nullptr;      // the seats online by name (TComputer values)
  bool SpeakFullSeatName = false;
  std::string ProgramDir;                 // holds "奖品.txt" and the sound folder "其它播音"
  TLuckDrawVolumes Volumes;
  // Makes the voice player's and the tune player's graphs; an empty function or a null graph
  // leaves the draw silent.
  std::function<std::unique_ptr<cv::IFilterGraph>()> MakeGraph;
  cv::TRandomFn Random;  // empty: seeded from the system once per window
  // Asks for a member file ("会员文件|*.txt", the file must exist); "" when cancelled. Empty: a
  // file dialog.
  std::function<std::string(QWidget* Parent)> ChooseMemberFile;

  // The station's: the given data module, ComputersByName, SpeakFullSeatName, MainWindow's
  // volume controls, GStreamer graphs on the configured sink where sound is built.
  static TLuckDrawContext FromStation(QWidget* MainWindow, TBaseDataModule* DataModule,
                                      const std::string& ProgramDir);
};

class TfrmLuckDraw : public QDialog {
  Q_OBJECT

 public:
  static constexpr int RollIntervalMs = 25;   // Timer1
  static constexpr int VoiceIntervalMs = 60;  // Timer2

  // FormCreate runs here.
  TfrmLuckDraw(QWidget* Owner, TLuckDrawContext Context);
  // FormDestroy: ends a draw still running, clears both graphs, brings back the volumes.
  ~TfrmLuckDraw() override;

  // Whether a draw runs (Timer1 is on).
  bool Drawing() const;
  const cv::TLuckDrawRoll& Roll() const { return FRoll; }
  // Full paths of the sound files still to be spoken.
  const std::vector<std::string>& VoiceQueue() const { return FVoiceQueue; }
  int SavedSongVolume() const { return FSavedSongVolume; }
  int SavedAnnounceVolume() const { return FSavedAnnounceVolume; }

  // Handlers, named as the station's windows name them.
  void RadioButton1Click();
  void LabelButton1Click();
  void PNGStartClick();
  void Timer1Timer();
  void PNGStopClick();
  void Timer2Timer();
  void FilterGraphDSEvent(int EventCode);
  void FilterGraph1DSEvent(int EventCode);
  void GrdComAction(int Col, int Row);

  // Components.
  TXWSkinForm* XWSkinForm1 = nullptr;
  TListGrid* GrdCom = nullptr;
  TListGrid* GrdWinner = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* ComboBox1 = nullptr;  // award
  QComboBox* ComboBox2 = nullptr;  // number of winners
  QRadioButton* RadioButton2 = nullptr;  // "会员卡号"
  QRadioButton* RadioButton1 = nullptr;  // "在线机器"
  QLabel* Panel1 = nullptr;              // the rolling display
  QWidget* Panel2 = nullptr;
  QLabel* Label5 = nullptr;
  QRadioButton* RadioButton3 = nullptr;  // "自动停止"
  QRadioButton* RadioButton4 = nullptr;  // "手动停止"
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;  // candidate count
  QLabel* Label8 = nullptr;
  TListGrid* GrdCard = nullptr;
  TPNGButton* PNGStart = nullptr;
  TPNGButton* PNGStop = nullptr;
  THoverFrame* pngMove = nullptr;
  TLabelButton* LabelButton1 = nullptr;
  std::unique_ptr<cv::IFilterGraph> FilterGraph;   // the voices; may be null
  std::unique_ptr<cv::IFilterGraph> FilterGraph1;  // the draw tune; may be null
  int FilterGraph1Tag = 0;                         // 1: the tune has been stopped for good
  TClockTimer* Timer1 = nullptr;  // the roll
  TClockTimer* Timer2 = nullptr;  // the voice queue
  QComboBox* ComboBox3 = nullptr;  // prize

 public slots:
  // Esc, the caption's close box and the desktop's close all come here: refused during a draw.
  void reject() override;
  void done(int Result) override;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  void BuildLayout();
  void FormCreate();
  void LoadOnlineSeats();
  void LoadMemberCards();
  void ShowCandidateCount();
  bool StartChecks(std::vector<std::string>& Candidates, int& Remaining);
  void SetSettingsEnabled(bool Enabled);
  void PlayTune();
  // A winner: stored in T14, then spoken and listed and counted. Returns whether the draw ended
  // (its last winner, or a winner that could not be stored).
  bool Winner(const std::string& Name);
  // The end of a draw: tune and roll stopped, settings enabled again, volumes back.
  void EndDraw();
  // The main window's volumes that are below 1 come back to their values at creation.
  void RestoreVolumes();
  int ReadVolume(const std::function<int()>& Get) const;
  void SetVolumes(int Song, int Announce);
  std::string SoundFile(const std::string& Name) const;

  TLuckDrawContext FContext;
  cv::TRandomFn FRandom;  // the context's generator, or one seeded from the system
  cv::TLuckDrawRoll FRoll;
  std::vector<std::string> FVoiceQueue;
  int FSavedAnnounceVolume = 0;
  int FSavedSongVolume = 0;
};
