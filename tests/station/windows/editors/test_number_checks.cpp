// One table for every number the operator types into the editors: the goods price (the
// four-decimal currency, stored as typed), the planned quantity of a consumable, the quantity
// taken, and a meter reading (digits only, stored as typed). Each text reaches its box as a
// paste would, past the key filter; the table says what is stored or that the editor's message
// refuses it. The key filters themselves follow, and Ctrl+A in every number box.
#include "tests/station/windows/editors/editor_fixture.h"

#include "station/windows/editors/consumables_editor.h"
#include "station/windows/editors/consumables_taking.h"
#include "station/windows/editors/goods_editor.h"
#include "station/windows/editors/meter_readings.h"
#include "tests/support/select_all_retype.h"

namespace edtest {
namespace {

enum class TNumberBox { GoodsPrice, PlanQuantity, TakenQuantity, MeterReading };

struct TNumberCase {
  TNumberBox Box;
  const char* Text;
  const char* Stored;  // nullptr: refused with the box's message, nothing stored
};

const char* BoxName(TNumberBox Box) {
  switch (Box) {
    case TNumberBox::GoodsPrice:
      return "goods price";
    case TNumberBox::PlanQuantity:
      return "planned quantity";
    case TNumberBox::TakenQuantity:
      return "quantity taken";
    case TNumberBox::MeterReading:
      return "meter reading";
  }
  return "";
}

class TNumberCheckTest : public TEditorTest {
 protected:
  // Types Text into the box of its editor with every other box valid, saves, and returns the
  // messages shown; Stored receives what the table then holds.
  std::vector<std::string> Try(TNumberBox Box, const QString& Text, TRows& Stored) {
    Boxes.clear();
    Answers.clear();
    switch (Box) {
      case TNumberBox::GoodsPrice: {
        Exec("DELETE FROM T3");
        TfrmGoodSet& w = Open<TfrmGoodSet>();
        SetText(w.Edit2, QStringLiteral("可口可乐"));
        SetText(w.ComboBox3, Text);
        Press(w.LabelButton1);
        Stored = Rows("SELECT F4 FROM T3");
        break;
      }
      case TNumberBox::PlanQuantity: {
        Exec("DELETE FROM T10");
        TfrmCollarSet& w = Open<TfrmCollarSet>();
        SetText(w.Edit2, QStringLiteral("纸巾"));
        SetText(w.ComboBox3, Text);
        Press(w.LabelButton1);
        Stored = Rows("SELECT F4 FROM T10");
        break;
      }
      case TNumberBox::TakenQuantity: {
        Exec("DELETE FROM T11; DELETE FROM T10; INSERT INTO T10(F1, F2, F3, F4, F5) VALUES ('1201', '纸巾', '包', 20, 1)");
        TfrmTakeCollar& w = Open<TfrmTakeCollar>(ProgramDir().string());
        w.ComboBox1->setCurrentIndex(0);
        SetText(w.ComboBox2, Text);
        Press(w.LabelButton1);
        Stored = Rows("SELECT F4 FROM T11");
        break;
      }
      case TNumberBox::MeterReading: {
        Exec("DELETE FROM T13");
        TfrmRecWater& w = Open<TfrmRecWater>();
        QTest::mouseClick(w.GrdWater->viewport(), Qt::LeftButton, {}, CellCentre(w.GrdWater, cv::mcReading, 7));
        SetText(w.Edit1, Text);
        Answers = {cv::IDYES};
        Press(w.LabelButton1);
        Stored = Rows("SELECT F2 FROM T13");
        break;
      }
    }
    return TakeBoxes();
  }

  static std::string Refusal(TNumberBox Box) {
    switch (Box) {
      case TNumberBox::GoodsPrice:
        return "请输入商品单价，请注意：单价不能为负数";
      case TNumberBox::PlanQuantity:
        return "请输入物品规定领用数量，请注意：数量必须大于0";
      case TNumberBox::TakenQuantity:
        return "请先填写领用数量，请注意：领用数量必须大于0";
      case TNumberBox::MeterReading:
        return "请重新录入2026-12-14的水表度数：度数只能是数字！";
    }
    return "";
  }
};

TEST_F(TNumberCheckTest, EveryTypedNumberIsReadStrictly) {
  using B = TNumberBox;
  const TNumberCase cases[] = {
      {B::GoodsPrice, "3", "3"},          {B::GoodsPrice, " 3.50 ", "3.50"}, {B::GoodsPrice, "0", "0"},
      {B::GoodsPrice, ".5", ".5"},        {B::GoodsPrice, "12.", "12."},     {B::GoodsPrice, "", nullptr},
      {B::GoodsPrice, "abc", nullptr},    {B::GoodsPrice, "1.2.3", nullptr}, {B::GoodsPrice, "&", nullptr},
      {B::GoodsPrice, "(", nullptr},      {B::GoodsPrice, "3&", nullptr},    {B::GoodsPrice, "nan", nullptr},
      {B::GoodsPrice, "inf", nullptr},    {B::GoodsPrice, "1e3", nullptr},   {B::GoodsPrice, "-1", nullptr},
      {B::GoodsPrice, "3,5", nullptr},

      {B::PlanQuantity, "20", "20"},      {B::PlanQuantity, " 05 ", "5"},    {B::PlanQuantity, "0", nullptr},
      {B::PlanQuantity, "2.5", nullptr},  {B::PlanQuantity, "1.0", nullptr}, {B::PlanQuantity, "", nullptr},
      {B::PlanQuantity, "abc", nullptr},  {B::PlanQuantity, "&", nullptr},   {B::PlanQuantity, "-3", nullptr},
      {B::PlanQuantity, "inf", nullptr},

      {B::TakenQuantity, "12", "12"},     {B::TakenQuantity, "007", "7"},    {B::TakenQuantity, "0", nullptr},
      {B::TakenQuantity, "", nullptr},    {B::TakenQuantity, "(", nullptr},  {B::TakenQuantity, "1(", nullptr},
      {B::TakenQuantity, "2.5", nullptr}, {B::TakenQuantity, "nan", nullptr},

      {B::MeterReading, "1530", "1530"},  {B::MeterReading, "007", "007"},   {B::MeterReading, "123456789", "123456789"},
      {B::MeterReading, "1&2", nullptr},  {B::MeterReading, "(", nullptr},   {B::MeterReading, "+5", nullptr},
      {B::MeterReading, "1.5", nullptr},  {B::MeterReading, " 12", nullptr}, {B::MeterReading, "-1", nullptr},
  };
  for (const TNumberCase& c : cases) {
    SCOPED_TRACE(std::string(BoxName(c.Box)) + " \"" + c.Text + "\"");
    TRows stored;
    const std::vector<std::string> shown = Try(c.Box, QString::fromUtf8(c.Text), stored);
    if (c.Stored == nullptr) {
      EXPECT_EQ(shown, std::vector<std::string>({Refusal(c.Box)}));
      EXPECT_TRUE(stored.empty());
      EXPECT_TRUE(Window->isVisible());
    } else {
      EXPECT_EQ(stored, TRows({{c.Stored}}));
      for (const std::string& s : shown) EXPECT_NE(s, Refusal(c.Box));
    }
  }
}

// What the keyboard can type into each number box: digits, "&" and "(", and "." where a
// fraction may be typed; everything else is discarded as it is typed.
TEST_F(TNumberCheckTest, KeyFiltersTakeOnlyTheirCharacters) {
  TfrmGoodSet& goods = Open<TfrmGoodSet>();
  QTest::keyClicks(goods.ComboBox3, QStringLiteral("a1.&(b"));
  EXPECT_EQ(goods.ComboBox3->currentText(), "1.&(");
  QTest::keyClicks(goods.Edit1, QStringLiteral("69a.01(&x"));
  EXPECT_EQ(goods.Edit1->text(), "6901(&");
  QTest::keyClick(goods.Edit1, Qt::Key_Backspace);
  EXPECT_EQ(goods.Edit1->text(), "6901(");
  QTest::keyClicks(goods.Edit2, QStringLiteral("Cola 1.5L"));
  EXPECT_EQ(goods.Edit2->text(), "Cola 1.5L") << "names take any character";

  TfrmCollarSet& collars = Open<TfrmCollarSet>();
  SetText(collars.ComboBox3, QString());
  QTest::keyClicks(collars.ComboBox3, QStringLiteral("2.5x"));
  EXPECT_EQ(collars.ComboBox3->currentText(), "2.5");

  TfrmTakeCollar& taking = Open<TfrmTakeCollar>(ProgramDir().string());
  SetText(taking.ComboBox2, QString());
  QTest::keyClicks(taking.ComboBox2, QStringLiteral("1.2-3"));
  EXPECT_EQ(taking.ComboBox2->currentText(), "123");
}

// Ctrl+A selects the whole box, whatever characters its filter takes, so the digit typed next
// replaces the old number.
TEST_F(TNumberCheckTest, CtrlASelectsAllInEveryNumberBoxSoTheNextDigitReplacesIt) {
  TfrmGoodSet& goods = Open<TfrmGoodSet>();
  EXPECT_EQ(cvtest::SelectAllAndRetype(*goods.ComboBox3, "2", "3"), "3") << "goods price";
  EXPECT_EQ(cvtest::SelectAllAndRetype(*goods.Edit1, "2", "3"), "3") << "barcode";
  TfrmCollarSet& collars = Open<TfrmCollarSet>();
  EXPECT_EQ(cvtest::SelectAllAndRetype(*collars.ComboBox3, "2", "3"), "3") << "planned quantity";
  EXPECT_EQ(cvtest::SelectAllAndRetype(*collars.Edit1, "2", "3"), "3") << "consumable's barcode";
  TfrmTakeCollar& taking = Open<TfrmTakeCollar>(ProgramDir().string());
  EXPECT_EQ(cvtest::SelectAllAndRetype(*taking.ComboBox2, "2", "3"), "3") << "quantity taken";
  TfrmRecWater& meters = Open<TfrmRecWater>();
  QTest::mouseClick(meters.GrdWater->viewport(), Qt::LeftButton, {}, CellCentre(meters.GrdWater, cv::mcReading, 7));
  ASSERT_TRUE(meters.Edit1->isVisible());
  EXPECT_EQ(cvtest::SelectAllAndRetype(*meters.Edit1, "2", "3"), "3") << "meter reading";
}

}  // namespace
}  // namespace edtest
