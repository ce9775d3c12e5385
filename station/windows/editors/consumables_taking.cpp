/*
 * Builds the taking window and turns its gestures into one insert of T11 per saving. The
 * constructor lays out the boxes, reads the catalogue into FCollarList and ComboBox1 in step, sets
 * today's date and fills the employee list. From then on the focus moves from the search or the
 * list to quantity, date and employee as each is chosen. Saving reads the chosen entry through
 * Chosen, so the row copies that entry's unit, planned quantity and interval.
 */
#include "station/windows/editors/consumables_taking.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>

#include "base/clock.h"
#include "base/message_box.h"
#include "controls/label_button.h"
#include "controls/text_limit.h"
#include "desktop/error_boundary.h"
#include "desktop/text_file.h"
#include "protocol/text_numbers.h"
#include "station/db/data_module.h"
#include "station/windows/common/date_format.h"
#include "station/windows/common/typed_numbers.h"
#include "station/windows/editors/catalogue_panel.h"
#include "station/windows/editors/typed_input.h"

namespace {

// Text that is not a whole number, empty text included, gives 0, so a bad catalogue field becomes
// a zero plan or interval.
int IntOf(const std::string& Text) {
  int v = 0;
  return cv::TextToInt(Text, v) ? v : 0;
}

}  // namespace

// The order matters: LoadCatalogue and LoadEmployees fill boxes that BuildLayout creates, and the
// focus starts in the search box only once everything is built.
TfrmTakeCollar::TfrmTakeCollar(QWidget* Owner, TBaseDataModule& DataModule, const std::string& ProgramDir)
    : TEditorDialog(Owner, QStringLiteral("领用易耗品"), 411, 300, /*RestartNote=*/false), FDataModule(DataModule) {
  setObjectName(QStringLiteral("frmTakeCollar"));
  BuildLayout();
  LoadCatalogue();
  const cv::TLocalTime now = cv::Now();
  DateTimePicker1->setDate(QDate(now.Year, now.Month, now.Day));
  LoadEmployees(ProgramDir);
  Edit1->setFocus();
}

TfrmTakeCollar::~TfrmTakeCollar() {
  // A window destroyed while shown is hidden first, which takes the focus from its boxes, and an
  // editable combo box then reports its text: no handler may run on a window that is going.
  ComboBox1->disconnect(this);
  ComboBox2->disconnect(this);
  DateTimePicker1->calendarWidget()->disconnect(this);
}

void TfrmTakeCollar::BuildLayout() {
  auto* rows = new QVBoxLayout(Body());
  rows->setContentsMargins(24, 16, 24, 12);
  rows->setSpacing(0);
  auto* form = new QGridLayout;
  form->setHorizontalSpacing(6);
  form->setVerticalSpacing(12);
  form->setColumnStretch(1, 1);
  rows->addLayout(form);

  Label2 = cv::MakeLabel(Body(), "Label2", QStringLiteral("搜索："));
  Edit1 = new QLineEdit(Body());
  Edit1->setObjectName(QStringLiteral("Edit1"));
  // Key presses in Edit1 pass through eventFilter, which takes Enter as the search.
  Edit1->installEventFilter(this);
  Label8 = cv::MakeLabel(Body(), "Label8", QStringLiteral("（条码和品名搜索，回车即可）"));
  form->addWidget(Label2, 0, 0);
  form->addWidget(Edit1, 0, 1);
  form->addWidget(Label8, 0, 2, 1, 2);

  Label1 = cv::MakeLabel(Body(), "Label1", QStringLiteral("品名："));
  ComboBox1 = new QComboBox(Body());
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  cv::GuardedConnect(ComboBox1, &QComboBox::activated, this, [this] {
    ComboBox1Change();
    // The list was clicked: the quantity comes next.
    ComboBox2->lineEdit()->selectAll();
    ComboBox2->setFocus();
  });
  form->addWidget(Label1, 1, 0);
  form->addWidget(ComboBox1, 1, 1, 1, 3);

  Label3 = cv::MakeLabel(Body(), "Label3", QStringLiteral("数量："));
  ComboBox2 = new QComboBox(Body());
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  // The quantity box offers CountChoices but also accepts typing, at most five characters and only
  // the keys kDigitKeys lets through.
  cv::MakeTypingCombo(ComboBox2, cv::CountChoices());
  cv::SetMaxLength(ComboBox2, 5);
  ComboBox2->setCurrentIndex(0);
  cv::FilterTypedKeys(ComboBox2, cv::kDigitKeys);
  cv::GuardedConnect(ComboBox2, &QComboBox::activated, this, [this] {
    // An editable combo box also reports typed text that matches an item when it loses the
    // focus; only a choice made in the box itself (its list, the arrow keys) moves on.
    if (ComboBox2->hasFocus()) ComboBox2Click();
  });
  Label4 = cv::MakeLabel(Body(), "Label4", QStringLiteral("单位："));
  Label5 = cv::MakeLabel(Body(), "Label5", QStringLiteral("瓶"));
  form->addWidget(Label3, 2, 0);
  form->addWidget(ComboBox2, 2, 1);
  form->addWidget(Label4, 2, 2, Qt::AlignRight);
  form->addWidget(Label5, 2, 3);

  Label6 = cv::MakeLabel(Body(), "Label6", QStringLiteral("时间："));
  DateTimePicker1 = new QDateEdit(Body());
  DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
  DateTimePicker1->setCalendarPopup(true);
  cv::UseStationDateFormat(DateTimePicker1);
  // Only a day clicked in the calendar popup moves on to the employee; changing the date by the
  // keys does not.
  cv::GuardedConnect(DateTimePicker1->calendarWidget(), &QCalendarWidget::clicked, this, &TfrmTakeCollar::DateTimePicker1Click);
  form->addWidget(Label6, 3, 0);
  form->addWidget(DateTimePicker1, 3, 1);

  Label7 = cv::MakeLabel(Body(), "Label7", QStringLiteral("员工："));
  ComboBox3 = new QComboBox(Body());
  ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
  // The employee list starts empty and LoadEmployees fills it; a typed name is cut at five
  // characters.
  cv::MakeTypingCombo(ComboBox3, {});
  cv::SetMaxLength(ComboBox3, 5);
  form->addWidget(Label7, 4, 0);
  form->addWidget(ComboBox3, 4, 1);
  rows->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  LabelButton3 = cv::MakeButton(Body(), "LabelButton3", QStringLiteral("保存继续"), 72);
  LabelButton1 = cv::MakeButton(Body(), "LabelButton1", QStringLiteral("保存关闭"), 72);
  LabelButton2 = cv::MakeButton(Body(), "LabelButton2", QStringLiteral("取消"), 72);
  for (TLabelButton* b : {LabelButton3, LabelButton1, LabelButton2}) buttons->addWidget(b);
  // Both save buttons run the same handler; Tag 1 keeps the window open for the next taking.
  cv::GuardedConnect(LabelButton1, &TLabelButton::OnClick, this, [this] { LabelButton1Click(0); });
  cv::GuardedConnect(LabelButton3, &TLabelButton::OnClick, this, [this] { LabelButton1Click(1); });
  cv::GuardedConnect(LabelButton2, &TLabelButton::OnClick, this, &QDialog::reject);
  rows->addLayout(buttons);

  // Tab follows the same path as the clicks: search, consumable, quantity, date, employee.
  setTabOrder(Edit1, ComboBox1);
  setTabOrder(ComboBox1, ComboBox2);
  setTabOrder(ComboBox2, DateTimePicker1);
  setTabOrder(DateTimePicker1, ComboBox3);
}

void TfrmTakeCollar::LoadCatalogue() {
  cv::TRecords records;
  // On a failed read the method returns with FCollarList and the list both empty, and every save
  // then stops at the missing choice.
  if (!cv::ReadDatabase(FDataModule, [&](cv::TSqlQuery& q) {
        records = cv::SelectRecords(q, "Select F1, F2, F3, F4, F5 from T10 order by F2 COLLATE PINYIN");
      }))
    return;
  QSet<QString> names;
  // FCollarList and ComboBox1 grow together in the query's pinyin order, which keeps Chosen's
  // index lookup pointing at the right entry.
  for (const cv::TRecord& r : records) {
    const QString name = QString::fromStdString(r[1]);
    // Names are one entry each, whatever their letter case.
    const QString key = name.toCaseFolded();
    // Of two entries such as Cola and cola, only the first in pinyin order is kept, and its
    // barcode, unit and plan are the ones saved.
    if (names.contains(key)) continue;
    names.insert(key);
    // F4 and F5 become the planned quantity and the interval days.
    FCollarList.push_back({r[0], r[1], r[2], IntOf(r[3]), IntOf(r[4])});
    ComboBox1->addItem(name);
  }
  // No entry is chosen at first, so Label5 keeps its placeholder text until a choice is made.
  ComboBox1->setCurrentIndex(-1);
}

void TfrmTakeCollar::LoadEmployees(const std::string& ProgramDir) {
  const cv::TTextFile file = cv::ReadTextFile(ProgramDir + "/" + cv::kEmployeeFile);
  for (const std::string& line : file.Lines) {
    // Lines are trimmed and blank ones skipped, so trailing empty lines in the file add no empty
    // names.
    const QString name = QString::fromStdString(line).trimmed();
    if (!name.isEmpty()) ComboBox3->addItem(name);
  }
  // Clearing the index and then the edit text leaves the box blank rather than showing the first
  // employee.
  ComboBox3->setCurrentIndex(-1);
  ComboBox3->setEditText(QString());
  // Without the list a taking can still be recorded: the name is typed.
  if (!file.Error.empty()) cv::ShowErrorText(file.Error);
}

const TCollar* TfrmTakeCollar::Chosen() const {
  const int i = ComboBox1->currentIndex();
  // An index of -1 (nothing chosen) or one past the list gives nullptr, which every caller treats
  // as no consumable.
  return i >= 0 && i < int(FCollarList.size()) ? &FCollarList[size_t(i)] : nullptr;
}

void TfrmTakeCollar::ShowUnit() {
  const TCollar* c = Chosen();
  // With no entry chosen the unit label is emptied.
  Label5->setText(c != nullptr ? QString::fromStdString(c->Unit) : QString());
}

void TfrmTakeCollar::ComboBox1Change() { ShowUnit(); }

void TfrmTakeCollar::ComboBox2Click() { DateTimePicker1->setFocus(); }

void TfrmTakeCollar::DateTimePicker1Click() {
  ComboBox3->lineEdit()->selectAll();
  ComboBox3->setFocus();
}

bool TfrmTakeCollar::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Edit1 && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    // Enter is consumed here: the search runs inside Guarded, and returning true keeps the key
    // from going on to the dialog.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      cv::Guarded([&] { Edit1Search(); });
      return true;
    }
  }
  return TEditorDialog::eventFilter(Watched, Event);
}

void TfrmTakeCollar::Edit1Search() {
  // The trimmed text is written back so the box shows what was searched for.
  Edit1->setText(Edit1->text().trimmed());
  const std::string text = Edit1->text().toStdString();
  if (text.empty()) return;
  // The first entry in list order whose barcode or name contains the text wins, and
  // std::string::find compares bytes, so the match is case-sensitive; with 可乐 listed before 可口,
  // the text 可 finds 可乐.
  for (size_t i = 0; i < FCollarList.size(); ++i) {
    const TCollar& c = FCollarList[i];
    if (c.Barcode.find(text) == std::string::npos && c.Name.find(text) == std::string::npos) continue;
    // setCurrentIndex does not emit activated, so the unit and the move to the quantity are done
    // here by hand.
    ComboBox1->setCurrentIndex(int(i));
    // The unit shown is the found entry's, as the saved row will carry it.
    ShowUnit();
    ComboBox2->lineEdit()->selectAll();
    ComboBox2->setFocus();
    return;
  }
  // On no match the text stays selected for retyping.
  ShowMessageBox("没找到您找的物品！", cv::MB_ICONINFORMATION);
  Edit1->selectAll();
  Edit1->setFocus();
}

void TfrmTakeCollar::LabelButton1Click(int Tag) {
  const TCollar* c = Chosen();
  // A failed catalogue read, an empty catalogue or a choice cleared by 保存继续 all end here.
  if (c == nullptr) {
    ShowMessageBox("请先选择您要领用的物品，或者确认是否定义了易耗品！", cv::MB_ICONINFORMATION);
    Edit1->setFocus();
    return;
  }
  // The quantity is trimmed and written back, then it must read as an integer of at least 1; 0, or
  // text that ReadTypedInteger rejects, is refused with the box selected.
  ComboBox2->setEditText(ComboBox2->currentText().trimmed());
  int quantity = 0;
  if (!cv::ReadTypedInteger(ComboBox2->currentText(), quantity) || quantity < 1) {
    ShowMessageBox("请先填写领用数量，请注意：领用数量必须大于0", cv::MB_ICONINFORMATION);
    ComboBox2->lineEdit()->selectAll();
    ComboBox2->setFocus();
    return;
  }
  // The employee is only trimmed, so an empty name is stored as it is.
  ComboBox3->setEditText(ComboBox3->currentText().trimmed());
  const std::string employee = ComboBox3->currentText().toStdString();
  // F5 gets the picked day in the station's date format, and F7 the moment of saving to the
  // millisecond.
  const std::string date = DateTimePicker1->date().toString(cv::StationDateFormat()).toStdString();
  const std::string now = cv::FormatDateTimeMs(cv::Now());
  const bool stored = cv::WriteDatabase(FDataModule, [&](cv::TSqlQuery& q) {
    ResetQuery(q);
    // The parameters follow the column list in order: barcode, name, unit, quantity, date,
    // employee and save time, then the entry's plan and interval in F9 and F10.
    q.SetSQL("Insert into T11(F1, F2, F3, F4, F5, F6, F7, F9, F10) values(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.AddParam(c->Barcode);
    q.AddParam(c->Name);
    q.AddParam(c->Unit);
    q.AddParam(quantity);
    q.AddParam(date);
    q.AddParam(employee);
    q.AddParam(now);
    q.AddParam(c->PlanQty);
    q.AddParam(c->IntervalDays);
    q.ExecSQL();
  });
  // If the write fails the window stays as it was, so nothing the operator entered is cleared.
  if (!stored) return;
  if (Tag != 1) {
    accept();
    return;
  }
  // 保存继续 clears the consumable and its unit but keeps the quantity, date and employee for the next
  // taking.
  ComboBox1->setCurrentIndex(-1);
  ComboBox1->setFocus();
  Label5->clear();
}
