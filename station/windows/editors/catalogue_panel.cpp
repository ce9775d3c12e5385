/*
 * Builds the entry panel shared by the catalogue editors, and the boxes they have in common.
 * TCataloguePanel is not a widget itself: it fills GroupBox1, which the caller places in its own
 * layout. Every widget and layout it makes hangs off GroupBox1, so the panel object may be a local
 * that ends with the builder. Calls go in order: rows, then buttons, then notes, then Finish.
 */
#include "station/windows/editors/catalogue_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/label_button.h"
#include "station/windows/editors/editor_dialog.h"
#include "controls/text_limit.h"
#include "station/windows/editors/typed_input.h"

namespace cv {

namespace {

// Each UTF-8 literal is converted in turn, so the list keeps the order it was written in.
QStringList ItemsOf(std::initializer_list<const char*> Texts) {
  QStringList l;
  for (const char* t : Texts) l << QString::fromUtf8(t);
  return l;
}

}  // namespace

QStringList UnitChoices() { return ItemsOf({"瓶", "包", "盒", "张", "份", "罐", "条", "袋", "桶", "根", "卷", "支", "本"}); }

QStringList CountChoices() { return ItemsOf({"1", "2", "3", "5", "7", "10", "12", "15", "20"}); }

TCataloguePanel::TCataloguePanel(QWidget* Parent, int Width, const QString& Title) {
  GroupBox1 = MakeGreyPanel(Parent, "GroupBox1");
  GroupBox1->setFixedWidth(Width);
  FRows = new QVBoxLayout(GroupBox1);
  FRows->setContentsMargins(10, 8, 10, 8);
  FRows->setSpacing(6);
  Label1 = MakeLabel(GroupBox1, "Label1", Title);
  FRows->addWidget(Label1);
  FForm = new QGridLayout;
  FForm->setHorizontalSpacing(4);
  FForm->setVerticalSpacing(7);
  FRows->addLayout(FForm);
}

void TCataloguePanel::AddRow(const char* LabelName, const QString& Caption, QWidget* Box) {
  // FLine numbers the grid rows in call order, with the caption in column 0 and the box in column
  // 1.
  FForm->addWidget(MakeLabel(GroupBox1, LabelName, Caption), FLine, 0);
  FForm->addWidget(Box, FLine, 1);
  ++FLine;
}

void TCataloguePanel::AddButtons(TLabelButton*& Add, TLabelButton*& Modify, TLabelButton*& Delete) {
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  // The stretch pushes the three 56-pixel buttons to the right edge.
  buttons->addStretch(1);
  Add = MakeButton(GroupBox1, "LabelButton1", QStringLiteral("新增"), 56);
  Modify = MakeButton(GroupBox1, "LabelButton2", QStringLiteral("修改"), 56);
  Delete = MakeButton(GroupBox1, "LabelButton3", QStringLiteral("删除"), 56);
  for (TLabelButton* b : {Add, Modify, Delete}) buttons->addWidget(b);
  FRows->addSpacing(6);
  FRows->addLayout(buttons);
  FRows->addSpacing(14);
}

QLabel* TCataloguePanel::AddNote(const char* Name, const QString& Text) {
  QLabel* l = MakeNoteLabel(GroupBox1, Name, Text);
  FRows->addWidget(l);
  return l;
}

// The last stretch takes the spare height and keeps the rows at the top, so it belongs after every
// other addition.
void TCataloguePanel::Finish() { FRows->addStretch(1); }

QLineEdit* TCataloguePanel::BarcodeBox() {
  auto* e = new QLineEdit(GroupBox1);
  e->setObjectName(QStringLiteral("Edit1"));
  SetMaxLength(e, 20);
  FilterTypedKeys(e, kDigitKeys);
  return e;
}

QLineEdit* TCataloguePanel::NameBox(int MaxLength) {
  auto* e = new QLineEdit(GroupBox1);
  e->setObjectName(QStringLiteral("Edit2"));
  SetMaxLength(e, MaxLength);
  return e;
}

QComboBox* TCataloguePanel::UnitBox(const char* Name) {
  auto* b = new QComboBox(GroupBox1);
  b->setObjectName(QString::fromLatin1(Name));
  MakeTypingCombo(b, UnitChoices());
  // Set as edit text, so 瓶 shows even when no list item is current.
  b->setEditText(QStringLiteral("瓶"));
  return b;
}

QComboBox* TCataloguePanel::CountBox(const char* Name) {
  auto* b = new QComboBox(GroupBox1);
  b->setObjectName(QString::fromLatin1(Name));
  MakeTypingCombo(b, CountChoices());
  SetMaxLength(b, 5);
  FilterTypedKeys(b, kFractionKeys);
  return b;
}

}  // namespace cv
