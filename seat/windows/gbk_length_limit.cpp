#include "seat/windows/gbk_length_limit.h"

#include <QLineEdit>

#include <algorithm>

#include "desktop/error_boundary.h"
#include "protocol/gbk_codec.h"

namespace {

// Length in UTF-16 units of the character that starts at I.
int CharLength(const QString& Text, int I) {
  return I + 1 < Text.size() && Text[I].isHighSurrogate() && Text[I + 1].isLowSurrogate() ? 2 : 1;
}

int CharBytes(const QString& Text, int I, int Len) {
  if (Len == 1 && Text[I].unicode() < 0x80) return 1;
  return static_cast<int>(cv::GbkWidth(Text.mid(I, Len).toStdString()));
}

// The longest start of Text, in whole characters, that takes at most Room bytes.
QString Fitting(const QString& Text, int Room) {
  int i = 0;
  while (i < Text.size()) {
    const int len = CharLength(Text, i);
    const int bytes = CharBytes(Text, i, len);
    if (bytes > Room) break;
    Room -= bytes;
    i += len;
  }
  return Text.left(i);
}

}  // namespace

namespace cv {

int GbkBytes(const QString& Text) { return static_cast<int>(GbkWidth(Text.toStdString())); }

TGbkLengthValidator::TGbkLengthValidator(QLineEdit* Edit, int Bytes, QRegularExpression Allowed)
    : QValidator(Edit), Bytes_(Bytes), Last_(Edit->text()) {
  if (!Allowed.pattern().isEmpty()) Allowed_ = QRegularExpression(QRegularExpression::anchoredPattern(Allowed.pattern()));
  // Also a text set whole, which the box does not validate.
  GuardedConnect(Edit, &QLineEdit::textChanged, this, [this](const QString& Text) { Last_ = Text; });
}

QValidator::State TGbkLengthValidator::validate(QString& Input, int& Pos) const {
  if (GbkBytes(Input) > Bytes_) {
    // What came in lies between the part before it and the part after it
    // that the box's text before the change shares; it is cut so that the
    // whole fits.
    const int n = static_cast<int>(std::min(Input.size(), Last_.size()));
    int head = 0;
    while (head < n && head < Pos && Input[head] == Last_[head]) ++head;
    int tail = 0;
    while (tail < n - head && Input.size() - tail > Pos && Input[Input.size() - 1 - tail] == Last_[Last_.size() - 1 - tail])
      ++tail;
    if (head > 0 && Input[head - 1].isHighSurrogate()) --head;
    const QString before = Input.left(head), after = Input.right(tail);
    const int room = Bytes_ - GbkBytes(before) - GbkBytes(after);
    if (room >= 0) {
      const QString kept = Fitting(Input.mid(head, Input.size() - head - tail), room);
      Input = before + kept + after;
      Pos = static_cast<int>(before.size() + kept.size());
    } else {
      // Too long without anything new (a text set whole): the first characters that fit.
      Input = Fitting(before + after, Bytes_);
      Pos = static_cast<int>(Input.size());
    }
  }
  if (!Allowed_.pattern().isEmpty() && !Allowed_.match(Input).hasMatch()) return Invalid;
  return Acceptable;
}

void LimitGbkBytes(QLineEdit* Edit, int Bytes, const QRegularExpression& Allowed) {
  // No text of Bytes bytes has more characters than that.
  Edit->setMaxLength(Bytes);
  Edit->setValidator(new TGbkLengthValidator(Edit, Bytes, Allowed));
}

}  // namespace cv
