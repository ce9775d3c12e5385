#pragma once
// The character filter of a typed box, as the settings windows' key-press handlers work: a
// character that Allowed refuses is discarded before the box sees it. Enter is a character too:
// when OnEnter is given it runs and the key goes no further (so it never reaches a dialog's
// buttons); otherwise Enter is let through only when Allowed takes '\r'. Esc and Tab always pass,
// because they belong to the window (closing, moving the focus). Keys without a character
// (arrows), Delete and the box's own shortcuts (Ctrl+A selects all, controls/edit_shortcuts.h)
// pass; text that arrives by pasting passes too, so the owner still reads the box strictly.
//
// An editable combo box has the focus itself and hands its keys straight to its line edit, past
// any filter there, so for a combo box both are watched.
//
// Main (GUI) thread only; a child of the box it filters.

#include <QChar>
#include <QObject>

#include <functional>

class QWidget;

namespace cv {

class TKeyCharFilter : public QObject {
 public:
  TKeyCharFilter(QWidget* Box, std::function<bool(QChar)> Allowed, std::function<void()> OnEnter = {});

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::function<bool(QChar)> Allowed_;
  std::function<void()> OnEnter_;
};

}  // namespace cv
