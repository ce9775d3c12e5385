#pragma once
// The schedule thread: once a minute (on the first pass at once) it queues
// the announcements of the daily schedule that are due in that minute.
//
// Thread contract: created and destroyed by the audio output on the
// user-interface thread; the thread itself reads Schedule and appends to
// Queue, each under its own lock. Neither list is owned: both must outlive
// the engine, whose destruction ends the thread.

#include <cstdint>
#include <string>

#include "base/event.h"
#include "base/thread.h"
#include "station/audio/sound_chain.h"

class TPlayAudioEngine final : public cv::TThread {
 public:
  // Starts the thread at once. WaitMs is how long it sleeps between looks at
  // the clock (tests shorten it); it acts only when the minute has changed.
  TPlayAudioEngine(std::string Folder, TAudioSchedule* Schedule, TAudioQueue* Queue,
                   std::uint32_t WaitMs = 1000);
  // Asks the thread to end, wakes it and waits for it.
  ~TPlayAudioEngine() override;

  const std::string Folder;  // the sound folder, with its trailing separator

 protected:
  void Execute() override;

 private:
  TAudioSchedule* Schedule_;
  TAudioQueue* Queue_;
  const std::uint32_t WaitMs_;
  cv::TEvent Event_{false, false};  // auto-reset; set only to end the thread
  std::string LastMinute_;          // "hh:mm" of the last check; the thread's own
};
