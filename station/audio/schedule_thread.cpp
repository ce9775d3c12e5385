/*
 * Loops until terminated: each pass compares the clock's hh:mm with the last one seen, runs
 * CheckSchedule only on a new minute, then sleeps WaitMs.
 */
#include "station/audio/schedule_thread.h"

#include "station/audio/announcement_schedule.h"
#include "base/clock.h"

TPlayAudioEngine::TPlayAudioEngine(std::string Folder, TAudioSchedule* Schedule, TAudioQueue* Queue,
                                   std::uint32_t WaitMs)
    : Folder(std::move(Folder)), Schedule_(Schedule), Queue_(Queue), WaitMs_(WaitMs) {
  Start();  // the class is final: nothing is left to construct
}

TPlayAudioEngine::~TPlayAudioEngine() {
  Terminate();
  // Without this wake the thread could sleep up to WaitMs before seeing Terminated.
  Event_.SetEvent();
  WaitFor();
}

void TPlayAudioEngine::Execute() {
  while (!Terminated()) {
    const std::string minute = cv::FormatHourMinute(cv::Now());
    if (minute != LastMinute_) {
      LastMinute_ = minute;
      CheckSchedule(Folder, *Schedule_, *Queue_);
    }
    Event_.WaitFor(WaitMs_);
  }
}
