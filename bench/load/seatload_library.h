#pragma once
// The "library" scenario of seatload: a café with a large song library. The
// tool writes Songs songs into a program folder of its own (Home/library,
// made from the delivered files), each row of the list RowBytes bytes in the
// wire code page (long paths), then measures:
//   - the station's start: from its process start to its listening;
//   - a real seat (the seat's own protocol client, which joins the parts and
//     merges every row into its lists): from its connect and login to all
//     six lists held, Repeat times, each a new seat;
//   - how many songs the seat holds (all, or the cut at what a seat accepts).
//
// Threads: RunLibrary runs on the caller's thread; the seat's connection
// thread runs inside it and is stopped before it returns.

#include <functional>
#include <string>

namespace cvload {

struct TLibraryOptions {
  std::string Spawn;  // cvstationd
  std::string Home;   // the scenario's folder is Home/library
  int Songs = 100000;
  int RowBytes = 200;
  int Repeat = 3;
  int TimeoutSeconds = 120;  // longest wait for the start and for one login
};

// Report lines: Key, Value, Unit, Decimals; and notes (Key, Text).
using TRowOut = std::function<void(const std::string&, double, const std::string&, int)>;
using TNoteOut = std::function<void(const std::string&, const std::string&)>;

// 0 when the station started and every seat held its lists, 1 otherwise.
int RunLibrary(const TLibraryOptions& Options, const TRowOut& Row, const TNoteOut& Note);

}  // namespace cvload
