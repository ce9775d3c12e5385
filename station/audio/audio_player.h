#pragma once
// A sound player: takes sound chains from its queue and plays their files one
// after the other through its filter graph. The station has two: the music
// player (Tag 1) and the announcement player (Tag 0), which pauses its
// partner's song while it speaks and resumes it after its last chain.
//
// Thread contract: everything here, the timer and the graph's events belong
// to the user-interface thread (the one that made the player; it must run a
// Qt event loop). Only Queue is shared: other threads append chains under its
// lock, the player takes the first chain under the same lock.
// Ownership: the player owns its graph and CurrentChain (each item is freed
// once started); Queue and Partner are not owned.

#include <QObject>

#include <cstdint>
#include <memory>

#include "station/audio/filter_graph.h"
#include "station/audio/sound_chain.h"
#include "base/locked_lists.h"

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
  void TimerTimer();
  // The graph's event: the file ended, or it failed while playing and is
  // skipped like a file that cannot be rendered; either way the next tick
  // goes on with the next item.
  void FilterGraphDSEvent(int EventCode, intptr_t Param1, intptr_t Param2);
  // Frees every item still to come; the file playing now plays on.
  void ClearChain();
  // In the middle of its work: a file loaded and playing or paused, items of
  // a chain still to come, or a chain waiting in its queue that the next tick
  // takes.
  bool Busy() const;

  // The operator's pause and continue of the partner's song, called on the
  // announcement player. OperatorPause pauses a playing song; a song that
  // this player paused for an announcement stays paused and is no longer this
  // player's to resume, so the pause holds after the announcement.
  void OperatorPause();
  // OperatorContinue plays a paused song again at once, or, while this player
  // is busy with an announcement, takes it over to resume when the
  // announcement ends, so it never plays over the announcement.
  void OperatorContinue();

  std::unique_ptr<cv::IFilterGraph> FilterGraph;
  QTimer* Timer;  // a child of the player

  int Tag = 0;                      // 1 music player, 0 announcement player
  bool PausedPartner = false;       // this player paused Partner's song
  TBasePlayAudio* CurrentChain = nullptr;
  TfrmPlayAudio* Partner = nullptr;  // the music player, on the announcement player
  TSyncList* Queue = nullptr;        // chains (TBasePlayAudio* heads) to play

 private:
  void ResumePartner();
};
