#pragma once
// The song panel of the station's main window: the bar above the song list (clear, pause and
// continue, the song and call volumes) and the one-second tick that plays the list through the
// music player, row 1 first, each song after an optional spoken prompt naming its seat, and
// drops a row once the player has finished its song, with a line saying whether it played or why
// it was skipped.
//
// Row 1's play state (its hidden value sgState): "" waiting (also while the player holds its song
// back for the sound output), "1" handed to the player (playing), "2" paused by the operator; no
// other row has one. Song rows and the entries of the song queue
// go together: row r stands for entry r - 1.
//
// What the tick guards:
//  - No song starts while an announcement plays (a song requested during a closing-time notice
//    waits for its end).
//  - No song is lost to a sound output that does not work (no sound card, a sound server out of
//    reach or silent, or one that never opens the stream it is asked for): the music player holds
//    row 1's song back; the tick asks for another try once the last one has answered, at once
//    after the first failure of an outage and then at gaps that double from 2 s up to 30 s (a
//    sound server that is down is not hammered), and the song plays once the output works. Row 1 is
//    marked "1" when its song is handed to the player, before the output has answered; once the
//    player holds the song back the row shows it as waiting (no play state), and after a retry
//    it is marked "1" again only when the song really plays. A try runs off the window's thread, so a sound server that
//    never answers holds no tick, no request and no button. While the output is away the status
//    bar says so (and whether songs wait for it); its loss is told once in a message box, and the
//    log has one line when it begins and one when it ends.
//  - A song whose file the output refuses (a format it cannot take) is dropped like a file that
//    cannot be decoded, with its line, and the next song plays.
//  - A song that plays while its output has not moved for 60 s (a sound server that stopped
//    taking sound) gets one line, and another only after the output has moved again; the song is
//    kept, nothing times it out.
//
// What the operator's controls guard:
//  - "暂停" while an announcement has paused the song pauses it for the operator (it stays paused
//    after the announcement); "继续" plays it again at once, announcement or not.
//  - Cancelling a waiting song removes that request only; only cancelling row 1 stops the player,
//    so the song that plays (another customer's) goes on.
//  - A volume file that cannot be written is reported once per change: a drag of a slider is
//    saved when the slider is let go; the player's volume follows at once either way.
//
// User-interface thread only. Made and owned by TfrmMainStation, whose widgets it fills in; the
// audio output and the song queue of the window's context must outlive its use of them (the
// window's destruction touches neither).

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "station/audio/audio_player.h"
#include "station/audio/sound_chain.h"

class QLabel;
class QSlider;
class QWidget;
class TClockTimer;
class TLabelButton;
class TfrmMainStation;
struct TStationSettings;

namespace cv {

// The files of row 1's chain: the song file alone, or, with voice prompts on, entry 7 of the
// prompt files, one file of the sound folder per character of the spoken seat name (the whole
// name, or its first run of digits after the leading non-digits), entry 8, and the song file.
std::vector<std::string> SongChainFiles(const TStationSettings& Settings, const std::string& ProgramDir,
                                        const std::string& Seat, const std::string& SongFile);

}  // namespace cv

class TSongPlayback : public QObject {
  Q_OBJECT

 public:
  // Builds the bar above GrdSong, connects GrdSong's "取消" and starts the tick.
  explicit TSongPlayback(TfrmMainStation& Window);
  ~TSongPlayback() override;

  // The tick: follows the sound output's state, then starts row 1's song when the music player
  // is idle and no announcement plays, after dropping the row the player has just finished (or
  // asks for another try of a song held back for the output). The timer is off while it runs and
  // on again on every way out, so the next tick comes a second after this one ended.
  void TimerTimer();
  // "暂停"/"继续".
  void LabelButton4Click();
  // "取消" on data row Row (past the grid's guard).
  void GrdSongAction(int Col, int Row);
  // "清空": the list and the song queue are emptied and the player stopped; no question.
  void LabelButton3Click();
  // The volumes: the player's volume at once, the file unless the slider is being dragged.
  void EdClockVolChange();
  void TrackBar1Change();
  // The volumes of vs.dat onto the sliders and the players; the file is not rewritten.
  void LoadVolumes();

  // The pause flag ("暂停" shown at 0, "继续" at 1): while 1 the tick starts nothing.
  int PauseFlag() const { return FPauseFlag; }

  // The status bar's words while the sound output does not work: with songs waiting in the list,
  // and without.
  static constexpr const char* kNoOutputStatus = "声音输出不可用，点播的歌曲等待中";
  static constexpr const char* kNoOutputNoSongStatus = "声音输出不可用";
  // How long a playing song's output may stand still before the log says so, and the gaps
  // between tries of an output that does not work (after the first, which comes at once).
  static constexpr uint32_t kStillOutputMs = 60000;
  static constexpr uint32_t kFirstRetryGapMs = 2000;
  static constexpr uint32_t kLongestRetryGapMs = 30000;

  QWidget* Panel2 = nullptr;
  QLabel* Label1 = nullptr;  // the hint
  TLabelButton* LabelButton3 = nullptr;  // "清空"
  TLabelButton* LabelButton4 = nullptr;  // "暂停"/"继续"
  QSlider* EdClockVol = nullptr;         // song volume
  QSlider* TrackBar1 = nullptr;          // call volume
  TClockTimer* Timer = nullptr;          // the tick, 1000 ms of the process clock

  // Makes the chain of a song row (its values); throws when it cannot. Defaults to
  // SongChainFiles made into a chain.
  std::function<TAudioChain(const QStringList& Row)> MakeSongChain;

 private:
  void Tick();
  // Drops data row Row with its song queue entry; the tab caption follows.
  void RemoveSong(int Row);
  // The line of a song row the tick drops: played, or skipped and why.
  void LogSongOutcome(const QStringList& Row, const TfrmPlayAudio::TOutcome& Outcome);
  void SetPlayState(const char* State);
  // Stops the music player and drops what it still had to play of the list's songs.
  void StopMusicPlayer();
  // Writes line Line of vs.dat; throws when it cannot (the control's handler shows why).
  void SaveVolume(int Line, const QSlider* Slider);
  // Follows the sound output's state in the status bar and the log; gives the text of the box to
  // show when an outage has just begun (once per loss), empty otherwise.
  std::string ShowOutputState();
  // The status bar's words on the output: none while it works, else whether songs wait for it.
  void ShowOutputStatus();
  // Whether the next try of an output that does not work is due (each tick that finds the song
  // held back asks); a try that is due counts as made.
  bool RetryDue();
  // Follows the output of the song that plays: one line once it has stood still too long.
  void WatchProgress();
  void SetOutputStatus(const QString& Text);

  TfrmMainStation& W;
  int FPauseFlag = 0;
  bool FOutage = false;      // the status bar and the log say the output does not work
  int FStatusPanel = -1;     // the status bar's panel of the output's state, -1 while none
  // Row 1's song was held back for the output: once the player is idle, it has been played (or
  // dropped) and leaves the list, whatever its mark says.
  bool FHeldBack = false;
  bool FBoxOpen = false;  // the outage box waits for the operator
  // The pace of the tries: the gap before the next (0 for the first of an outage), and when it
  // is due once a held-back song was seen.
  uint32_t FRetryGapMs = 0;
  uint32_t FRetryAt = 0;
  bool FRetryPlanned = false;
  // The output of the song that plays: its progress when last seen to move, and when; whether
  // its standing still was told.
  bool FWatching = false;
  uint64_t FProgress = 0;
  uint32_t FProgressAt = 0;
  bool FStillTold = false;
};
