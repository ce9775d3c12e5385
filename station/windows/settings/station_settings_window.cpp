/*
 * Builds the station settings dialog and moves the 41 settings between its controls and T12 rows
 * of group 0. The constructor lays out three group boxes and the two buttons, then FormCreate
 * loads each row into the control that owns its id. PromptEdit and HourBox find controls by object
 * name, and ValueOf reverses the id-to-control mapping for saving. "保存" collects every value and
 * updates the existing rows in one WriteDatabase transaction. The pick and test buttons of each
 * prompt row act on that row's id.
 */
#include "station/windows/settings/station_settings_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/message_box.h"
#include "controls/label_button.h"
#include "controls/skin_pictures.h"
#include "desktop/error_boundary.h"
#include "protocol/text_numbers.h"
#include "station/audio/sound_chain.h"
#include "station/db/data_module.h"
#include "station/db/station_settings.h"
#include "station/windows/common/station_pictures.h"
#include "station/windows/common/window_database.h"
#include "station/windows/settings/key_char_filter.h"
#include "station/windows/settings/sound_folder_path.h"
#include "station/windows/settings/tool_window.h"

namespace {

// ValueOf maps each id from 1 to this count to a control, so a save collects all 41 values.
constexpr int kSettingCount = 41;
// Ids 11 to 34 are the 24 hour boxes, one for each hour from 0 to 23.
constexpr int kFirstHourId = 11;
constexpr int kLastHourId = 34;

// Indexed by id - 1 for the prompt ids 1 to 10, top to bottom.
const char* const kPromptLabels[10] = {
    "呼叫网管前置提示音：",   "呼叫网管后置提示音：",   "呼叫服务员前置提示音：", "呼叫服务员后置提示音：",
    "呼叫技术员前置提示音：", "呼叫技术员后置提示音：", "播放点歌前置提示音：",   "播放点歌后置提示音：",
    "购买商品请求前置提示音：", "购买商品请求后置提示音："};

// The window's grey, which its group boxes share.
const QColor kPanelGrey = cv::ColorFromTColor(0xC9C9C9);

// A Width of 0 sizes the label to its text; the height is always 22. Plain text keeps a caption
// from being read as rich text.
QLabel* MakeLabel(QWidget* Parent, const QString& Text, int X, int Y, int Width = 0,
                  Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* l = new QLabel(Text, Parent);
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Align);
  if (Width > 0)
    l->setGeometry(X, Y, Width, 22);
  else {
    l->adjustSize();
    l->setGeometry(X, Y, l->width(), 22);
  }
  return l;
}

QGroupBox* MakeGroup(QWidget* Parent, const char* Name, const char* Title, const QRect& Bounds) {
  auto* g = new QGroupBox(QString::fromUtf8(Title), Parent);
  g->setObjectName(QString::fromLatin1(Name));
  g->setGeometry(Bounds);
  // Without auto-fill the palette's Window colour would not be painted behind the group.
  g->setAutoFillBackground(true);
  QPalette pal = g->palette();
  pal.setColor(QPalette::Window, kPanelGrey);
  g->setPalette(pal);
  return g;
}

// A number box of at most two characters: typed characters other than digits are dropped (the
// seats read what is stored, falling back to their own values); Enter selects the text and goes
// no further. A longer value loaded from T12 is shown whole and saved back as it was.
QLineEdit* MakeNumberBox(QWidget* Parent, const char* Name, const char* Default, int X, int Y) {
  auto* e = new QLineEdit(QString::fromLatin1(Default), Parent);
  e->setObjectName(QString::fromLatin1(Name));
  e->setGeometry(X, Y, 30, 22);
  e->setAlignment(Qt::AlignCenter);
  // The validator caps typed text at two characters of any kind. Which characters get in is left
  // to the key filter below, where QChar(8) is Backspace.
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,2}")), e));
  new cv::TKeyCharFilter(
      e, [](QChar c) { return c == QChar(8) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); },
      [e] { e->selectAll(); });
  return e;
}

// FormCreate treats only the exact text "1" as on, so these are the only two values written for
// boolean settings.
std::string Flag(bool On) { return On ? "1" : "0"; }

}  // namespace

// The controls are built before the database check because FormCreate fills them. A null data
// module throws before anything is read.
TfrmStationSet::TfrmStationSet(QWidget* Owner, cv::TSettingsWindowContext Context)
    : QDialog(Owner), FContext(std::move(Context)) {
  BuildLayout();
  if (FContext.DataModule == nullptr) throw std::runtime_error("数据库未打开");
  FormCreate();
}

void TfrmStationSet::BuildLayout() {
  XWSkinForm1 = cv::SetUpToolWindow(*this, "frmStationSet", "工作站设置", QSize(790, 482));
  BuildPromptGroup();
  BuildCallGroup();
  BuildSongGroup();

  LabelButton1 = new TLabelButton(this);
  LabelButton1->setObjectName(QStringLiteral("LabelButton1"));
  LabelButton1->SetCaption(QStringLiteral("保存"));
  // 保存 spans from width-152 to width-88 and 放弃 from width-76 to width-12, which leaves 12 pixels
  // between them and at the right edge.
  LabelButton1->setGeometry(width() - 12 - 140, 446, 64, 24);
  cv::GuardedConnect(LabelButton1, &TLabelButton::OnClick, this, &TfrmStationSet::LabelButton1Click);
  LabelButton2 = new TLabelButton(this);
  LabelButton2->setObjectName(QStringLiteral("LabelButton2"));
  LabelButton2->SetCaption(QStringLiteral("放弃"));
  LabelButton2->setGeometry(width() - 12 - 64, 446, 64, 24);
  cv::GuardedConnect(LabelButton2, &TLabelButton::OnClick, this, &TfrmStationSet::LabelButton2Click);
}

void TfrmStationSet::BuildPromptGroup() {
  GroupBox1 = MakeGroup(this, "GroupBox1", "客户呼叫前后置提示音", QRect(10, 32, 436, 404));
  const QImage pick = cv::LoadStationPicture(QStringLiteral("speedpick"));
  const QImage play = cv::LoadStationPicture(QStringLiteral("speedplay"));
  for (int id = 1; id <= 10; ++id) {
    // Rows are 37 pixels apart, so id 10 sits at y = 26 + 9 * 37 = 359.
    const int y = 26 + (id - 1) * 37;
    MakeLabel(GroupBox1, QString::fromUtf8(kPromptLabels[id - 1]), 8, y, 154, Qt::AlignRight | Qt::AlignVCenter);
    auto* edit = new QLineEdit(GroupBox1);
    edit->setObjectName(QStringLiteral("Edit%1").arg(id));
    edit->setReadOnly(true);
    edit->setGeometry(164, y, 206, 22);
    // Pick and test buttons: SpeedButton2 and SpeedButton1 for id 1, then 2k-1 and 2k.
    const int pickNo = id == 1 ? 2 : 2 * id - 1;
    // Id 1 swaps the general pattern, which would otherwise give pick 1 and test 2. Id 3, for
    // example, gets pick SpeedButton5 and test SpeedButton6.
    const int testNo = id == 1 ? 1 : 2 * id;
    struct TSpeed {
      int No;
      const QImage* Picture;
      const char* Hint;
      // Both handlers take the prompt id, so one member pointer type serves the pick and the test
      // button.
      void (TfrmStationSet::*Click)(int);
    };
    int x = 376;
    for (const TSpeed& s : {TSpeed{pickNo, &pick, "选择语音文件", &TfrmStationSet::SpeedButton2Click},
                            TSpeed{testNo, &play, "播放测试", &TfrmStationSet::SpeedButton1Click}}) {
      auto* b = new QToolButton(GroupBox1);
      b->setObjectName(QStringLiteral("SpeedButton%1").arg(s.No));
      b->setProperty("Tag", id);
      b->setAutoRaise(true);
      b->setFocusPolicy(Qt::NoFocus);
      b->setIcon(QIcon(QPixmap::fromImage(*s.Picture)));
      b->setToolTip(QString::fromUtf8(s.Hint));
      b->setGeometry(x, y, 24, 22);
      x += 26;
      // s and id are captured by value, so each button still calls its own handler with its own id
      // after the loop has ended.
      cv::GuardedConnect(b, &QToolButton::clicked, this, [this, s, id] { (this->*s.Click)(id); });
    }
  }
}

void TfrmStationSet::BuildCallGroup() {
  GroupBox2 = MakeGroup(this, "GroupBox2", "客户呼叫常规选项", QRect(456, 32, 324, 176));
  auto check = [this](const char* Name, const char* Caption, int Y) {
    auto* c = new QCheckBox(QString::fromUtf8(Caption), GroupBox2);
    c->setObjectName(QString::fromLatin1(Name));
    c->setGeometry(12, Y, 304, 20);
    return c;
  };
  CheckBox1 = check("CheckBox1", "启用语音播放", 22);
  CheckBox2 = check("CheckBox2", "一次呼叫播放两次（不勾选播放一次）", 46);
  RadioButton1 = new QRadioButton(QStringLiteral("完整播放（如A018 直接播出 A 1 8）"), GroupBox2);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setGeometry(12, 70, 304, 20);
  RadioButton2 = new QRadioButton(QStringLiteral("数值播放（如A018B123 只播出 1 8）"), GroupBox2);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton2->setGeometry(12, 94, 304, 20);
  // RadioButton2 is the state for "0" of id 38. It stays checked unless T12 holds "1".
  RadioButton2->setChecked(true);
  QLabel* before = MakeLabel(GroupBox2, QStringLiteral("两次呼叫最小时间间隔"), 14, 118);
  // The box is placed 4 pixels past the label's fitted width, so the layout follows the caption's
  // measured length.
  Edit12 = MakeNumberBox(GroupBox2, "Edit12", "30", before->x() + before->width() + 4, 118);
  MakeLabel(GroupBox2, QStringLiteral("秒"), Edit12->x() + Edit12->width() + 4, 118);
  CheckBox27 = check("CheckBox27", "强制购买商品，必须填写付款金额", 146);
}

void TfrmStationSet::BuildSongGroup() {
  GroupBox3 = MakeGroup(this, "GroupBox3", "点歌选项", QRect(456, 216, 324, 220));
  MakeLabel(GroupBox3, QStringLiteral("请勾选允许客户点歌的时段"), 12, 20);
  for (int hour = 0; hour < 24; ++hour) {
    auto* c = new QCheckBox(QString::number(hour), GroupBox3);
    // Hour h becomes CheckBox(h+3), the inverse of HourBox's Id - 8: id 11 gives CheckBox3, hour
    // 0, and id 34 gives CheckBox26, hour 23.
    c->setObjectName(QStringLiteral("CheckBox%1").arg(hour + 3));
    // Six boxes per row. Hour 13 falls in column 1 of row 2, at x = 64 and y = 94.
    c->setGeometry(14 + (hour % 6) * 50, 46 + (hour / 6) * 24, 48, 20);
  }
  QLabel* most = MakeLabel(GroupBox3, QStringLiteral("允许客户端一次最多点"), 14, 148);
  Edit11 = MakeNumberBox(GroupBox3, "Edit11", "2", most->x() + most->width() + 4, 148);
  MakeLabel(GroupBox3, QStringLiteral("首歌曲"), Edit11->x() + Edit11->width() + 4, 148);
  QLabel* in = MakeLabel(GroupBox3, QStringLiteral("在"), 14, 180);
  Edit13 = MakeNumberBox(GroupBox3, "Edit13", "15", in->x() + in->width() + 4, 180);
  MakeLabel(GroupBox3, QStringLiteral("分钟内不能重复点同一首歌"), Edit13->x() + Edit13->width() + 4, 180);
}

QLineEdit* TfrmStationSet::PromptEdit(int Id) const {
  if (Id < 1 || Id > 10) return nullptr;
  // The lookup is by name inside GroupBox1, so renaming an edit in BuildPromptGroup breaks both
  // loading and saving.
  return GroupBox1->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(Id));
}

QCheckBox* TfrmStationSet::HourBox(int Id) const {
  if (Id < kFirstHourId || Id > kLastHourId) return nullptr;
  // Example: id 20 looks for CheckBox12, the box for hour 9.
  return GroupBox3->findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(Id - 8));
}

void TfrmStationSet::FormCreate() {
  // A row whose F0 is not a number is skipped, and an id that matches no control is ignored. A
  // setting with no row keeps the control's built-in default.
  for (const cv::TRecord& row : cv::ReadRecords(*FContext.DataModule, "Select F0, F2 from T12 where F1=0")) {
    int id = 0;
    if (!cv::TextToInt(row[0], id)) continue;
    const std::string& value = row[1];
    const QString text = QString::fromStdString(value);
    // Only the exact text "1" checks a box; "0", empty or any other text leaves it unchecked.
    const bool on = value == "1";
    if (QLineEdit* e = PromptEdit(id)) e->setText(text);
    if (QCheckBox* c = HourBox(id)) c->setChecked(on);
    switch (id) {
      case 35: Edit11->setText(text); break;
      case 36: CheckBox1->setChecked(on); break;
      case 37: CheckBox2->setChecked(on); break;
      // Unchecking one radio button checks its partner, as the form's default does.
      case 38: (on ? RadioButton1 : RadioButton2)->setChecked(true); break;
      case 39: Edit12->setText(text); break;
      case 40: CheckBox27->setChecked(on); break;
      case 41: Edit13->setText(text); break;
      default: break;
    }
  }
}

bool TfrmStationSet::ValueOf(int Id, std::string& Value) const {
  // Prompt edits are tried first, then hour boxes, then the switch over ids 35 to 41. Together
  // these cover every id from 1 to 41.
  if (const QLineEdit* e = PromptEdit(Id)) {
    Value = e->text().toStdString();
    return true;
  }
  if (const QCheckBox* c = HourBox(Id)) {
    Value = Flag(c->isChecked());
    return true;
  }
  switch (Id) {
    case 35: Value = Edit11->text().toStdString(); return true;
    case 36: Value = Flag(CheckBox1->isChecked()); return true;
    case 37: Value = Flag(CheckBox2->isChecked()); return true;
    case 38: Value = Flag(RadioButton1->isChecked()); return true;
    case 39: Value = Edit12->text().toStdString(); return true;
    case 40: Value = Flag(CheckBox27->isChecked()); return true;
    case 41: Value = Edit13->text().toStdString(); return true;
    default: return false;
  }
}

void TfrmStationSet::SpeedButton2Click(int Id) {
  QLineEdit* edit = PromptEdit(Id);
  std::string chosen, stored;
  // The edit changes only when a file was chosen and accepted, and it shows the stored form
  // relative to the program folder, not the chosen path.
  if (edit != nullptr && cv::ChooseSoundFile(this, FContext, cv::kPromptFolder, chosen, stored))
    edit->setText(QString::fromStdString(stored));
}

void TfrmStationSet::SpeedButton1Click(int Id) {
  const QLineEdit* edit = PromptEdit(Id);
  if (edit == nullptr || edit->text().isEmpty()) return;
  // The stored relative text is turned into a file path under ProgramDir. An empty edit, a missing
  // file or a non-regular file plays nothing and gives no message.
  const std::string path = cv::ProgramFilePath(FContext.ProgramDir, edit->text().toStdString());
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  TAudioChain chain = NewBasePlayAudio();
  chain->FileName = path;
  chain->Flag = false;
  cv::Announce(FContext, std::move(chain));
}

void TfrmStationSet::LabelButton1Click() {
  std::vector<std::pair<int, std::string>> values;
  // Every value is read from the controls first, so the write callback only binds values that are
  // already collected.
  for (int id = 1; id <= kSettingCount; ++id) {
    std::string value;
    if (ValueOf(id, value)) values.emplace_back(id, std::move(value));
  }
  // When WriteDatabase reports failure the window stays open and no restart note is shown. Only a
  // completed write leads to the note and accept.
  if (!cv::WriteDatabase(*FContext.DataModule, [&](cv::TSqlQuery& q) {
        for (const auto& [id, value] : values) {
          ResetQuery(q);
          // Only rows that exist are changed: the window never makes a settings row.
          q.SetSQL("Update T12 set F2=? where F0=?");
          q.AddParam(value);
          q.AddParam(id);
          q.ExecSQL();
        }
      }))
    return;
  ShowMessageBox(cv::kRestartNote, cv::MB_ICONINFORMATION);
  accept();
}

// reject closes without touching T12.
void TfrmStationSet::LabelButton2Click() { reject(); }
