#pragma once
// The station's sound output (held in StnAudio): the music player, the
// announcement player, their queues, the daily announcement schedule and the
// schedule thread, and the two entry points through which the station plays
// sound.
//
// Thread contract: construction, destruction, LoadSchedule and the players
// belong to the user-interface thread. AddAnnouncement is safe from any
// thread, as is AddPrompt; AddSong is called from the user-interface thread. Each holds the
// queue's lock only for the one append.
// Ownership: everything below is owned; a chain handed in belongs to the
// queue from then on. The members are
// declared so that destruction frees them in the order the destructor
// spells out: the schedule thread first, then each player before the queue
// it takes from.
//
// The music player holds a song back while the sound output does not work
// (see TfrmPlayAudio); OutputFault says what the players last found.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "station/audio/audio_player.h"
#include "station/audio/sound_chain.h"
#include "station/audio/schedule_thread.h"

class TAudioPlayAuto {
 public:
  using TGraphFactory = std::function<std::unique_ptr<cv::IFilterGraph>()>;

  // Builds the music player, the queues, the schedule thread (running at
  // once over an empty schedule) and the announcement player; both players
  // tick every 10 ms from then on. MakeGraph makes each player's graph: by
  // default a cv::TFilterGraph on the configured audio sink.
  explicit TAudioPlayAuto(std::string ProgramDir, TGraphFactory MakeGraph = {});
  // Stops the schedule thread, then frees the announcement player, the
  // schedule, the announcement queue, the music player and the music queue,
  // with every chain still waiting.
  ~TAudioPlayAuto();
  TAudioPlayAuto(const TAudioPlayAuto&) = delete;
  TAudioPlayAuto& operator=(const TAudioPlayAuto&) = delete;

  // Fills the schedule from T8 of StnDataModule. A database error (or no
  // database module) propagates; the schedule is then unchanged.
  void LoadSchedule();
  // Append Chain to the announcement or the music queue (an empty one is
  // ignored).
  void AddAnnouncement(TAudioChain Chain);
  void AddSong(TAudioChain Chain);
  // A seat's voice prompt and its repeats, to the announcement queue as QueuePrompt bounds it:
  // false (the chains go) while a prompt of the same Seat and Kind waits or the queue holds
  // MAX_WAITING_PROMPTS prompts. Safe from any thread.
  bool AddPrompt(const std::string& Seat, const std::string& Kind, std::vector<TAudioChain> Copies);

  // Why the sound output did not work when a player last tried to start a
  // file; empty when that file started (or nothing was tried yet).
  const std::string& OutputFault() const { return FOutputFault; }

  const std::string ProgramDir;

  // In the order of construction; destroyed from the last.
  std::unique_ptr<TAudioQueue> MusicQueue;
  std::unique_ptr<TfrmPlayAudio> MusicPlayer;
  std::unique_ptr<TAudioQueue> AnnounceQueue;
  std::unique_ptr<TAudioSchedule> Schedule;
  std::unique_ptr<TPlayAudioEngine> Engine;  // over Schedule and AnnounceQueue
  std::unique_ptr<TfrmPlayAudio> AnnouncePlayer;

 private:
  std::string FOutputFault;
};
