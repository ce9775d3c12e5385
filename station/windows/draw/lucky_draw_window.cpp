/*
 * Builds and runs the lucky-draw dialog. Seats or member cards are loaded into a candidate grid,
 * the operator picks an award, a count and a prize, and 开始 starts a TLuckDrawRoll that Timer1
 * ticks while a looping tune plays on FilterGraph1. Each winner is written to T14 through
 * WriteDatabase first. Only after that write is it shown in GrdWinner, counted and its sound files
 * queued for Timer2, which plays them one by one on FilterGraph. During a draw the main window's
 * sliders are muted, the settings are disabled and the dialog refuses to close; EndDraw undoes all
 * of this.
 */
#include "station/windows/draw/lucky_draw_window.h"

#include <QAbstractSlider>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <exception>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "base/clock.h"
#include "base/lock_guard.h"
#include "base/message_box.h"
#include "controls/dialog_frame.h"
#include "controls/label_button.h"
#include "controls/text_limit.h"
#include "desktop/error_boundary.h"
#include "desktop/text_file.h"
#include "protocol/records.h"
#include "station/audio/filter_graph.h"
#include "station/db/station_settings.h"
#include "station/service/station_globals.h"
#include "station/windows/common/clock_timer.h"
#include "station/windows/common/file_dialogs.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/common/picture_button.h"
#include "station/windows/common/station_font.h"
#include "station/windows/common/station_pictures.h"
#include "station/windows/common/typed_numbers.h"
#include "station/windows/common/window_database.h"

namespace {

// Fixed size of the dialog; each grid's height is kFormHeight minus its top and a 10-pixel bottom
// margin.
constexpr int kFormWidth = 916;
constexpr int kFormHeight = 540;
constexpr int kLeft = 8;     // the candidate lists
constexpr int kRight = 290;  // settings, rolling display, winners
constexpr int kRightWidth = 618;

// The award names offered in ComboBox1, where index 1 is chosen at start. The chosen text is
// stored with each winner, counted by StartChecks and names the award's sound file.
const char* const kAwards[] = {"特等奖", "一等奖", "二等奖", "三等奖", "四等奖", "五等奖", "六等奖", "七等奖",
                               "八等奖", "幸运奖", "鼓励奖", "开心奖", "鸿运奖", "人气奖", "贡献奖"};
// Stored in T14's F3 and shown in the winner grid; the same texts caption the two candidate radio
// buttons.
const char* const kSeatKind = "在线机器";
const char* const kCardKind = "会员卡号";

// Both overloads read the bytes as UTF-8.
QString Q(const std::string& Text) { return QString::fromStdString(Text); }
QString Q(const char* Text) { return QString::fromUtf8(Text); }

cv::TListColumn Col(const char* Title, int Width, cv::TCellAlign Align = cv::TCellAlign::Center) {
  cv::TListColumn c;
  c.Title = Q(Title);
  c.Width = Width;
  c.Align = Align;
  return c;
}

// The third column is an action cell; its release reaches GrdComAction with column 2.
cv::TListGridStyle SeatStyle() {
  cv::TListGridStyle s;
  cv::TListColumn remove = Col("删除", 97);
  remove.Action = true;
  s.Columns = {Col("机器", 106), Col("登录时间", 69), remove};
  s.ValuesPerRow = 3;
  return s;
}

// The card number sits in column 1, which StartChecks reads as the candidate.
cv::TListGridStyle CardStyle() {
  cv::TListGridStyle s;
  s.Columns = {Col("序号", 57), Col("会员卡号", 216)};
  s.ValuesPerRow = 2;
  return s;
}

// The five columns match the five values Winner appends. Column 0 holds the award text that
// StartChecks counts.
cv::TListGridStyle WinnerStyle() {
  cv::TListGridStyle s;
  s.Columns = {Col("奖项", 67), Col("获奖者", 88), Col("类型", 64), Col("奖品", 204, cv::TCellAlign::Left),
               Col("时间", 187)};
  s.ValuesPerRow = 5;
  return s;
}

// The label is sized to its text before it is placed, and plain-text format keeps markup in a text
// from being interpreted.
QLabel* MakeLabel(QWidget* Parent, const char* Name, const char* Text, int X, int Y) {
  auto* l = new QLabel(Q(Text), Parent);
  l->setObjectName(Q(Name));
  l->setTextFormat(Qt::PlainText);
  l->adjustSize();
  l->move(X, Y);
  return l;
}

QRadioButton* MakeRadio(QWidget* Parent, const char* Name, const char* Text, int X, int Y) {
  auto* r = new QRadioButton(Q(Text), Parent);
  r->setObjectName(Q(Name));
  r->adjustSize();
  r->move(X, Y);
  return r;
}

}  // namespace

// ---------------------------------------------------------------- context

TLuckDrawVolumes TLuckDrawVolumes::OfMainWindow(QWidget* MainWindow) {
  // QPointer becomes null if the main window is destroyed. Getters then read 0 and setters do
  // nothing.
  QPointer<QWidget> window(MainWindow);
  // Each call looks the slider up by object name again; nothing is cached. A missing slider reads
  // as 0 and ignores a set.
  auto slider = [window](const char* Name) -> QAbstractSlider* {
    return window ? window->findChild<QAbstractSlider*>(QString::fromLatin1(Name)) : nullptr;
  };
  auto getter = [slider](const char* Name) {
    return [slider, Name] {
      QAbstractSlider* s = slider(Name);
      return s ? s->value() : 0;
    };
  };
  auto setter = [slider](const char* Name) {
    return [slider, Name](int Value) {
      if (QAbstractSlider* s = slider(Name)) s->setValue(Value);
    };
  };
  TLuckDrawVolumes v;
  v.SongVolume = getter("EdClockVol");
  v.SetSongVolume = setter("EdClockVol");
  v.AnnounceVolume = getter("TrackBar1");
  v.SetAnnounceVolume = setter("TrackBar1");
  return v;
}

// Takes the station's seat list and its SpeakFullSeatName setting. Without CV_HAVE_STNAUDIO,
// MakeGraph stays empty, so no graph is made and every sound is skipped.
TLuckDrawContext TLuckDrawContext::FromStation(QWidget* MainWindow, TBaseDataModule* DataModule,
                                               const std::string& ProgramDir) {
  TLuckDrawContext c;
  c.DataModule = DataModule;
  c.Computers = ComputersByName;
  c.SpeakFullSeatName = ::SpeakFullSeatName;
  c.ProgramDir = ProgramDir;
  c.Volumes = TLuckDrawVolumes::OfMainWindow(MainWindow);
#ifdef CV_HAVE_STNAUDIO
  c.MakeGraph = [] { return std::make_unique<cv::TFilterGraph>(); };
#endif
  return c;
}

// ---------------------------------------------------------------- the window

TfrmLuckDraw::TfrmLuckDraw(QWidget* Owner, TLuckDrawContext Context)
    : QDialog(Owner),
      FContext(std::move(Context)),
      FRandom(FContext.Random ? FContext.Random : cv::SystemSeededRandom()),
      FRoll(FRandom) {
  // FRoll holds a copy of FRandom; when that generator came from SeededRandom, both advance one
  // engine.
  setObjectName(QStringLiteral("frmLuckDraw"));
  setWindowTitle(QStringLiteral("网吧抽奖"));
  setFont(cv::StationFont(9));
  setFixedSize(kFormWidth, kFormHeight);
  // During a draw the settings are disabled, yet the operator still reads what is being drawn.
  QPalette readable = palette();
  // Disabled texts stay a readable grey (105, 105, 105) instead of the fainter default.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    readable.setColor(QPalette::Disabled, role, QColor(105, 105, 105));
  setPalette(readable);
  // FormCreate uses the widgets BuildLayout made: it fills ComboBox3, sets up the candidate grid
  // and starts Timer2.
  BuildLayout();
  FormCreate();
}

// Guarded keeps an exception from leaving the destructor.
TfrmLuckDraw::~TfrmLuckDraw() {
  // The session may end during a draw (the event loop ends past a window that refuses to
  // close): the draw ends here and the volumes still come back.
  cv::Guarded([&] {
    // EndDraw stops the roll and sets the saved volumes back. RestoreVolumes below then covers any
    // slider still at 0.
    if (Drawing()) EndDraw();
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    if (FilterGraph) FilterGraph->ClearGraph();
    if (FilterGraph1) FilterGraph1->ClearGraph();
    RestoreVolumes();
  });
}

void TfrmLuckDraw::BuildLayout() {
  XWSkinForm1 = new TXWSkinForm(this);
  XWSkinForm1->setObjectName(QStringLiteral("XWSkinForm1"));
  XWSkinForm1->SetFormMode(fmTool);

  LabelButton1 = new TLabelButton(this);
  LabelButton1->setObjectName(QStringLiteral("LabelButton1"));
  LabelButton1->setGeometry(kLeft, 34, 110, 24);
  Label7 = MakeLabel(this, "Label7", "共0台机器", kLeft + 122, 39);
  Label7->setFixedWidth(150);

  GrdCom = new TListGrid(SeatStyle(), this);
  GrdCom->setObjectName(QStringLiteral("GrdCom"));
  // 540 - 64 - 10 gives a height of 466.
  GrdCom->setGeometry(kLeft, 64, 274, kFormHeight - 64 - 10);
  GrdCard = new TListGrid(CardStyle(), this);
  GrdCard->setObjectName(QStringLiteral("GrdCard"));
  // Both candidate grids share one place; RadioButton1Click shows only one of them.
  GrdCard->setGeometry(GrdCom->geometry());
  GrdCard->setVisible(false);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(kRight, 30, kRightWidth, 46);
  GroupBox1->setAutoFillBackground(true);
  QPalette grey = GroupBox1->palette();
  grey.setColor(QPalette::Window, QColor(0xC9, 0xC9, 0xC9));
  GroupBox1->setPalette(grey);
  Label1 = MakeLabel(GroupBox1, "Label1", "对象：", 10, 15);
  RadioButton1 = MakeRadio(GroupBox1, "RadioButton1", kSeatKind, 46, 12);
  RadioButton2 = MakeRadio(GroupBox1, "RadioButton2", kCardKind, 128, 12);
  RadioButton1->setChecked(true);
  Label2 = MakeLabel(GroupBox1, "Label2", "奖项：", 210, 15);
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  for (const char* award : kAwards) ComboBox1->addItem(Q(award));
  ComboBox1->setCurrentIndex(1);
  ComboBox1->setGeometry(246, 11, 80, 24);
  Label3 = MakeLabel(GroupBox1, "Label3", "名额：", 336, 15);
  ComboBox2 = new QComboBox(GroupBox1);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  ComboBox2->setEditable(true);
  ComboBox2->setInsertPolicy(QComboBox::NoInsert);
  // Offers 1 to 20. The editable text is limited to 3 characters and read with ReadTypedInteger in
  // StartChecks.
  for (int i = 1; i <= 20; ++i) ComboBox2->addItem(QString::number(i));
  ComboBox2->setCurrentIndex(0);
  cv::SetMaxLength(ComboBox2, 3);
  ComboBox2->setGeometry(372, 11, 48, 24);
  Label4 = MakeLabel(GroupBox1, "Label4", "奖品：", 430, 15);
  ComboBox3 = new QComboBox(GroupBox1);
  ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
  ComboBox3->setEditable(true);
  ComboBox3->setInsertPolicy(QComboBox::NoInsert);
  cv::SetMaxLength(ComboBox3, 3);  // a longer prize comes from the list
  ComboBox3->setGeometry(466, 11, 142, 24);

  Panel1 = new QLabel(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setTextFormat(Qt::PlainText);
  Panel1->setAlignment(Qt::AlignCenter);
  // The rolling display shows each tick's name in 56-pixel bold red on black.
  Panel1->setGeometry(kRight, 84, kRightWidth, 104);
  Panel1->setAutoFillBackground(true);
  QPalette roll = Panel1->palette();
  roll.setColor(QPalette::Window, Qt::black);
  roll.setColor(QPalette::WindowText, Qt::red);
  Panel1->setPalette(roll);
  QFont big = cv::StationFont(9);
  big.setPixelSize(56);
  big.setBold(true);
  Panel1->setFont(big);

  Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setGeometry(kRight, 196, 400, 63);
  Label5 = MakeLabel(Panel2, "Label5", "方式：", 10, 23);
  RadioButton3 = MakeRadio(Panel2, "RadioButton3", "自动停止", 46, 20);
  RadioButton4 = MakeRadio(Panel2, "RadioButton4", "手动停止", 128, 20);
  RadioButton3->setChecked(true);

  pngMove = new THoverFrame(cv::LoadStationPicture(QStringLiteral("hoverframe")), this);
  pngMove->setObjectName(QStringLiteral("pngMove"));
  PNGStart = new TPNGButton(this);
  PNGStart->setObjectName(QStringLiteral("PNGStart"));
  PNGStart->SetPicture(cv::LoadStationPicture(QStringLiteral("pngstart")));
  PNGStart->SetCaption(QStringLiteral("开始"));
  // 908 - 146 puts 开始 at x 762 and 停止 at 838: both are 60 wide, with a 16-pixel gap and a 10-pixel
  // right margin.
  PNGStart->setGeometry(kRight + kRightWidth - 146, 198, 60, 59);
  PNGStop = new TPNGButton(this);
  PNGStop->setObjectName(QStringLiteral("PNGStop"));
  PNGStop->SetPicture(cv::LoadStationPicture(QStringLiteral("pngstop")));
  PNGStop->SetCaption(QStringLiteral("停止"));
  PNGStop->setGeometry(kRight + kRightWidth - 70, 198, 60, 59);
  // Stays disabled until a manual-stop draw starts.
  PNGStop->setEnabled(false);
  // Entering either button moves the hover frame behind it, and leaving hides the frame.
  pngMove->Watch(PNGStart);
  pngMove->Watch(PNGStop);

  Label6 = new QLabel(this);
  Label6->setObjectName(QStringLiteral("Label6"));
  Label6->setGeometry(kRight, 266, kRightWidth, 2);
  Label6->setAutoFillBackground(true);
  QPalette bar = Label6->palette();
  bar.setColor(QPalette::Window, QColor(0x9D, 0x9D, 0x9D));
  Label6->setPalette(bar);
  Label8 = MakeLabel(this, "Label8", "获奖列表：", kRight, 276);
  GrdWinner = new TListGrid(WinnerStyle(), this);
  GrdWinner->setObjectName(QStringLiteral("GrdWinner"));
  GrdWinner->setGeometry(kRight, 296, kRightWidth, kFormHeight - 296 - 10);

  // Timer1 ticks the roll only while a draw runs; Timer2 drains the voice queue.
  Timer1 = new TClockTimer(RollIntervalMs, this);
  Timer2 = new TClockTimer(VoiceIntervalMs, this);

  cv::GuardedConnect(RadioButton1, &QRadioButton::clicked, this, &TfrmLuckDraw::RadioButton1Click);
  // Both buttons share one handler, which reads only RadioButton1's state.
  cv::GuardedConnect(RadioButton2, &QRadioButton::clicked, this, &TfrmLuckDraw::RadioButton1Click);
  cv::GuardedConnect(LabelButton1, &TLabelButton::OnClick, this, &TfrmLuckDraw::LabelButton1Click);
  // Choosing an item moves focus from award to count to prize.
  cv::GuardedConnect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox2->setFocus(); });
  cv::GuardedConnect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox3->setFocus(); });
  cv::GuardedConnect(ComboBox3, &QComboBox::activated, this, [this] {
    ComboBox3->setFocus();
    ComboBox3->lineEdit()->home(false);  // a long prize shows its beginning
  });
  cv::GuardedConnect(PNGStart, &TPNGButton::clicked, this, &TfrmLuckDraw::PNGStartClick);
  cv::GuardedConnect(PNGStop, &TPNGButton::clicked, this, &TfrmLuckDraw::PNGStopClick);
  cv::GuardedConnect(Timer1, &TClockTimer::Timeout, this, &TfrmLuckDraw::Timer1Timer);
  cv::GuardedConnect(Timer2, &TClockTimer::Timeout, this, &TfrmLuckDraw::Timer2Timer);
  cv::GuardedConnect(GrdCom, &TListGrid::ActionReleased, this, &TfrmLuckDraw::GrdComAction);
}

void TfrmLuckDraw::FormCreate() {
  // The volumes are saved before anything mutes them. These values are what EndDraw and
  // RestoreVolumes put back.
  FSavedAnnounceVolume = ReadVolume(FContext.Volumes.AnnounceVolume);
  FSavedSongVolume = ReadVolume(FContext.Volumes.SongVolume);
  if (FContext.MakeGraph) {
    FilterGraph = FContext.MakeGraph();
    FilterGraph1 = FContext.MakeGraph();
  }
  if (FilterGraph) {
    // Slider 50 gives 5000. A slider below 1 gives 10000 for announcements, and 5000 for the tune
    // below.
    FilterGraph->SetVolume(FSavedAnnounceVolume < 1 ? 10000 : FSavedAnnounceVolume * 100);
    // The handler runs inside Guarded, so its errors are shown instead of passing into the graph's
    // callback.
    FilterGraph->OnDSEvent = [this](int Code, intptr_t, intptr_t) { cv::Guarded([&] { FilterGraphDSEvent(Code); }); };
  }
  if (FilterGraph1) {
    FilterGraph1->SetVolume(FSavedSongVolume < 1 ? 5000 : FSavedSongVolume * 100);
    FilterGraph1->OnDSEvent = [this](int Code, intptr_t, intptr_t) { cv::Guarded([&] { FilterGraph1DSEvent(Code); }); };
  }
  const cv::TTextFile prizes = cv::ReadTextFile(FContext.ProgramDir + "/奖品.txt");
  // Each non-blank line of the prize list, trimmed, becomes an item.
  for (const std::string& line : prizes.Lines) {
    const QString prize = Q(line).trimmed();
    if (!prize.isEmpty()) ComboBox3->addItem(prize);
  }
  // No prize is preselected, so the operator has to choose or type one; StartChecks refuses an
  // empty prize.
  ComboBox3->setCurrentIndex(-1);
  RadioButton1Click();
  // Timer2 runs for the dialog's whole life and idles while the queue is empty.
  Timer2->SetEnabled(true);
  // Without the list the prize is typed.
  if (!prizes.Error.empty()) cv::ShowErrorText(prizes.Error);
}

// PNGStartClick enables Timer1 and EndDraw disables it, so Timer1's state is the draw's state;
// closing checks it.
bool TfrmLuckDraw::Drawing() const { return Timer1->Enabled(); }

// A missing getter reads as 0.
int TfrmLuckDraw::ReadVolume(const std::function<int()>& Get) const { return Get ? Get() : 0; }

void TfrmLuckDraw::SetVolumes(int Song, int Announce) {
  if (FContext.Volumes.SetSongVolume) FContext.Volumes.SetSongVolume(Song);
  if (FContext.Volumes.SetAnnounceVolume) FContext.Volumes.SetAnnounceVolume(Announce);
}

// Only a slider still below 1 gets its saved value back. With 60 saved, a slider at 0 becomes 60,
// while one the operator set to 30 keeps 30.
void TfrmLuckDraw::RestoreVolumes() {
  const TLuckDrawVolumes& v = FContext.Volumes;
  if (ReadVolume(v.AnnounceVolume) < 1 && v.SetAnnounceVolume) v.SetAnnounceVolume(FSavedAnnounceVolume);
  if (ReadVolume(v.SongVolume) < 1 && v.SetSongVolume) v.SetSongVolume(FSavedSongVolume);
}

// Sound files are looked up in the 其它播音 folder under the program folder.
std::string TfrmLuckDraw::SoundFile(const std::string& Name) const {
  return cv::ProgramFilePath(FContext.ProgramDir, "\\其它播音\\" + Name);
}

// ---------------------------------------------------------------- candidates

void TfrmLuckDraw::ShowCandidateCount() {
  if (RadioButton1->isChecked())
    Label7->setText(QStringLiteral("共%1台机器").arg(GrdCom->DataRowCount()));
  else
    Label7->setText(QStringLiteral("共%1张卡号").arg(GrdCard->DataRowCount()));
}

void TfrmLuckDraw::RadioButton1Click() {
  const bool seats = RadioButton1->isChecked();
  GrdCom->setVisible(seats);
  GrdCard->setVisible(!seats);
  LabelButton1->SetCaption(seats ? QStringLiteral("加载在线机器") : QStringLiteral("加载会员卡号"));
  // Tag 0 means seats and 1 means cards; LabelButton1Click branches on it.
  LabelButton1->setProperty("Tag", seats ? 0 : 1);
  ShowCandidateCount();
  ComboBox1->setFocus();
}

void TfrmLuckDraw::LabelButton1Click() {
  if (LabelButton1->property("Tag").toInt() == 0)
    LoadOnlineSeats();
  else
    LoadMemberCards();
}

void TfrmLuckDraw::LoadOnlineSeats() {
  // A snapshot: seats that log in or out later change nothing until the next load.
  std::vector<std::pair<std::string, std::string>> seats;
  if (FContext.Computers != nullptr) {
    // The lock is held only while names and login times are copied; the grid is filled after the
    // lock is released. Without a seat list the load gives an empty list.
    cv::TLockGuard lock(*FContext.Computers);
    const int n = FContext.Computers->List.Count();
    seats.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
      const auto* c = static_cast<const TComputer*>(FContext.Computers->List.GetItem(i));
      seats.emplace_back(c->Name, c->LoginTime);
    }
  }
  std::vector<QStringList> rows;
  rows.reserve(seats.size());
  for (const auto& [name, time] : seats) rows.push_back({Q(name), Q(time), QStringLiteral("删除")});
  GrdCom->LoadRows(std::move(rows));
  ShowCandidateCount();
}

void TfrmLuckDraw::LoadMemberCards() {
  std::string path;
  // A context hook chooses the file when one is given; otherwise the first file picked in the
  // desktop dialog is used. An empty path means the choice was cancelled.
  if (FContext.ChooseMemberFile) {
    path = FContext.ChooseMemberFile(this);
  } else {
    const QStringList chosen = cv::DesktopFileDialogs()->ChooseFiles(this, QString(), QStringLiteral("会员文件|*.txt"), false);
    if (!chosen.isEmpty()) path = chosen.front().toStdString();
  }
  if (path.empty()) return;
  bool opened = false;
  const std::vector<std::string> lines = cv::ReadTextFileLines(path, &opened);
  if (!opened) {
    cv::ShowErrorText("无法读取会员文件：" + path);
    return;
  }
  const std::vector<std::string> cards = cv::MemberCards(lines);
  // A file that opens but yields no card leaves the card grid as it was.
  if (cards.empty()) {
    ShowMessageBox("无效的会员文件，请重新加载！", cv::MB_ICONINFORMATION);
    return;
  }
  std::vector<QStringList> rows;
  rows.reserve(cards.size());
  // Rows are numbered from 1.
  for (size_t i = 0; i < cards.size(); ++i) rows.push_back({QString::number(i + 1), Q(cards[i])});
  GrdCard->LoadRows(std::move(rows));
  Label7->setText(QStringLiteral("共%1张卡号").arg(cards.size()));
}

void TfrmLuckDraw::GrdComAction(int Col, int Row) {
  // Only the delete column (2) removes a row; Row is the grid's own row index.
  if (Col != 2) return;
  // Only the list changes: the seat stays logged in, and a running draw keeps its candidates.
  GrdCom->RemoveRow(Row);
  Label7->setText(QStringLiteral("共%1台机器").arg(GrdCom->DataRowCount()));
}

// ---------------------------------------------------------------- a draw

bool TfrmLuckDraw::StartChecks(std::vector<std::string>& Candidates, int& Remaining) {
  // Shows the reason and returns false, so each check ends StartChecks in one statement.
  auto refuse = [](const std::string& Text) {
    ShowMessageBox(Text, cv::MB_ICONINFORMATION);
    return false;
  };
  TListGrid* list = RadioButton1->isChecked() ? GrdCom : GrdCard;
  if (list->IsEmptyList())
    return refuse(RadioButton1->isChecked() ? "没有在线机器，不能抽奖！" : "请先加载会员卡号，然后抽奖！");
  // Column 0 holds a seat name and column 1 a card number.
  const int column = RadioButton1->isChecked() ? 0 : 1;
  Candidates.clear();
  // Header rows and unoccupied rows are skipped. On a later refusal the caller discards
  // Candidates.
  for (int r = list->FixedRows(); r < list->RowCount(); ++r)
    if (list->Occupied(r)) Candidates.push_back(list->Cells(column, r).toStdString());
  if (ComboBox1->currentIndex() < 0) return refuse("请先选择奖项！");
  int count = 0;
  // An unreadable count counts as 0 and gets the same refusal as a count of 0.
  if (!cv::ReadTypedInteger(ComboBox2->currentText(), count)) count = 0;
  if (count < 1) return refuse("请设置奖项对应的名额！");
  const QString award = ComboBox1->currentText();
  int already = 0;
  // Winners of this award are counted by their text in GrdWinner's column 0. A count of 5 with 2
  // already drawn leaves 3 to draw; a count of 2 with 2 drawn is refused.
  for (int r = GrdWinner->FixedRows(); r < GrdWinner->RowCount(); ++r)
    if (GrdWinner->Occupied(r) && GrdWinner->Cells(0, r) == award) ++already;
  if (count <= already) return refuse(award.toStdString() + "已全部抽出，请设定其他奖项再抽！");
  // The prize is trimmed in the box itself, so the stored prize has no blanks around it.
  ComboBox3->setEditText(ComboBox3->currentText().trimmed());
  ComboBox3->lineEdit()->home(false);
  if (ComboBox3->currentText().isEmpty()) return refuse("请先设置奖品！");
  Remaining = count - already;
  return true;
}

void TfrmLuckDraw::SetSettingsEnabled(bool Enabled) {
  // PNGStop is left out here; PNGStartClick and EndDraw set it themselves.
  for (QWidget* w : std::initializer_list<QWidget*>{RadioButton1, RadioButton2, ComboBox1, ComboBox2, ComboBox3,
                                                    RadioButton3, RadioButton4, PNGStart})
    w->setEnabled(Enabled);
}

void TfrmLuckDraw::PNGStartClick() {
  // A second click during a draw is ignored.
  if (Drawing()) return;
  std::vector<std::string> candidates;
  int remaining = 0;
  if (!StartChecks(candidates, remaining)) return;
  SetSettingsEnabled(false);
  // Mutes both main-window sliders for the draw; EndDraw sets the saved values back.
  SetVolumes(0, 0);
  // Only a manual-stop draw enables 停止; an automatic draw stops itself.
  PNGStop->setEnabled(RadioButton4->isChecked());
  PlayTune();
  // 0 ticks means the roll stops by hand only.
  const int autoStop = RadioButton3->isChecked() ? cv::AutoStopTicksFor(FRandom, RollIntervalMs) : 0;
  FRoll.Start(std::move(candidates), remaining, autoStop);
  Timer1->SetEnabled(true);
}

void TfrmLuckDraw::PlayTune() {
  // Tag 0 lets FilterGraph1DSEvent restart the tune each time it completes.
  FilterGraph1Tag = 0;
  if (!FilterGraph1) return;
  try {
    // The graph is activated if needed and cleared of the last file before the tune is loaded. On
    // an exception it is deactivated and cleared, so the next PlayTune starts afresh.
    if (!FilterGraph1->Active()) FilterGraph1->SetActive(true);
    FilterGraph1->ClearGraph();
    FilterGraph1->RenderFile(SoundFile("抽奖.wav"));
    FilterGraph1->Play();
  } catch (const std::exception&) {
    // The draw goes on without its tune.
    FilterGraph1->SetActive(false);
    FilterGraph1->ClearGraph();
  }
}

void TfrmLuckDraw::FilterGraph1DSEvent(int EventCode) {
  // Each completion with Tag 0 restarts the tune, so it loops until EndDraw sets Tag 1.
  if (EventCode == cv::EC_COMPLETE && FilterGraph1Tag == 0) {
    PlayTune();
  } else if (EventCode == cv::EC_ERRORABORT || EventCode == cv::EC_DEVICE_LOST) {
    FilterGraph1->SetActive(false);
    FilterGraph1->ClearGraph();
  }
}

void TfrmLuckDraw::Timer1Timer() {
  if (!FRoll.Running()) return;
  // Every tick shows a new random name; an automatic win passes that same name to Winner.
  const cv::TLuckDrawRoll::TTick tick = FRoll.Tick();
  Panel1->setText(Q(tick.Name));
  if (tick.Wins) Winner(tick.Name);
}

void TfrmLuckDraw::PNGStopClick() {
  if (!FRoll.Running()) return;
  // The winner is picked afresh instead of taking the name on display. The display shows it only
  // when Winner reports the draw ended; otherwise the next tick overwrites it.
  const std::string name = FRoll.Pick();
  if (Winner(name)) Panel1->setText(Q(name));
}

// Returns true when the draw has ended, either after its last winner or after a failed write;
// false while the draw goes on.
bool TfrmLuckDraw::Winner(const std::string& Name) {
  const bool card = RadioButton2->isChecked();
  const std::string award = ComboBox1->currentText().toStdString();
  const std::string prize = ComboBox3->currentText().toStdString();
  const std::string kind = card ? kCardKind : kSeatKind;
  // The time is taken once, so the stored and the shown time are the same.
  const std::string now = cv::FormatDateTimeMs(cv::Now());
  // A winner that is not stored is neither counted nor spoken; the draw ends before the
  // operator reads why, so nothing rolls on behind the box.
  if (FContext.DataModule == nullptr) {
    EndDraw();
    // The exception reaches the boundary of the handler that called Winner.
    throw std::runtime_error("数据库未打开");
  }
  // WriteDatabase runs EndDraw after the rollback and before the error box. The timer is then
  // stopped before the box opens, and Winner reports the draw as ended.
  if (!cv::WriteDatabase(
          *FContext.DataModule,
          [&](cv::TSqlQuery& q) {
            ResetQuery(q);
            // The parameters fill F1 to F5 in order: award, name, kind, prize, time.
            q.SetSQL("INSERT INTO T14(F1, F2, F3, F4, F5) VALUES(?, ?, ?, ?, ?)");
            q.AddParam(award);
            q.AddParam(Name);
            q.AddParam(kind);
            q.AddParam(prize);
            q.AddParam(now);
            q.ExecSQL();
          },
          [this] { EndDraw(); }))
    return true;
  // Each sound is queued as a full path; Timer2 plays the queue in order.
  for (const std::string& file : cv::WinnerVoiceFiles(Name, card, FContext.SpeakFullSeatName, award))
    FVoiceQueue.push_back(SoundFile(file));
  GrdWinner->AppendRows({{Q(award), Q(Name), Q(kind), Q(prize), Q(now)}});
  // False means winners remain and Timer1 keeps rolling.
  if (!FRoll.CountWinner()) return false;
  EndDraw();
  return true;
}

void TfrmLuckDraw::EndDraw() {
  // Tag 1 is set before the graph is cleared, so a completion after this no longer restarts the
  // tune.
  FilterGraph1Tag = 1;
  if (FilterGraph1) FilterGraph1->ClearGraph();
  Timer1->SetEnabled(false);
  FRoll.End();
  SetSettingsEnabled(true);
  PNGStop->setEnabled(false);
  // The saved values replace the 0s set at the start; the closing code can run EndDraw again and
  // sets the same values.
  SetVolumes(FSavedSongVolume, FSavedAnnounceVolume);
}

// ---------------------------------------------------------------- voices

void TfrmLuckDraw::Timer2Timer() {
  if (FVoiceQueue.empty()) return;
  const std::string path = FVoiceQueue.front();
  // The queue is drained first-in first-out from its front.
  FVoiceQueue.erase(FVoiceQueue.begin());
  // The timer pauses while a file plays; FilterGraphDSEvent enables it again when the file ends or
  // fails.
  Timer2->SetEnabled(false);
  std::error_code ec;
  // Without a graph the file is dropped as well, one queued file per tick.
  if (!FilterGraph || !std::filesystem::exists(path, ec)) {
    Timer2->SetEnabled(true);  // a missing file is skipped
    return;
  }
  try {
    if (!FilterGraph->Active()) FilterGraph->SetActive(true);
    FilterGraph->ClearGraph();
    FilterGraph->RenderFile(path);
    FilterGraph->Play();
  } catch (const std::exception&) {
    // A file that cannot be rendered or played is skipped, and the timer moves on to the next one.
    FilterGraph->SetActive(false);
    FilterGraph->ClearGraph();
    Timer2->SetEnabled(true);
  }
}

void TfrmLuckDraw::FilterGraphDSEvent(int EventCode) {
  if (EventCode == cv::EC_COMPLETE) {
    // The finished file is stopped, and the next tick plays the next queued file.
    FilterGraph->Stop();
    Timer2->SetEnabled(true);
  } else if (EventCode == cv::EC_ERRORABORT || EventCode == cv::EC_DEVICE_LOST) {
    // A file that fails part-way is skipped like one that cannot be loaded.
    FilterGraph->SetActive(false);
    FilterGraph->ClearGraph();
    Timer2->SetEnabled(true);
  }
}

// ---------------------------------------------------------------- closing

void TfrmLuckDraw::reject() {
  // Escape does nothing while a draw runs.
  if (Drawing()) return;
  QDialog::reject();
}

void TfrmLuckDraw::done(int Result) {
  // Closing is refused during a draw, as in reject and closeEvent.
  if (Drawing()) return;
  // The window closes as asked even when a volume cannot be brought back.
  cv::Guarded([&] { RestoreVolumes(); });
  QDialog::done(Result);
}

void TfrmLuckDraw::closeEvent(QCloseEvent* Event) {
  if (Drawing()) {
    // Closing the window from its title bar is refused during a draw.
    Event->ignore();
    return;
  }
  QDialog::closeEvent(Event);
}
