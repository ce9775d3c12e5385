// TfrmMainClient: the goods panel, the cart and the purchase.
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "base/message_box.h"
#include "protocol/commands.h"
#include "protocol/ini_text.h"
#include "protocol/text_numbers.h"
#include "protocol/string_list.h"
#include "controls/edit_shortcuts.h"
#include "desktop/error_boundary.h"
#include "seat/windows/main_window.h"
#include "seat/windows/seat_pictures.h"
#include "seat/windows/string_grid.h"

namespace {

// AddToCart refuses a further press on a cart line whose quantity has already reached this number.
constexpr int kMaxQuantity = 100;
// AddToCart compares this against RowCount, which includes the header. At 10 rows the cart holds 9
// goods and a new kind is refused.
constexpr int kMaxCartRows = 10;  // header and 9 lines
// The cart columns are, in order: name, quantity, the "删除" word, unit price, line amount, barcode,
// unit, category and promotion. LabelButton2Click sends them in its own order.
constexpr int kCartCols = 9;
constexpr const char* kChooseFirst = "请先选择您想要的商品，然后点击【加入购物车】或双击您想要的商品！";

void Notice(const char* Text) { ShowMessageBox(Text, cv::MB_ICONINFORMATION); }

// A text read as money; Default when it is not a number.
cv::TCurrency Money(const QString& Text, cv::TCurrency Default) {
  cv::TCurrency v;
  // The text is trimmed before it is read, so " 12.5 " reads as 12.50. Any text that is not a
  // number gives Default.
  return cv::TCurrency::FromText(cv::TrimText(Text.toStdString()), v) ? v : Default;
}

// Callers treat any amount with Raw < 0 as "no paid amount given", whatever the box holds.
const cv::TCurrency kNone = cv::TCurrency::FromRaw(-cv::TCurrency::Scale);  // -1: not a number

bool WholeNumber(const QString& Text, int64_t& Value) {
  // Only non-empty texts of at most 9 characters, all of them digits, count. A sign, a dot or a
  // space gives false, so "12.5" is not whole.
  if (Text.isEmpty() || Text.size() > 9) return false;
  Value = 0;
  for (QChar ch : Text) {
    if (ch < '0' || ch > '9') return false;
    Value = Value * 10 + (ch.unicode() - '0');
  }
  return true;
}

QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

bool TfrmMainClient::FindGood(const QString& Name, TGood& Good) const {
  const std::string name = Name.toStdString();
  bool found = false;
  std::lock_guard lk(*Ctx_.Goods);
  for (const auto& g : Ctx_.Goods->Items)
    if (g->Name == name) Good = *g, found = true;  // the last one wins
  return found;
}

int TfrmMainClient::CartLines() const {
  // A grid of at most two rows whose first line has no name is the cleared line the cart keeps
  // when it is empty. Such a cart counts as 0 lines, not 1.
  if (GrdSale->RowCount() <= 2 && GrdSale->Cells(0, 1).isEmpty()) return 0;
  return GrdSale->RowCount() - 1;
}

void TfrmMainClient::FocusPaidBox() {
  // Focus moves only when the paid box can take it. Calls from a tab change or another panel
  // therefore never pull focus into a hidden box.
  if (Edit1->isVisibleTo(this) && pnlBuyGoods->isVisible() && Edit1->isEnabled()) Edit1->setFocus();
}

void TfrmMainClient::GrdGoodClick() {
  // The goods grid holds one name per cell, two to a row. An odd last row leaves an empty cell,
  // and clicking it does nothing.
  const QString cell = GrdGood->Cells(GrdGood->Col(), GrdGood->Row());
  if (cell.isEmpty()) return;
  TGood good;
  if (!FindGood(cell, good)) return;
  Label3->setText(Q(good.Name));
  Label4->setText(QStringLiteral("单位：") + Q(good.Unit));
  Label5->setText(QStringLiteral("价格：") + Q(cv::MoneyText(good.Price)));
  ShowGoodPicture(Q(good.Name), Q(good.Promotion));
}

void TfrmMainClient::ShowGoodPicture(const QString& Name, const QString& Promotion) {
  // Names come from the station: a picture is only ever looked for inside
  // the program's own picture folder, and a missing or broken one shows the
  // placeholder rather than the last good's picture.
  QImage picture;
  const std::string safe = cv::SafeFileName(Name.toStdString());
  // For example, the name "Cola" loads Pic/Cola.jpg. A name with a separator skips straight to
  // Pic/NoPic.jpg, and then to the built-in nopic.jpg.
  if (!safe.empty()) picture.load(ProgramFile(QStringLiteral("Pic/") + Q(safe) + QStringLiteral(".jpg")));
  if (picture.isNull()) picture.load(ProgramFile(QStringLiteral("Pic/NoPic.jpg")));
  if (picture.isNull()) picture = cv::SeatPicture(QStringLiteral("nopic.jpg"));
  Image2->setPixmap(QPixmap::fromImage(picture));

  QImage badge;
  const std::string promotion = cv::SafeFileName(Promotion.toStdString());
  // The promotion badge is a .bmp file in the program folder itself, not in Pic/. When there is no
  // badge, or it cannot be read, Image3 is hidden.
  if (!promotion.empty()) badge.load(ProgramFile(Q(promotion) + QStringLiteral(".bmp")));
  if (badge.isNull()) {
    Image3->hide();
    return;
  }
  Image3->setPixmap(QPixmap::fromImage(badge));
  Image3->resize(badge.size());
  Image3->show();
}

void TfrmMainClient::GrdGoodDblClick() {
  const QString cell = GrdGood->Cells(GrdGood->Col(), GrdGood->Row());
  if (cell.isEmpty()) return;
  AddToCart(cell);
}

void TfrmMainClient::LabelButton1Click() {
  // Label3 holds the name of the good last clicked in the grid, so an empty label means nothing
  // has been chosen yet.
  if (Label3->text().isEmpty()) {
    Notice(kChooseFirst);
    return;
  }
  AddToCart(Label3->text());
}

bool TfrmMainClient::AddToCart(const QString& Name) {
  TGood good;
  if (!FindGood(Name, good)) return false;
  int line = -1;
  for (int r = 1; r < GrdSale->RowCount(); ++r)
    if (GrdSale->Cells(0, r) == Name) line = r;
  if (line > 0) {
    const int quantity = GrdSale->Cells(1, line).toInt();
    if (quantity >= kMaxQuantity) {
      Notice("本次购买数量太多，请分多次购买！");
      return false;
    }
    cv::TCurrency amount;
    // The amount is recomputed from the unit price each time rather than added to. A price of 2.50
    // going from quantity 3 to 4 gives 10.00. If the multiplication fails, the amount becomes
    // zero.
    if (!cv::MulCurrency(Money(GrdSale->Cells(3, line), cv::TCurrency()), quantity + 1, amount)) amount = {};
    GrdSale->SetCell(1, line, QString::number(quantity + 1));
    GrdSale->SetCell(4, line, Q(amount.ToText()));
  } else {
    if (GrdSale->RowCount() >= kMaxCartRows) {
      Notice("本次购买的品种太多，请分多次购买！");
      return false;
    }
    // An empty cart reuses its one cleared line instead of adding a row after it.
    if (CartLines() == 0) {
      line = 1;
    } else {
      line = GrdSale->RowCount();
      GrdSale->SetRowCount(line + 1);
    }
    const std::string price = good.Price.ToText();
    // A new line starts at quantity 1, so its amount equals the price.
    const std::string cells[kCartCols] = {good.Name, "1", "删除", price, price, good.Barcode,
                                          good.Unit, good.Category, good.Promotion};
    for (int c = 0; c < kCartCols; ++c) GrdSale->SetCell(c, line, Q(cells[c]));
  }
  Totals();
  FocusPaidBox();
  return true;
}

void TfrmMainClient::Totals() {
  cv::TCurrency due;
  for (int r = 1; r < GrdSale->RowCount(); ++r)
    if (!cv::AddCurrency(due, Money(GrdSale->Cells(4, r), cv::TCurrency()), due)) due = {};
  Label15->setText(Q(cv::MoneyText(due)));
  const cv::TCurrency paid = Money(Edit1->text(), kNone);
  cv::TCurrency change;
  // The change is paid minus due. Paying 50 against 12.50 shows 37.50, and paying less shows a
  // negative figure. With no paid amount the change label is blank.
  if (paid.Raw >= 0 && cv::AddCurrency(paid, cv::TCurrency::FromRaw(-due.Raw), change))
    Label16->setText(Q(cv::MoneyText(change)));
  else
    Label16->clear();
}

void TfrmMainClient::GrdSaleMouseUp(Qt::MouseButton, QPoint Pos) {
  int c = 0, r = 0;
  // Only a release over the "删除" column of a line that has a name goes on.
  if (!GrdSale->MouseToCell(Pos, c, r) || c != 2 || r < 1 || GrdSale->Cells(0, r).isEmpty()) return;
  // A double click brings two releases. The guard lets only the first through within 800 ms, so
  // one gesture deletes one line.
  if (!OverCentredText(GrdSale, c, r, Pos) || !SaleGuard_.Accept()) return;
  // For the last line, the grid keeps its single row and clears it. Due becomes 0.00, so the
  // change shown equals the amount paid.
  if (GrdSale->RowCount() <= 2) {
    for (int col = 0; col < kCartCols; ++col) GrdSale->SetCell(col, 1, QString());
    Label15->setText(QStringLiteral("0.00"));
    const cv::TCurrency paid = Money(Edit1->text(), kNone);
    Label16->setText(paid.Raw >= 0 ? Q(cv::MoneyText(paid)) : QString());
  } else {
    // The rows below r move up by one, then the now-duplicated last row is dropped.
    for (int row = r; row < GrdSale->RowCount() - 1; ++row)
      for (int col = 0; col < kCartCols; ++col) GrdSale->SetCell(col, row, GrdSale->Cells(col, row + 1));
    GrdSale->SetRowCount(GrdSale->RowCount() - 1);
    Totals();
  }
  FocusPaidBox();
}

bool TfrmMainClient::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == Edit1 && E->type() == QEvent::KeyPress) {
    bool eaten = false;
    cv::Guarded([&] {
      auto* k = static_cast<QKeyEvent*>(E);
      // Enter is swallowed and selects the whole amount, so the next digits typed replace it.
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        Edit1->selectAll();
        eaten = true;
        return;
      }
      const QString t = k->text();
      const bool navigation = t.isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete ||
                              k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || cv::IsEditShortcut(*k);
      const bool allowed = t.size() == 1 && ((t[0] >= '0' && t[0] <= '9') || t[0] == '.');
      // Keys without text, editing keys and edit shortcuts pass through. So does a single digit or
      // '.'. Anything else, such as "a" or "-", is eaten before the box sees it.
      eaten = !navigation && !allowed;
    });
    if (eaten) return true;
  }
  return QWidget::eventFilter(Watched, E);
}

void TfrmMainClient::Edit1Change() {
  int64_t whole = 0;
  cv::TCurrency due;
  // The change here is worked out only for a whole number paid: "50" against a due of "12.50"
  // shows 37.50. A paid text with a decimal part clears the label.
  if (!WholeNumber(Edit1->text(), whole) || !cv::TCurrency::FromText(Label15->text().toStdString(), due) ||
      due.Raw < 0) {
    Label16->clear();
    return;
  }
  // The whole amount is scaled to raw units so it can be subtracted from the due amount's raw
  // value.
  Label16->setText(Q(cv::MoneyText(cv::TCurrency::FromRaw(whole * cv::TCurrency::Scale - due.Raw))));
}

void TfrmMainClient::ClearCart() {
  // A header plus one cleared line is the state that CartLines counts as empty.
  GrdSale->SetRowCount(2);
  for (int c = 0; c < kCartCols; ++c) GrdSale->SetCell(c, 1, QString());
  Label15->clear();
  Edit1->clear();
}

void TfrmMainClient::LabelButton2Click() {
  if (CartLines() == 0) {
    Notice(kChooseFirst);
    FocusPaidBox();
    return;
  }
  // When option slot 39 is "1", a paid amount is required. Otherwise a blank box is sent as 0.
  if (Money(Edit1->text(), kNone).Raw < 0 && OptionSlot(39) == "1") {
    Notice("请先输入实付金额，方便送货员准备零钱找零，谢谢支持！");
    FocusPaidBox();
    return;
  }
  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, Ctx_.ComputerName);
  ini.WriteInteger(cv::secInf, cv::keyNum, GrdSale->RowCount() - 1);
  ini.WriteFloat(cv::secInf, cv::keyCheckMny, Money(Label15->text(), cv::TCurrency()).ToDouble());
  ini.WriteFloat(cv::secInf, cv::keyCheckMnyReal, Money(Edit1->text(), cv::TCurrency()).ToDouble());
  for (int r = 1; r < GrdSale->RowCount(); ++r) {
    std::vector<std::string> fields;
    // Each line is sent as comma text (barcode, name, unit, price, quantity, amount, category,
    // promotion) under the keys "0", "1" and so on.
    for (int c : {5, 0, 6, 3, 1, 4, 7, 8}) fields.push_back(GrdSale->Cells(c, r).toStdString());
    ini.WriteString(cv::secGoods, std::to_string(r - 1), cv::JoinCommaText(fields));
  }
  // The cart is cleared only once the request is queued. On failure it stays, so the customer can
  // try again.
  if (Ctx_.Send(cmdBuyGoods, ini.GetText()) > 0)
    ClearCart();
  else
    Notice("购买商品失败，工作站不在线，请稍后重试！");
}
