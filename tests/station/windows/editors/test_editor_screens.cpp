// Pictures of the six windows with a café's rows, for a person to look at (build/screens).
#include "tests/station/windows/editors/editor_fixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QLabel>
#include <QRadioButton>

#include <fstream>

#include "station/windows/editors/call_problem_editor.h"
#include "station/windows/editors/consumables_editor.h"
#include "station/windows/editors/consumables_taking.h"
#include "station/windows/editors/goods_editor.h"
#include "station/windows/editors/meter_readings.h"
#include "station/windows/editors/notice_editor.h"
#include "tests/station/windows/common/screen_shots.h"

namespace edtest {
namespace {

class TEditorScreens : public TEditorTest {
 protected:
  void SetUp() override {
    TEditorTest::SetUp();
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) << "no font for Chinese text";
  }
  void Save(const QString& Name) {
    QApplication::processEvents();
    cvtest::SaveScreen(Window->grab().toImage(), Name);
  }
};

TEST_F(TEditorScreens, GoodsEditor) {
  Exec(
      "INSERT INTO T3(F1, F2, F3, F4, F5, F6, F7) VALUES"
      " ('6901939621257', '可口可乐', '瓶', '3', '饮料类', '', 0),"
      " ('6921168509256', '农夫山泉矿泉水', '瓶', '2', '饮料类', '购买有送', 0),"
      " ('6902083881405', '红牛维生素功能饮料（250ml）', '罐', '6.5', '饮料类', '热销商品', 0),"
      " ('', '康师傅红烧牛肉面', '桶', '5', '快餐类', '', 0),"
      " ('6901028075862', '中华（软）', '包', '45', '香烟类', '', 0),"
      " ('6901028001915', '红塔山（经典1956）', '包', '10', '香烟类', '新到商品', 1),"
      " ('', '魔兽世界点卡（30元）', '张', '30', '点卡类', '充值有送', 0),"
      " ('6911988006783', '奥利奥夹心饼干', '盒', '6.5', '副食类', '正在打折', 0),"
      " ('', '上好佳鲜虾片', '袋', '3', '副食类', '', 0);");
  TfrmGoodSet& w = Open<TfrmGoodSet>();
  QTest::mouseClick(w.CheckBox1, Qt::LeftButton);
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::gcBarcode, 3));
  Save(QStringLiteral("goods_editor"));
}

TEST_F(TEditorScreens, NoticeEditor) {
  Exec(
      "INSERT INTO T6(F1) VALUES ('欢迎光临本网吧，祝您上网愉快！'), ('本店新到红牛、东鹏特饮，欢迎选购'),"
      " ('今晚22:00至次日8:00通宵包机只要15元，请到前台办理'), ('请爱护网吧设备，禁止在网吧内吸烟'),"
      " ('会员充值100送20，充值200送50，多充多送，活动截止到月底，详情请咨询前台收银员')");
  TfrmNoticeSet& w = Open<TfrmNoticeSet>();
  SetText(w.Edit1, QStringLiteral("周末英雄联盟比赛报名中"));
  w.GrdNotice->SetRow(2);
  Save(QStringLiteral("notice_editor"));
}

TEST_F(TEditorScreens, CallProblemEditor) {
  Exec(
      "INSERT INTO T7(F1, F2) VALUES (0, '电脑死机，无法开机'), (0, '上不了网，游戏一直掉线'), (1, '加开水'),"
      " (1, '结账下机'), (2, '耳机没有声音，麦克风也不能用'), (2, '键盘鼠标失灵')");
  TfrmServiceSet& w = Open<TfrmServiceSet>();
  w.RadioButton3->setChecked(true);
  SetText(w.Edit1, QStringLiteral("显示器花屏"));
  w.GrdNotice->SetRow(3);
  Save(QStringLiteral("call_problem_editor"));
}

TEST_F(TEditorScreens, ConsumablesEditor) {
  Exec(
      "INSERT INTO T10(F1, F2, F3, F4, F5) VALUES ('6920174701208', '心相印抽纸', '包', 20, 1),"
      " ('', '洗洁精', '瓶', 2, 30), ('6934567800121', '加厚垃圾袋（大号）', '卷', 3, 7), ('', '拖把', '把', 1, 90),"
      " ('', '灭火器', '个', 1, 360), ('', '一次性纸杯', '条', 5, 7), ('', '84消毒液', '桶', 1, 30)");
  TfrmCollarSet& w = Open<TfrmCollarSet>();
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::ccBarcode, 2));
  Save(QStringLiteral("consumables_editor"));
}

TEST_F(TEditorScreens, ConsumablesTaking) {
  Exec(
      "INSERT INTO T10(F1, F2, F3, F4, F5) VALUES ('6920174701208', '心相印抽纸', '包', 20, 1),"
      " ('', '洗洁精', '瓶', 2, 30), ('6934567800121', '加厚垃圾袋（大号）', '卷', 3, 7)");
  std::ofstream(ProgramDir() / cv::kEmployeeFile, std::ios::binary) << "张晓梅\r\n李建国\r\n王磊\r\n";
  TfrmTakeCollar& w = Open<TfrmTakeCollar>(ProgramDir().string());
  SetText(w.Edit1, QStringLiteral("垃圾袋"));
  QTest::keyClick(w.Edit1, Qt::Key_Return);
  SetText(w.ComboBox2, QStringLiteral("2"));
  w.ComboBox3->setCurrentIndex(1);
  Save(QStringLiteral("consumables_taking"));
}

TEST_F(TEditorScreens, MeterReadings) {
  Exec(
      "INSERT INTO T13(F1, F2, F3, F5) VALUES ('2026-12-09', '001480', '2026-12-09 21:00:00:000', 1),"
      " ('2026-12-11', '001515', '2026-12-11 21:00:00:000', 1), ('2026-12-12', '88190', '2026-12-12 21:00:00:000', 0)");
  TfrmRecWater& w = Open<TfrmRecWater>();
  QTest::mouseClick(w.GrdWater->viewport(), Qt::LeftButton, {}, CellCentre(w.GrdWater, cv::mcReading, 5));
  QTest::keyClicks(w.Edit1, QStringLiteral("001522"));
  QTest::keyClick(w.Edit1, Qt::Key_Return);
  QTest::keyClicks(w.Edit1, QStringLiteral("00153"));
  Save(QStringLiteral("meter_readings"));
}

}  // namespace
}  // namespace edtest
