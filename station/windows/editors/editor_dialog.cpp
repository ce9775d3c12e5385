/*
 * Provides the helpers that make the editors' labels, buttons, notes and grey panels, and the
 * message for a taken catalogue key, together with the shared dialog shell. The constructor fixes
 * the size, puts the skin frame on the window and places a body widget inside margins that clear
 * the frame's caption bar and edges. done is the single exit through which every close passes, and
 * it is where the restart note is shown.
 */
#include "station/windows/editors/editor_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/message_box.h"
#include "controls/dialog_frame.h"
#include "controls/label_button.h"
#include "desktop/error_boundary.h"
#include "station/windows/common/station_font.h"

namespace {

// The tool frame's caption bar, and the edges of its picture around the content.
constexpr int kCaptionHeight = 24;
constexpr int kEdge = 3;

}  // namespace

namespace cv {

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Text) {
  auto* l = new QLabel(Text, Parent);
  l->setObjectName(QString::fromLatin1(Name));
  // Plain text keeps any angle brackets in the text from being read as markup.
  l->setTextFormat(Qt::PlainText);
  return l;
}

TLabelButton* MakeButton(QWidget* Parent, const char* Name, const QString& Caption, int Width) {
  auto* b = new TLabelButton(Parent);
  b->setObjectName(QString::fromLatin1(Name));
  b->SetCaption(Caption);
  // Every button is 24 pixels high; only the width varies.
  b->setFixedSize(Width, 24);
  return b;
}

QLabel* MakeNoteLabel(QWidget* Parent, const char* Name, const QString& Text) {
  QLabel* l = MakeLabel(Parent, Name, Text);
  l->setWordWrap(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, QColor(88, 88, 88));
  l->setPalette(pal);
  return l;
}

bool ShowTakenKey(TTakenKey Taken, const char* NameTaken, QLineEdit* BarcodeBox, QLineEdit* NameBox) {
  if (Taken == TTakenKey::None) return false;
  const bool barcode = Taken == TTakenKey::Barcode;
  ShowMessageBox(barcode ? "您录入的条码已存在，请重新录入！" : NameTaken, MB_ICONINFORMATION);
  // The box that holds the taken key is selected and focused so the operator can retype it at
  // once.
  QLineEdit* box = barcode ? BarcodeBox : NameBox;
  box->selectAll();
  box->setFocus();
  return true;
}

QWidget* MakeGreyPanel(QWidget* Parent, const char* Name) {
  auto* panel = new QWidget(Parent);
  panel->setObjectName(QString::fromLatin1(Name));
  panel->setAutoFillBackground(true);
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, QColor(201, 201, 201));
  panel->setPalette(pal);
  return panel;
}

}  // namespace cv

TEditorDialog::TEditorDialog(QWidget* Owner, const QString& Caption, int ClientWidth, int ClientHeight,
                             bool RestartNote)
    : QDialog(Owner), FRestartNote(RestartNote) {
  setWindowTitle(Caption);
  setFont(cv::StationFont(9));
  setFixedSize(ClientWidth, ClientHeight);
  XWSkinForm1 = new TXWSkinForm(this);
  XWSkinForm1->setObjectName(QStringLiteral("XWSkinForm1"));
  XWSkinForm1->SetFormMode(fmTool);

  auto* outer = new QVBoxLayout(this);
  // The fixed size covers the whole window, so a window 300 pixels high leaves 300 - 27 - 3 = 270
  // pixels for the body.
  outer->setContentsMargins(kEdge, kCaptionHeight + kEdge, kEdge, kEdge);
  outer->setSpacing(0);
  FBody = new QWidget(this);
  FBody->setObjectName(QStringLiteral("Body"));
  outer->addWidget(FBody);
  // Raised after the body exists, the frame is stacked above it.
  XWSkinForm1->raise();
}

void TEditorDialog::done(int Result) {
  // Every way of closing comes here: the buttons, Esc (reject) and the close box (closeEvent).
  if (FRestartNote && Changed && !FNoteShown) {
    FNoteShown = true;
    cv::Guarded([] { ShowMessageBox(cv::kRestartNote, cv::MB_ICONINFORMATION); });
  }
  QDialog::done(Result);
}
