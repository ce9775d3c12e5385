#pragma once
// TfrmOptSet: the station address dialog. The seat shows it once, at start,
// when it knows no station address; what it accepts is what the connect can
// use (cv::ParseStationIP) and a port from 1024 to 49151. Used by the seat
// program through cv::AskStationAddress.
//
// User-interface thread only. Modal; created, shown and freed by its caller.

#include <QDialog>

#include <string>

class QKeyEvent;
class QLabel;
class QLineEdit;
class TLabelButton;
class TXWSkinForm;

class TfrmOptSet : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmOptSet(QWidget* Parent = nullptr);

  // "确认": checks the boxes, shows the notices and closes with Accepted; an
  // invalid box keeps the dialog open with that box selected.
  void LabelButton1Click();
  // "取消": closes with Rejected.
  void LabelButton2Click();

  // The port box as a decimal number; 0 when it is not one.
  int PortValue() const;

  TXWSkinForm* XWSkinForm1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLineEdit* Edit1;  // station IP address
  QLineEdit* Edit2;  // port
  TLabelButton* LabelButton1;
  TLabelButton* LabelButton2;

 protected:
  // Esc does not close the dialog (it has no such key); the buttons and the
  // close box do.
  void keyPressEvent(QKeyEvent* E) override;
};

namespace cv {

// Shows TfrmOptSet modally. True when confirmed: IP then holds the address
// box and Port the port as a decimal number.
bool AskStationAddress(std::string& IP, std::string& Port);

}  // namespace cv
