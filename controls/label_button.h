#pragma once
// The flat push button of both programs: a vertical two-colour gradient, a rounded one-pixel
// border and a caption; hot colours while the pointer moves over an enabled button; sinks one
// pixel right and down while the left button is held. A left release inside emits OnClick; a
// double click emits OnClick for its first click and OnDblClick for its second press, whose
// release clicks no more. A disabled button draws its caption greyed.
//
// Main (GUI) thread only. An ordinary child widget, owned by its parent.

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };

namespace cv {

struct TGradientRow {
  int Row;
  uint32_t Color;  // $00BBGGRR
  friend bool operator==(const TGradientRow&, const TGradientRow&) = default;
};
// The gradient lines of a button `height` high, in drawing order (row i then row height - i
// for i = 2 .. height div 2); none below 5 pixels. Channels are mixed with t = i / height in
// single precision and rounded to nearest, ties to even.
std::vector<TGradientRow> GradientRows(int height, uint32_t outColor, uint32_t inColor);

// Top-left of the caption: x = 10 unless centred, y = 4 unless centred vertically.
QPoint LabelButtonCaptionPos(int width, int height, int textWidth, int textHeight,
                             TAlignment alignment, TTextLayout layout);

}  // namespace cv

class TLabelButton : public QWidget {
  Q_OBJECT

 public:
  explicit TLabelButton(QWidget* parent = nullptr);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);

  bool IsGradual() const { return FIsGradual; }
  void SetIsGradual(bool v) { FIsGradual = v, repaint(); }
  bool IsPaintBorder() const { return FIsPaintBorder; }
  void SetIsPaintBorder(bool v) { FIsPaintBorder = v, repaint(); }
  uint32_t EnterBorderColor() const { return FEnterBorderColor; }
  void SetEnterBorderColor(uint32_t c) { FEnterBorderColor = c, repaint(); }
  uint32_t LeaveBorderColor() const { return FLeaveBorderColor; }
  void SetLeaveBorderColor(uint32_t c) { FLeaveBorderColor = c, repaint(); }
  uint32_t GradOutColor() const { return FGradOutColor; }
  void SetGradOutColor(uint32_t c) { FGradOutColor = c, repaint(); }
  uint32_t GradInColor() const { return FGradInColor; }
  void SetGradInColor(uint32_t c) { FGradInColor = c, repaint(); }
  uint32_t GradOutColorSel() const { return FGradOutColorSel; }
  void SetGradOutColorSel(uint32_t c) { FGradOutColorSel = c, repaint(); }
  uint32_t GradInColorSel() const { return FGradInColorSel; }
  void SetGradInColorSel(uint32_t c) { FGradInColorSel = c, repaint(); }

  // The label's own settings that the painting reads.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment a) { FAlignment = a, update(); }
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout l) { FLayout = l, update(); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  // The plain label's caption breaks into lines at the width; with AutoSize the height follows.
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v) { FTransparent = v, update(); }
  // Background colour ($00BBGGRR).
  uint32_t Color() const { return FColor; }
  void SetColor(uint32_t c) { FColor = c, update(); }
  // Caption colour ($00BBGGRR).
  uint32_t FontColor() const { return FFontColor; }
  void SetFontColor(uint32_t c) { FFontColor = c, update(); }

  bool Pressed() const { return FPressed; }
  bool Hover() const { return FHover; }
  bool CursorInside() const { return FCursorInside; }
  // Pointer inside, enabled, and moved over since it entered.
  bool Hot() const { return FCursorInside && isEnabled() && FHover; }

 signals:
  void OnClick();
  void OnDblClick();
  void OnMouseDown(Qt::MouseButton button, QPoint pos);
  void OnMouseUp(Qt::MouseButton button, QPoint pos);
  void OnMouseEnter();
  void OnMouseLeave();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void PointerLeft();
  // Sinks for a left press and tells OnMouseDown.
  void Press(QMouseEvent* e);
  // Back up and left from the pressed position, once.
  void Unsink();
  void FitToText();

  QString FCaption;
  bool FPressed = false;
  // A left press that its release may turn into a click (not the second press of a double click).
  bool FClicked = false;
  bool FHover = false;
  uint32_t FEnterBorderColor = 0xFF7979;
  uint32_t FLeaveBorderColor = 0xFFCECE;
  uint32_t FGradOutColor = 0xFFFFFF;
  uint32_t FGradInColor = 0xFF9E9E;
  uint32_t FGradOutColorSel = 0xFFFFFF;
  uint32_t FGradInColorSel = 0xFF2E2E;
  bool FCursorInside = false;
  bool FIsPaintBorder = true;
  bool FIsGradual = true;
  TAlignment FAlignment = taCenter;
  TTextLayout FLayout = tlCenter;
  bool FAutoSize = false;
  bool FWordWrap = false;
  bool FTransparent = false;
  uint32_t FColor = 0xF0F0F0;
  uint32_t FFontColor = 0x000000;
};
