#pragma once
// TfrmStationSet ("工作站设置"), the editor of the station's 41 settings (T12, group 0): the ten
// prompt sound files of the calls, songs and purchases (picked from the program folder's
// "其它播音" and tried on the announcement player), the hours in which seats may request songs,
// the voice options and the limits that the seats enforce. Every value is loaded when the window
// opens; "保存" writes all of them back in one transaction (updates only: a missing row stays
// missing), shows the restart note and closes. "放弃", Esc and the close box leave T12 as it was.
// Enter in the number boxes selects their text and never presses "保存".
//
// Setting ids and controls: 1..10 Edit1..Edit10 (in GroupBox1, read-only, each with a pick
// button SpeedButton(2k-1) and a test button SpeedButton(2k), SpeedButton2 and SpeedButton1 for
// id 1); 11..34 CheckBox3..CheckBox26 for the hours 0..23 (in GroupBox3); 35 Edit11; 36
// CheckBox1; 37 CheckBox2; 38 RadioButton1 ("1") or RadioButton2 ("0"); 39 Edit12; 40
// CheckBox27; 41 Edit13.
//
// Main (GUI) thread only. Modal, owned by the main window.

#include <QDialog>

#include <string>

#include "station/windows/settings/settings_window_context.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class TLabelButton;
class TXWSkinForm;

class TfrmStationSet : public QDialog {
  Q_OBJECT

 public:
  // FormCreate: every setting is loaded (a database error throws, and the window is not made).
  TfrmStationSet(QWidget* Owner, cv::TSettingsWindowContext Context);

  // The prompt file edit of id 1..10, the hour box of id 11..34 (found by name, as the ids
  // say); nullptr for another id.
  QLineEdit* PromptEdit(int Id) const;
  QCheckBox* HourBox(int Id) const;

  void SpeedButton2Click(int Id);  // pick the prompt file of Id
  void SpeedButton1Click(int Id);  // try the prompt file of Id
  void LabelButton1Click();        // "保存"
  void LabelButton2Click();        // "放弃"

  // Components, named as the window names them.
  TXWSkinForm* XWSkinForm1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;  // prompt files
  QGroupBox* GroupBox2 = nullptr;  // call options
  QGroupBox* GroupBox3 = nullptr;  // song options
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QCheckBox* CheckBox27 = nullptr;
  QLineEdit* Edit11 = nullptr;
  QLineEdit* Edit12 = nullptr;
  QLineEdit* Edit13 = nullptr;
  TLabelButton* LabelButton1 = nullptr;
  TLabelButton* LabelButton2 = nullptr;

 private:
  void BuildLayout();
  void BuildPromptGroup();
  void BuildCallGroup();
  void BuildSongGroup();
  void FormCreate();
  // The value the window writes for Id (1..41); false when no control holds Id.
  bool ValueOf(int Id, std::string& Value) const;

  cv::TSettingsWindowContext FContext;
};
