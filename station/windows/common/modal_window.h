#pragma once
// How the station opens its management windows: created with the main window as owner, shown
// modally, freed when closed, also when its creation or its work throws. An error that escapes
// the window is shown as "操作失败：" + the error's text, so it never crosses the event loop.
//
// Used by the main window's toolbar (one call per button) and by any window that opens another.
// Main (GUI) thread only. While the window runs, the owner's timers and posted messages go on.

#include <QDialog>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace cv {

// Shows the text of an error that ended an operation.
void ShowOperationError(const std::string& What);

// Runs Create (which makes the window with Owner as its parent), then its exec(), and frees it.
// Returns exec()'s result, or QDialog::Rejected when the window could not be made or failed.
int ShowModalWindow(QWidget* Owner, const std::function<std::unique_ptr<QDialog>(QWidget* Owner)>& Create);

// The usual case: TWindow(Owner, Args...).
template <class TWindow, class... TArgs>
int ShowModal(QWidget* Owner, TArgs&&... Args) {
  return ShowModalWindow(Owner, [&](QWidget* O) -> std::unique_ptr<QDialog> {
    return std::make_unique<TWindow>(O, std::forward<TArgs>(Args)...);
  });
}

}  // namespace cv
