#pragma once
// The station service's shared objects: the logged-in seats, the request
// texts and the song queue waiting for the main window, and the sound output.
// The names below only point at them: the station runtime (station_runtime.h)
// owns them, from the start of the station service to its stop.
//
// Thread contract: the globals are set and cleared on the user-interface
// thread while no other thread runs. The shared lists are used from the
// service's data thread and the user-interface thread, each only under its
// own lock; no thread holds two of these locks at once.

#include <string>

#include "station/db/station_settings.h"
#include "protocol/records.h"
#include "base/locked_maps.h"
#include "base/locked_lists.h"
#include "station/service/song_queue.h"

class TAudioPlayAuto;

// Logged-in seats by client id and by name (the seat server owns the
// TComputer records they point at).
extern TIntHashList* ComputersById;
extern TStrHashList* ComputersByName;
// Request texts waiting for the main window.
extern TSyncStringList* RequestTexts;
// Requested songs not yet finished, in request order (owns them).
extern TSongQueue* SongQueue;
// The sound output.
extern TAudioPlayAuto* StnAudio;
// Advertisement addresses sent to every seat at login; empty unless set.
extern std::string StnAdUrl;

// Under SongQueue's lock: frees every TMusic, last to first, and empties it.
void ClearSongQueue();
// Under SongQueue's lock: frees and removes the entry at Index; an Index
// outside 0 .. count - 1 does nothing.
void DeleteSongQueueItem(int Index);
// The same on a song queue of the caller's (the main window's, which a test
// may give its own), under that queue's lock.
void ClearSongQueue(TSongQueue& Queue);
void DeleteSongQueueItem(TSongQueue& Queue, int Index);
