#pragma once
// How the station opens its management windows: created with the main window as owner, shown
// modally, freed when closed, also when its creation throws. An error that ends the creation is
// shown once with its own text (desktop/error_boundary.h) and the window does not open. While
// the window runs, every handler of it catches at its own edge (GuardedConnect, Guarded), so no
// error crosses its event loop.
//
// Used by the main window's toolbar (one call per button) and by any window that opens another.
// Main (GUI) thread only. While the window runs, the owner's timers and posted messages go on.

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

namespace cv {

// Runs Create (which makes the window with Owner as its parent), then its exec(), and frees it.
// Returns exec()'s result, or QDialog::Rejected when the window could not be made.
int ShowModalWindow(QWidget* Owner, const std::function<std::unique_ptr<QDialog>(QWidget* Owner)>& Create);

// The usual case: TWindow(Owner, Args...).
template <class TWindow, class... TArgs>
int ShowModal(QWidget* Owner, TArgs&&... Args) {
  return ShowModalWindow(Owner, [&](QWidget* O) -> std::unique_ptr<QDialog> {
    return std::make_unique<TWindow>(O, std::forward<TArgs>(Args)...);
  });
}

}  // namespace cv
