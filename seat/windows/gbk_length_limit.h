#pragma once
// The length limit of the seat's text boxes, counted as the old boxes
// counted it: in bytes of code page 936, where a Chinese character takes two.
// Typing stops at the limit; a paste (or any insertion) that would go beyond
// it is cut at the limit on a character boundary, keeping the text around
// it, rather than refused whole.
//
// User-interface thread only. The validator belongs to its box.

#include <QRegularExpression>
#include <QValidator>

class QLineEdit;

namespace cv {

class TGbkLengthValidator final : public QValidator {
  Q_OBJECT

 public:
  // Allowed, when given, must match the whole text (checked after the cut).
  TGbkLengthValidator(QLineEdit* Edit, int Bytes, QRegularExpression Allowed = {});

  State validate(QString& Input, int& Pos) const override;

 private:
  int Bytes_;
  QRegularExpression Allowed_;
  // The box's text before the change: what came in is what differs from it.
  QString Last_;
};

// Gives Edit a limit of Bytes code-page-936 bytes (and, when given, the
// characters Allowed allows).
void LimitGbkBytes(QLineEdit* Edit, int Bytes, const QRegularExpression& Allowed = {});

// Width of Text in code page 936: ASCII one byte, a Chinese character two.
int GbkBytes(const QString& Text);

}  // namespace cv
