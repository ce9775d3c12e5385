/*
 * Defines the shared global names, each null until the station runtime points it at its object,
 * and the song queue helpers, which lock the queue they change.
 */
#include "station/service/station_globals.h"

TIntHashList* ComputersById = nullptr;
TStrHashList* ComputersByName = nullptr;
TSyncStringList* RequestTexts = nullptr;
TSongQueue* SongQueue = nullptr;
TAudioPlayAuto* StnAudio = nullptr;
std::string StnAdUrl;

// Dereferences SongQueue, so it may run only while the runtime has set it.
void ClearSongQueue() { ClearSongQueue(*SongQueue); }

void DeleteSongQueueItem(int Index) { DeleteSongQueueItem(*SongQueue, Index); }

void ClearSongQueue(TSongQueue& Queue) {
  cv::TLockGuard guard(Queue);
  Queue.Clear();
}

void DeleteSongQueueItem(TSongQueue& Queue, int Index) {
  cv::TLockGuard guard(Queue);
  if (Index < 0 || Index >= Queue.Count()) return;
  Queue.Delete(Index);
}
