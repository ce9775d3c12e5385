/*
 * Builds the shared report dialog. The constructor lays out the caption bar and tab strip. Derived
 * windows then add their label, options and grid through MakeLabel, MakeOptions and MakeGrid
 * before calling FormCreate. FormCreate fills the tabs, fixes FOpenedAt and runs the first
 * refresh. Every later refresh comes from the tab strip or an option toggle through
 * XWSkinTab1TabChangeEvent, which computes CurrentBounds and runs the derived Refresh inside
 * cv::Guarded.
 */
#include "station/windows/reports/report_frame.h"

#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

#include "controls/dialog_frame.h"
#include "controls/page_strips.h"
#include "desktop/error_boundary.h"
#include "station/db/database_work.h"
#include "station/windows/common/station_font.h"

namespace {

constexpr int kClientWidth = 688;
constexpr int kClientHeight = 429;

}  // namespace

TReportFrame::TReportFrame(QWidget* Owner, TBaseDataModule& DataModule, cv::IClock& Clock, cv::TReportSetup Setup)
    : QDialog(Owner), FDataModule(DataModule), FClock(Clock), FSetup(std::move(Setup)) {
  setWindowTitle(QString::fromUtf8(FSetup.Caption));
  setFont(cv::StationFont(9));
  setFixedSize(kClientWidth, kClientHeight);

  XWSkinForm1 = new TXWSkinForm(this);
  XWSkinForm1->setObjectName(QStringLiteral("XWSkinForm1"));
  XWSkinForm1->SetFormMode(fmTool);
  XWSkinForm1->setGeometry(0, 0, kClientWidth, 24);

  XWSkinTab1 = new TXWSkinTab(this);
  XWSkinTab1->setObjectName(QStringLiteral("XWSkinTab1"));
  XWSkinTab1->setGeometry(3, 25, 681, 28);
  XWSkinTab1->SetColor(0xFFFFFF);
  XWSkinTab1->SetPenColor(0xE8E8E8);
  XWSkinTab1->SetSelColor(0x0000FF);   // red
  XWSkinTab1->SetOverColor(0xFF0000);  // blue
  XWSkinTab1->SetLeftBgn(15);
  // The handler ignores both the sender and the index it is given; CurrentPeriod rereads Index()
  // from the strip.
  XWSkinTab1->SetTabChangeEvent([this](QObject* Sender, int Index) { XWSkinTab1TabChangeEvent(Sender, Index); });
}

TReportFrame::~TReportFrame() = default;

void TReportFrame::FormCreate() {
  // Tabs are added here, before the refresh below, so CurrentPeriod sees the full list. FOpenedAt
  // is set only once, so every later tab change measures its period from the same opening moment.
  for (cv::TReportPeriod p : FSetup.Tabs) XWSkinTab1->AddTab(QString::fromUtf8(cv::PeriodCaption(p)));
  FOpenedAt = FClock.Now();
  XWSkinTab1TabChangeEvent(XWSkinTab1, 0);
}

cv::TReportPeriod TReportFrame::CurrentPeriod() const {
  const int i = XWSkinTab1->Index();
  // An index out of range, such as -1 when no tab is current, falls back to the first tab, so Tabs
  // must not be empty.
  return i >= 0 && i < int(FSetup.Tabs.size()) ? FSetup.Tabs[size_t(i)] : FSetup.Tabs.front();
}

cv::TPeriodBounds TReportFrame::CurrentBounds() const { return cv::PeriodBounds(CurrentPeriod(), FOpenedAt, FSetup.Form); }

void TReportFrame::XWSkinTab1TabChangeEvent(QObject*, int) {
  // Errors end the refresh here: they never cross the event loop, and the window stays open.
  cv::Guarded([&] { Refresh(CurrentBounds()); });
}

cv::TReportRows TReportFrame::ReadRows(const std::string& Sql, const cv::TPeriodBounds& Bounds) {
  // Bounds.A and Bounds.B bind to the statement's first two placeholders, in that order.
  return cv::ReadRecords(FDataModule, Sql, {Bounds.A, Bounds.B});
}

void TReportFrame::MakeLabel(int Left, int Top, const char* DesignCaption, const QColor& Colour) {
  Label1 = new QLabel(QString::fromUtf8(DesignCaption), XWSkinTab1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setTextFormat(Qt::PlainText);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label1->setAttribute(Qt::WA_TranslucentBackground);
  if (Colour.isValid()) {
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::WindowText, Colour);
    Label1->setPalette(pal);
  }
  // FLabelRight is where the design caption ends in the current font; SetLabel1 anchors every
  // later text to it.
  FLabelRight = Left + Label1->fontMetrics().horizontalAdvance(Label1->text());
  // The caption sits low on the strip; a taller font than the design's keeps its foot inside.
  const int height = Label1->fontMetrics().height();
  // Example: Top 14 on a 28-pixel strip with a 16-pixel font gives min(14, 12) = 12.
  Label1->setGeometry(Left, std::min(Top, XWSkinTab1->height() - height), 0, height);
  // The zero width set above is replaced here: SetLabel1 sizes the label to its text and moves its
  // left edge.
  SetLabel1(Label1->text());
}

void TReportFrame::SetLabel1(const QString& Text) {
  // Windows that never call MakeLabel have no Label1, so for them the call does nothing.
  if (Label1 == nullptr) return;
  Label1->setText(Text);
  // Right-justified: the text grows to the left, its end stays where the design's ended.
  const int width = Label1->fontMetrics().horizontalAdvance(Text) + 1;
  // Example: FLabelRight 700 and a 59-pixel text give width 60 and a left edge of 640.
  Label1->setGeometry(FLabelRight - width, Label1->y(), width, Label1->height());
}

void TReportFrame::MakeOptions(const char* Caption2, int Left2, int Width2, const char* Caption1, int Left1, int Width1,
                               const QColor& Colour) {
  auto make = [&](const char* Name, const char* Caption, int Left, int Width) {
    auto* b = new QRadioButton(QString::fromUtf8(Caption), XWSkinTab1);
    b->setObjectName(QString::fromLatin1(Name));
    b->setGeometry(Left, 6, Width, 17);
    b->setAutoFillBackground(true);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Window, Colour);
    pal.setColor(QPalette::Button, Colour);
    b->setPalette(pal);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
  };
  RadioButton2 = make("RadioButton2", Caption2, Left2, Width2);
  RadioButton1 = make("RadioButton1", Caption1, Left1, Width1);
  // The button is checked before the connections below exist, so this first check runs no refresh;
  // FormCreate runs the first one.
  RadioButton2->setChecked(true);
  // Only a change of the option re-queries: a click on the option already chosen changes nothing.
  for (QRadioButton* b : {RadioButton1, RadioButton2})
    cv::GuardedConnect(b, &QRadioButton::toggled, this, [this](bool Checked) {
      // A switch fires toggled on both buttons, one with false; only the newly checked one
      // refreshes, so each switch queries once.
      if (Checked) XWSkinTab1TabChangeEvent(XWSkinTab1, XWSkinTab1->Index());
    });
}

TListGrid* TReportFrame::MakeGrid(const std::vector<cv::TReportColumn>& Columns, int Hidden,
                                  std::function<QColor(int Row)> RowTextColor) {
  cv::TListGridStyle s;
  for (const cv::TReportColumn& c : Columns) {
    cv::TListColumn col;
    col.Title = QString::fromUtf8(c.Title);
    col.Width = c.Width;
    col.Align = c.Left ? cv::TCellAlign::Left : cv::TCellAlign::Center;
    col.Indent = 2;
    s.Columns.push_back(col);
  }
  // ValuesPerRow counts the visible columns plus Hidden: 5 columns with Hidden 1 give 6.
  s.ValuesPerRow = int(Columns.size()) + Hidden;
  s.RowTextColor = std::move(RowTextColor);
  auto* grid = new TListGrid(std::move(s), this);
  grid->setObjectName(QStringLiteral("GrdGood"));
  grid->setGeometry(18, 54, 650, 354);
  return grid;
}

void TReportFrame::FillGrid(TListGrid* Grid, const cv::TReportRows& Rows) {
  std::vector<QStringList> shown;
  shown.reserve(Rows.size());
  for (const std::vector<std::string>& r : Rows) {
    QStringList& l = shown.emplace_back();
    l.reserve(qsizetype(r.size()));
    // Each field becomes a QString from UTF-8, keeping the order of the statement's select list.
    for (const std::string& f : r) l.append(QString::fromStdString(f));
  }
  Grid->LoadRows(std::move(shown));
}

void TReportFrame::keyPressEvent(QKeyEvent* Event) {
  // With EscCloses false, the key is accepted, so QDialog never sees it and the window stays open;
  // every other key goes to QDialog as usual.
  if (Event->key() == Qt::Key_Escape && !FSetup.EscCloses) {
    Event->accept();
    return;
  }
  QDialog::keyPressEvent(Event);
}
