/*
 * Builds the "呼叫同事" and "空机广播" panels at the top of the window's right-hand panel and turns each
 * "广播" click into a list of sound file paths, which Announce hands to the context's audio player
 * as one announcement chain. The cv helpers only assemble paths inside the folder they are given,
 * relying on CharacterSoundFiles for the per-character files. The constructor must run before any
 * key or click, because it creates the edits that eventFilter and both click handlers read and
 * installs the filter on them. A click queues nothing unless its edit yields something to say and
 * its own guard passes.
 */
#include "station/windows/main/staff_calls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/clock.h"
#include "controls/label_button.h"
#include "controls/nav_bar.h"
#include "controls/text_limit.h"
#include "desktop/error_boundary.h"
#include "station/audio/announcement_schedule.h"
#include "station/audio/audio_output.h"
#include "station/windows/main/main_station_window.h"

namespace cv {

bool MachineNumberKey(QChar Key, bool AllowDot) {
  const char16_t c = Key.unicode();
  // The range 0x41 to 0x7A covers A to Z, a to z and the six signs between them. For example, '7'
  // and 'b' pass, '-' (0x2D) never passes, and '.' passes only when AllowDot is set.
  return c == 0x08 || (c >= '0' && c <= '9') || (c >= 0x41 && c <= 0x7A) || (AllowDot && c == '.');
}

std::vector<std::string> StaffCallFiles(const std::string& Folder, int Role, std::string_view Machine) {
  static const char* const kPrompts[] = {"请网管到.wav", "请技术员到.wav", "请服务员到.wav",
                                         "请主管到.wav", "请经理到.wav",   "请清洁工到.wav"};
  // Any Role outside 0 to 5 falls back to prompt 0. For example, a combo with no current item
  // gives -1, which is spoken as "请网管到.wav".
  std::vector<std::string> files{Folder + kPrompts[Role >= 0 && Role < 6 ? Role : 0]};
  for (std::string& f : CharacterSoundFiles(Folder, Machine)) files.push_back(std::move(f));
  files.push_back(Folder + "号机.wav");
  return files;
}

QStringList FreeMachineNumbers(const QString& Text) {
  QStringList numbers;
  // Tracing "3.a..3.A": the empty part is skipped, then "3" and "a" are taken, and the later "3"
  // and "A" are dropped, giving ["3","a"].
  for (const QString& part : Text.split(QLatin1Char('.'), Qt::SkipEmptyParts))
    if (!numbers.contains(part, Qt::CaseInsensitive)) numbers.push_back(part);
  return numbers;
}

std::vector<std::string> FreeMachineFiles(const std::string& Folder, const QStringList& Numbers, bool PromptFirst) {
  std::vector<std::string> files;
  if (PromptFirst) files.push_back(Folder + "要上网的朋友请到.wav");
  // Tracing ["3","12"] with the prompt first: the prompt, 3's file, "播音间隔.wav", 1's file, 2's
  // file, then "号机.wav". The pause goes only between two numbers, never before the first.
  for (int i = 0; i < Numbers.size(); ++i) {
    if (i > 0) files.push_back(Folder + "播音间隔.wav");
    for (std::string& f : CharacterSoundFiles(Folder, Numbers[i].toStdString())) files.push_back(std::move(f));
  }
  files.push_back(Folder + (PromptFirst ? "号机.wav" : "号机是空机.wav"));
  return files;
}

}  // namespace cv

namespace {

QLabel* PanelLabel(const char* Text, QWidget* Parent) {
  auto* l = new QLabel(QString::fromUtf8(Text), Parent);
  // Plain text keeps the labels from being read as rich text.
  l->setTextFormat(Qt::PlainText);
  return l;
}

// Height is fixed because the two panels are stacked in a fixed order above the recordings list.
TXWNavBar* CallPanel(const char* Name, const char* Caption, int Height, QWidget* Parent) {
  auto* p = new TXWNavBar(Parent);
  p->setObjectName(QString::fromLatin1(Name));
  p->SetCaption(QString::fromUtf8(Caption));
  p->SetBorderStyle(bsSingle);
  p->setFixedHeight(Height);
  return p;
}

TLabelButton* AnnounceButton(const char* Name, QWidget* Parent) {
  auto* b = new TLabelButton(Parent);
  b->setObjectName(QString::fromLatin1(Name));
  b->SetCaption(QStringLiteral("广播"));
  b->setFixedSize(50, 25);
  return b;
}

QLineEdit* MachineEdit(const char* Name, int Width, int MaxLength, QWidget* Parent) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(QString::fromLatin1(Name));
  e->setFixedWidth(Width);
  cv::SetMaxLength(e, MaxLength);
  // Machine numbers are typed on the keyboard; an input method would slip past the key filter.
  e->setAttribute(Qt::WA_InputMethodEnabled, false);
  return e;
}

}  // namespace

// The object has no Qt parent; every widget it makes is parented to one of its two nav bars.
TStaffCalls::TStaffCalls(TfrmMainStation& Window) : QObject(nullptr), W(Window) {
  // "呼叫同事": 请 [role] 到 [machine] 号机 [广播]
  XWNavBar3 = CallPanel("XWNavBar3", "呼叫同事", 75, W.Panel15);
  auto* call = new QHBoxLayout(XWNavBar3);
  call->setContentsMargins(6, 24, 6, 4);
  call->setSpacing(3);
  ComboBox1 = new QComboBox(XWNavBar3);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  for (const char* role : {"网  管", "技术员", "服务员", "主  官", "经  理", "清洁工"})
    ComboBox1->addItem(QString::fromUtf8(role));
  ComboBox1->setCurrentIndex(0);
  ComboBox1->setFixedWidth(70);
  Edit1 = MachineEdit("Edit1", 40, 5, XWNavBar3);
  LabelButton1 = AnnounceButton("LabelButton1", XWNavBar3);
  call->addWidget(PanelLabel("请", XWNavBar3));
  call->addWidget(ComboBox1);
  call->addWidget(PanelLabel("到", XWNavBar3));
  call->addWidget(Edit1);
  call->addWidget(PanelLabel("号机", XWNavBar3));
  call->addStretch(1);
  call->addWidget(LabelButton1);

  // "空机广播": the prompt's place, the numbers, and how to write several.
  XWNavBar2 = CallPanel("XWNavBar2", "空机广播", 105, W.Panel15);
  auto* free = new QVBoxLayout(XWNavBar2);
  free->setContentsMargins(6, 23, 6, 3);
  free->setSpacing(2);
  auto* place = new QHBoxLayout;
  RadioButton1 = new QRadioButton(QStringLiteral("提示语在前"), XWNavBar2);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setChecked(true);
  RadioButton2 = new QRadioButton(QStringLiteral("提示语在后"), XWNavBar2);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  place->addWidget(RadioButton1);
  place->addWidget(RadioButton2);
  place->addStretch(1);
  free->addLayout(place);
  auto* numbers = new QHBoxLayout;
  numbers->setSpacing(3);
  Edit2 = MachineEdit("Edit2", 138, 100, XWNavBar2);
  LabelButton2 = AnnounceButton("LabelButton2", XWNavBar2);
  numbers->addWidget(PanelLabel("机号：", XWNavBar2));
  numbers->addWidget(Edit2);
  numbers->addStretch(1);
  numbers->addWidget(LabelButton2);
  free->addLayout(numbers);
  QLabel* note = PanelLabel("注：多个机号请用“.”分隔", XWNavBar2);
  QPalette navy = note->palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  note->setPalette(navy);
  free->addWidget(note);

  // Indices 0 and 1 put the staff call first and the free-machine panel second, above whatever the
  // right-hand panel already held.
  W.RightPanel->insertWidget(0, XWNavBar3);
  W.RightPanel->insertWidget(1, XWNavBar2);

  cv::GuardedConnect(LabelButton1, &TLabelButton::OnClick, this, &TStaffCalls::LabelButton1Click);
  cv::GuardedConnect(LabelButton2, &TLabelButton::OnClick, this, &TStaffCalls::LabelButton2Click);
  // After a role is picked, the machine number is selected so the next keystroke replaces it.
  cv::GuardedConnect(ComboBox1, &QComboBox::activated, this, [this] { SelectAndFocus(Edit1); });
  for (QRadioButton* r : {RadioButton1, RadioButton2})
    cv::GuardedConnect(r, &QRadioButton::clicked, this, [this] { SelectAndFocus(Edit2); });
  // Installing the filter makes every key reach eventFilter before the edit sees it.
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);
}

TStaffCalls::~TStaffCalls() = default;

void TStaffCalls::SelectAndFocus(QLineEdit* Edit) {
  Edit->selectAll();
  Edit->setFocus();
}

bool TStaffCalls::eventFilter(QObject* Watched, QEvent* Event) {
  // Returning false leaves the event to the edit; only key presses on the two edits are examined.
  if (Event->type() != QEvent::KeyPress || (Watched != Edit1 && Watched != Edit2)) return false;
  auto* key = static_cast<QKeyEvent*>(Event);
  auto* edit = static_cast<QLineEdit*>(Watched);
  // Enter is consumed here, so the edit never receives it and only its text gets selected.
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    edit->selectAll();
    return true;
  }
  // Shortcuts (copy, paste, select all) and keys without a character pass; a typed character
  // passes only when a machine number may hold it.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = key->text();
  // Keys without text (arrows, Home) and single control characters such as backspace, tab and
  // delete are let through so that editing still works.
  if (text.isEmpty() || (text.size() == 1 && (text[0].unicode() < 0x20 || text[0].unicode() == 0x7F))) return false;
  for (const QChar c : text)
    if (!cv::MachineNumberKey(c, edit == Edit2)) return true;
  return false;
}

void TStaffCalls::Announce(const std::vector<std::string>& Files) {
  // With no audio player in the context, the call is dropped without any message.
  if (TAudioPlayAuto* audio = W.Context().Audio) audio->AddAnnouncement(MakeAudioChain(Files));
}

void TStaffCalls::LabelButton1Click() {
  // An empty edit gets the focus back, and the guard is consulted only once there is something to
  // announce.
  if (Edit1->text().isEmpty()) {
    Edit1->setFocus();
    return;
  }
  if (!FGuard1.Pass(cv::GetTickCount())) return;
  // The combo's items follow the same order as StaffCallFiles's prompt list, so the current index
  // chooses the role's prompt.
  Announce(cv::StaffCallFiles(SoundFolderOf(W.Context().ProgramDir), ComboBox1->currentIndex(),
                              Edit1->text().toStdString()));
}

void TStaffCalls::LabelButton2Click() {
  const QStringList numbers = cv::FreeMachineNumbers(Edit2->text());
  // Because the text is parsed first, input made only of dots, such as "..", counts as empty.
  if (numbers.isEmpty()) {
    SelectAndFocus(Edit2);
    return;
  }
  if (!FGuard2.Pass(cv::GetTickCount())) return;
  // A checked "提示语在前" puts the prompt first and ends with "号机.wav"; otherwise the call ends with
  // "号机是空机.wav".
  Announce(cv::FreeMachineFiles(SoundFolderOf(W.Context().ProgramDir), numbers, RadioButton1->isChecked()));
}
