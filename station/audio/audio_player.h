#pragma once
// A sound player: takes sound chains from its queue and plays their files one
// after the other through its filter graph. The station has two: the music
// player (Tag 1) and the announcement player (Tag 0), which pauses its
// partner's song while it speaks and resumes it after its last chain.
//
// A file the sound output cannot play (no device, a sound server out of
// reach) is skipped like a broken file, unless the player waits for the
// output (the music player): then the file is held back, first of the chain,
// until its owner asks for another try, so that no song is lost while the
// output is away; a file the output lost part-way is held back whole. Every
// try tells OnOutputState how the output did. A file whose sound a working
// output refuses (more channels than it takes) is the file's fault: it is
// skipped, and the output counts as working.
//
// A try of the output never holds the caller: the graph opens the output on
// its own thread and tells how it went by an event. Until then the file
// counts as given to the graph (the player is busy, but not Playing), however
// long a sound server that does not answer keeps it waiting.
//
// Thread contract: everything here, the timer and the graph's events belong
// to the user-interface thread (the one that made the player; it must run a
// Qt event loop). Only Queue is shared: other threads append chains under its
// lock, the player takes the first chain under the same lock.
// Ownership: the player owns its graph and CurrentChain (each item is freed
// once started); Queue and Partner are not owned. Timer is a child QObject.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "station/audio/filter_graph.h"
#include "station/audio/sound_chain.h"

class QTimer;

class TfrmPlayAudio : public QObject {
 public:
  // Timer made but off, no partner, no chain.
  explicit TfrmPlayAudio(std::unique_ptr<cv::IFilterGraph> Graph, QObject* Owner = nullptr);
  // Clears the graph, then frees the rest of the current chain.
  ~TfrmPlayAudio() override;
  TfrmPlayAudio(const TfrmPlayAudio&) = delete;
  TfrmPlayAudio& operator=(const TfrmPlayAudio&) = delete;

  // One tick: start the next file, or (nothing left) resume the partner.
  // While a file is held back for the output, nothing.
  void TimerTimer();
  // The graph's event: the file ended, or it failed while playing and is
  // skipped like a file that cannot be rendered (or held back, when the
  // output failed and the player waits for it); either way the next tick
  // goes on.
  void FilterGraphDSEvent(int EventCode, intptr_t Param1, intptr_t Param2);
  // Frees every item still to come (a file held back too); the file playing
  // now plays on.
  void ClearChain();
  // In the middle of its work: a file loaded and playing or paused (or its
  // try of the output under way), items of a chain still to come, or a chain
  // waiting in its queue that the next tick takes.
  bool Busy() const;
  // A file plays: the graph runs it and the sound output has taken it.
  bool Playing() const;

  // Whether a file is held back until the sound output works again.
  bool WaitingForOutput() const { return FWaiting; }
  // The next tick tries the file held back again.
  void RetryOutput() { FWaiting = false; }

  // The operator's pause and continue of the partner's song, called on the
  // announcement player. OperatorPause pauses a playing song; a song that
  // this player paused for an announcement stays paused and is no longer this
  // player's to resume, so the pause holds after the announcement.
  void OperatorPause();
  // OperatorContinue plays a paused song again at once, also while this
  // player speaks (its next file pauses the song again, as any file does).
  void OperatorContinue();

  std::unique_ptr<cv::IFilterGraph> FilterGraph;
  QTimer* Timer;  // a child of the player

  int Tag = 0;                      // 1 music player, 0 announcement player
  bool PausedPartner = false;       // this player paused Partner's song
  TAudioChain CurrentChain;         // the items still to come
  TfrmPlayAudio* Partner = nullptr;  // the music player, on the announcement player
  TAudioQueue* Queue = nullptr;      // chains to play
  // Hold a file back while the sound output does not work, rather than skip it.
  bool WaitForOutput = false;
  // Called on every try to start a file that got as far as the output: the
  // fault's text when the output did not work, empty when the file started.
  std::function<void(const std::string& Fault)> OnOutputState;

  // Why a file was skipped, as the log says it.
  static constexpr const char* kMissing = "文件不存在";
  static constexpr const char* kNotAFile = "不是普通文件";
  static constexpr const char* kCannotDecode = "无法解码";
  static constexpr const char* kNoOutput = "声音输出不可用";
  static constexpr const char* kFormatRefused = "声音输出不接受该文件的声音格式";
  // Called once for a chain that does not play whole, at its first file that is skipped (a
  // file held back for the output is not), with the chain's seat and title (those of its head),
  // that file and why. A file without a name (a prompt left empty on purpose) is not reported.
  std::function<void(const std::string& Seat, const std::string& Title, const std::string& File,
                     const std::string& Why)>
      OnChainSkipped;
  // The last file of the chain taken last (a song, after its prompt): whether the output took it,
  // or why it was skipped; File empty while it has not been tried.
  struct TOutcome {
    bool Played = false;
    std::string File;
    std::string Why;
  };
  const TOutcome& LastFileOutcome() const { return FLast; }
  // A file for the log: "机器<Seat>，<Title>，文件<File>", then "，原因：<Why>" when Why is given;
  // the seat and title only when there are some; every part escaped.
  static std::string DescribeFile(const std::string& Seat, const std::string& Title, const std::string& File,
                                  const std::string& Why);

 private:
  void ResumePartner();
  // The file of Item could not play: the graph goes; Item is held back when
  // NoOutput and the player waits for the output, else dropped, for Why when
  // the output is not to blame.
  void FileFailed(TAudioChain Item, bool NoOutput, const std::string& Fault, const char* Why = kCannotDecode);
  void ReportOutput(const std::string& Fault);
  // The file of the item tried last was skipped for Why.
  void Skipped(const std::string& File, const char* Why);
  // A new item of the file playing now, to start it over; nullptr when none plays.
  TAudioChain PlayingAgain() const;

  bool FWaiting = false;
  bool FStarted = false;  // the output took the file given to the graph last
  // The file given to the graph last, to be held back whole when the output
  // loses it (or never takes it).
  std::string FPlayingFile, FPlayingName;
  // The chain taken last: its head's seat and title, whether its skip was reported; whether the
  // item tried last is its last.
  std::string FChainSeat, FChainTitle;
  bool FChainReported = false;
  bool FLastItem = false;
  TOutcome FLast;
};
