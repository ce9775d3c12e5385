#pragma once
// Records shared by the station and the seat: a logged-in seat and a song.
// Plain values without locks: each lives in one owning container (the
// station's ComputersById or SongQueue, a seat's lists) and is read under
// that container's lock.

#include <cstdint>
#include <string>

// The station's record of a logged-in seat. Made by the login handler, owned
// by ComputersById, freed when its connection ends.
struct TComputer {
  std::string Name;       // trimmed computer name of its login
  std::string IP;         // dotted address of its connection
  int ClientId = 0;       // engine id of its connection
  std::string LoginTime;  // "hh:mm"
};

// One song. The station fills Name, Category, Computer and RequestTime for a
// queued request; a seat fills FileName for its song library and RequestTick
// for its own request history.
struct TMusic {
  std::string Name;
  std::string Category;
  std::string FileName;      // path of the song file on the station's disk
  std::string RequestTime;   // the request text's dtNow (station)
  uint32_t RequestTick = 0;  // tick count of the seat's own request (seat)
  std::string Computer;      // name of the requesting seat
};
