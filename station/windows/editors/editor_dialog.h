#pragma once
// What the station's catalogue and record windows share (goods, notices, call problems,
// consumables, taking consumables, meter readings): a modal dialog of a fixed size in the
// station's font, framed by the tool-window skin, centred over its owner, closed by Esc and by
// the frame's close box; the content goes into Body() below the caption bar.
//
// Windows whose lists reach the seats only at the station's start set Changed after every
// change that reached the database; whenever such a window closes after a change (a button,
// Esc or the close box) the operator is told once that the station must be restarted.
//
// Main (GUI) thread only. Shown with ShowModal (station/windows/common/modal_window.h).

#include <QDialog>
#include <QString>

#include "station/windows/common/restart_note.h"
#include "station/windows/editors/editor_database.h"

class QLabel;
class QLineEdit;
class QWidget;
class TLabelButton;
class TXWSkinForm;

namespace cv {

// A label of the window's text (never read as markup), named Name.
QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Text);
// One of the windows' flat buttons, named Name, sized to the station's buttons.
TLabelButton* MakeButton(QWidget* Parent, const char* Name, const QString& Caption, int Width = 64);
// A grey, word-wrapped note.
QLabel* MakeNoteLabel(QWidget* Parent, const char* Name, const QString& Text);
// The windows' grey group panel (RGB(201, 201, 201)).
QWidget* MakeGreyPanel(QWidget* Parent, const char* Name);

// Tells the operator that a catalogue key is taken (NameTaken for a name, the barcode message
// for a barcode) and selects the box that holds it. False when nothing is taken.
bool ShowTakenKey(TTakenKey Taken, const char* NameTaken, QLineEdit* BarcodeBox, QLineEdit* NameBox);

}  // namespace cv

class TEditorDialog : public QDialog {
  Q_OBJECT

 public:
  // Client is the window's whole size (the caption bar included); RestartNote tells whether
  // closing after a change shows kRestartNote.
  TEditorDialog(QWidget* Owner, const QString& Caption, int ClientWidth, int ClientHeight, bool RestartNote);

  // Set by every change that reached the database.
  bool Changed = false;

  // The area below the caption bar and inside the frame's edges, where the content goes.
  QWidget* Body() const { return FBody; }
  TXWSkinForm* XWSkinForm1 = nullptr;

  void done(int Result) override;

 private:
  QWidget* FBody = nullptr;
  bool FRestartNote = false;
  bool FNoteShown = false;
};
