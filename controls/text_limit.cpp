#include "controls/text_limit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QValidator>

#include <algorithm>

#include "protocol/gbk_codec.h"

namespace cv {

namespace {

// Judges each change of its line edit against the text the edit held before it.
class TMaxLength : public QValidator {
 public:
  TMaxLength(int MaxBytes, QLineEdit* Edit) : QValidator(Edit), FMax(MaxBytes), FEdit(Edit), FBefore(Edit->text()) {
    connect(Edit, &QLineEdit::textChanged, this, [this](const QString& Text) { FBefore = Text; });
  }

  State validate(QString& Input, int& Pos) const override {
    if (Cp936Length(Input) <= FMax) return Acceptable;
    // Text the program sets reaches the validator with the edit's undo history cleared; it
    // stands as given.
    if (!FEdit->isUndoAvailable()) return Acceptable;
    // The operator changed the text at the cursor (typing, a paste, an input method, a
    // deletion), perhaps over a selection: the text after the cursor is the old text's end, and
    // the text before the change its beginning. Of what was put in, what fits goes in.
    const QString tail = Input.mid(Pos);
    if (!FBefore.endsWith(tail)) return Invalid;
    const int headMax = std::min(Pos, int(FBefore.size() - tail.size()));
    int from = 0;
    while (from < headMax && Input.at(from) == FBefore.at(from)) ++from;
    const QString inserted = Input.mid(from, Pos - from);
    if (inserted.isEmpty()) return Acceptable;  // a deletion from a text that was too long already
    const QString head = Input.left(from);
    const QString fitted = Cp936Left(inserted, FMax - Cp936Length(head) - Cp936Length(tail));
    if (fitted.isEmpty()) return Invalid;
    Input = head + fitted + tail;
    Pos = from + int(fitted.size());
    return Acceptable;
  }

 private:
  const int FMax;
  QLineEdit* const FEdit;  // the parent
  QString FBefore;         // the edit's text before the change being judged
};

}  // namespace

int Cp936Length(const QString& Text) { return Text.isEmpty() ? 0 : int(GbkWidth(Text.toStdString())); }

QString Cp936Left(const QString& Text, int MaxBytes) {
  if (MaxBytes <= 0) return QString();
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, Text);
  int end = 0, bytes = 0;
  for (int next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
    bytes += Cp936Length(Text.mid(end, next - end));
    if (bytes > MaxBytes) break;
    end = next;
  }
  return Text.left(end);
}

void SetMaxLength(QLineEdit* Edit, int MaxBytes) { Edit->setValidator(new TMaxLength(MaxBytes, Edit)); }

void SetMaxLength(QComboBox* Box, int MaxBytes) {
  if (QLineEdit* edit = Box->lineEdit()) SetMaxLength(edit, MaxBytes);
}

}  // namespace cv
