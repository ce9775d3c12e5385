#include "station/service/station_globals.h"

TIntHashList* ComputersById = nullptr;
TStrHashList* ComputersByName = nullptr;
TSyncStringList* RequestTexts = nullptr;
TSyncList* SongQueue = nullptr;
TAudioPlayAuto* StnAudio = nullptr;
std::string StnAdUrl;

void ClearSongQueue() { ClearSongQueue(*SongQueue); }

void DeleteSongQueueItem(int Index) { DeleteSongQueueItem(*SongQueue, Index); }

void ClearSongQueue(TSyncList& Queue) {
  cv::TLockGuard guard(Queue);
  for (int i = Queue.Count() - 1; i >= 0; --i) delete Queue.ItemAs<TMusic>(i);
  Queue.Clear();
}

void DeleteSongQueueItem(TSyncList& Queue, int Index) {
  cv::TLockGuard guard(Queue);
  if (Index < 0 || Index >= Queue.Count()) return;
  delete Queue.ItemAs<TMusic>(Index);
  Queue.Delete(Index);
}
