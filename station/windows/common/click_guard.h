#pragma once
// The 800 ms action guard of the station's grids and buttons: an action goes ahead only when at
// least 800 ms of the 32-bit system tick have passed since the last action it let through. The
// tick wraps at 2^32 like the platform's, so the difference is taken modulo 2^32; Tag starts at
// 0 as the control's Tag did.
//
// Used by every list grid (its row actions and double clicks) and by the announcement buttons
// of the main window, so that an impatient second click does not act, or speak, twice. A value
// type; the owner's thread only (the UI thread).

#include <cstdint>

namespace cv {

class TClickGuard {
 public:
  static constexpr uint32_t IntervalMs = 800;

  // True when Now is at least 800 ms after Tag; Tag then becomes Now. A refused action leaves
  // Tag as it was.
  bool Pass(uint32_t Now) {
    if (!Elapsed(Now)) return false;
    Tag = Now;
    return true;
  }
  // Whether an action at Now would pass, without recording it.
  bool Elapsed(uint32_t Now) const { return static_cast<uint32_t>(Now - Tag) >= IntervalMs; }
  // Records an action that was carried out without asking the guard.
  void Note(uint32_t Now) { Tag = Now; }

  uint32_t Tag = 0;
};

}  // namespace cv
