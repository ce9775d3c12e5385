#pragma once
// The station's song queue: the requested songs not yet finished, in request
// order. The main window appends and plays them; the data thread reads them
// for the seats' song list. The list owns its songs.

#include "base/locked_lists.h"
#include "protocol/records.h"

using TSongQueue = TSyncObjectList<TMusic>;
