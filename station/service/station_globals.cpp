#include "station/service/station_globals.h"

TIntHashList* ComputersById = nullptr;
TStrHashList* ComputersByName = nullptr;
TSyncStringList* RequestTexts = nullptr;
TSyncList* SongQueue = nullptr;
TAudioPlayAuto* StnAudio = nullptr;
std::string StnAdUrl;

void ClearSongQueue() {
  cv::TLockGuard guard(*SongQueue);
  for (int i = SongQueue->Count() - 1; i >= 0; --i) delete SongQueue->ItemAs<TMusic>(i);
  SongQueue->Clear();
}

void DeleteSongQueueItem(int Index) {
  cv::TLockGuard guard(*SongQueue);
  if (Index < 0 || Index >= SongQueue->Count()) return;
  delete SongQueue->ItemAs<TMusic>(Index);
  SongQueue->Delete(Index);
}
