#pragma once
// The spoken calls of the main window's right-hand panel: "呼叫同事" (a role prompt, the machine's
// characters, "号机") and "空机广播" (the free machines' characters with a pause between two,
// after or before the prompt). Every call is one chain of files of the sound folder "其它播音",
// handed to the announcement player, which pauses a playing song while it speaks.
//
// The two edits take only what a machine number is made of as typed keys (digits, letters and
// the few signs between the capital and small letters; "." too in the free machines' edit);
// Enter selects their text. Each "广播" is guarded against a second click within 800 ms.
//
// User-interface thread only. Made and owned by TfrmMainStation, whose right-hand panel it fills
// in above the recordings list; the audio output of the window's context must outlive its use.

#include <QObject>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

#include "station/windows/common/click_guard.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class TLabelButton;
class TXWNavBar;
class TfrmMainStation;

namespace cv {

// Whether a typed character is let into a machine number edit: backspace, 0 to 9, and codes 0x41
// to 0x7A; "." too when AllowDot.
bool MachineNumberKey(QChar Key, bool AllowDot);

// The staff call's files in Folder (with its trailing separator): the prompt of Role (0 网管, 1
// 技术员, 2 服务员, 3 主管, 4 经理, 5 清洁工), one file per character of Machine, "号机.wav".
std::vector<std::string> StaffCallFiles(const std::string& Folder, int Role, std::string_view Machine);

// The machine numbers of a free-machine text: split at ".", empty parts dropped, a part equal to
// one taken before (letter case aside) dropped, the order kept.
QStringList FreeMachineNumbers(const QString& Text);

// The free-machine announcement's files in Folder: with the prompt first "要上网的朋友请到.wav",
// then each number's characters with "播音间隔.wav" between two numbers, and "号机.wav"; with the
// prompt after, the numbers so and "号机是空机.wav". Numbers must not be empty.
std::vector<std::string> FreeMachineFiles(const std::string& Folder, const QStringList& Numbers, bool PromptFirst);

}  // namespace cv

class TStaffCalls : public QObject {
  Q_OBJECT

 public:
  // Builds "呼叫同事" and "空机广播" at the top of the window's right-hand panel.
  explicit TStaffCalls(TfrmMainStation& Window);
  ~TStaffCalls() override;

  // "广播" of "呼叫同事".
  void LabelButton1Click();
  // "广播" of "空机广播".
  void LabelButton2Click();

  TXWNavBar* XWNavBar3 = nullptr;  // "呼叫同事"
  QComboBox* ComboBox1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  TLabelButton* LabelButton1 = nullptr;
  TXWNavBar* XWNavBar2 = nullptr;  // "空机广播"
  QRadioButton* RadioButton1 = nullptr;  // "提示语在前"
  QRadioButton* RadioButton2 = nullptr;  // "提示语在后"
  QLineEdit* Edit2 = nullptr;
  TLabelButton* LabelButton2 = nullptr;

 protected:
  // The key filters of Edit1 and Edit2.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Announce(const std::vector<std::string>& Files);
  static void SelectAndFocus(QLineEdit* Edit);

  TfrmMainStation& W;
  cv::TClickGuard FGuard1, FGuard2;  // the Tags of LabelButton1 and LabelButton2
};
