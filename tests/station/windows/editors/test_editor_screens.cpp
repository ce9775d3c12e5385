// Pictures of the six windows with a café's rows, for a person to look at (build/screens), and
// what each must show: the rows it was given, its own captions (title, labels, buttons, column
// titles), the row the operator picked and the boxes that row filled, every text whole in a font
// that has it.
#include "tests/station/windows/editors/editor_fixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>
#include <fstream>

#include "controls/page_strips.h"
#include "station/windows/editors/call_problem_editor.h"
#include "station/windows/editors/consumables_editor.h"
#include "station/windows/editors/consumables_taking.h"
#include "station/windows/editors/goods_editor.h"
#include "station/windows/editors/meter_readings.h"
#include "station/windows/editors/notice_editor.h"
#include "tests/station/windows/common/screen_shots.h"

namespace edtest {
namespace {

// Rows are compared as sets where the test does not fix the grid's display order.
TRows Sorted(TRows Rows) {
  std::sort(Rows.begin(), Rows.end());
  return Rows;
}

// The strip's captions in tab order.
std::vector<std::string> Tabs(const TXWSkinTab& Strip) {
  std::vector<std::string> t;
  for (int i = 0; i < Strip.ItemCount(); ++i) t.push_back(Strip.Item(i).Caption.toStdString());
  return t;
}

// The row is the current one and lies where the operator sees it.
void ExpectPicked(TListGrid* Grid, int Row) {
  EXPECT_EQ(Grid->Row(), Row);
  // The column-0 cell, in viewport coordinates, must lie inside the viewport, so the row is not
  // scrolled out of view.
  EXPECT_TRUE(Grid->viewport()->rect().contains(Grid->CellRect(0, Row))) << "row " << Row << " is scrolled away";
}

class TEditorScreens : public TEditorTest {
 protected:
  void SetUp() override {
    TEditorTest::SetUp();
    // Without a Simplified Chinese family, the pictures would show missing glyphs.
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) << "no font for Chinese text";
  }
  void Save(const QString& Name, std::vector<QString> Captions) {
    // Captures the open window as a named picture; the given captions are what StationCheck is
    // handed.
    cvtest::SaveScreen(*Window, Name, cvtest::StationCheck(std::move(Captions)));
    // The streamed message is evaluated only when Boxes is not empty, so front() is reached only
    // when it is valid.
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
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
  // Ticks 显示下架商品, so the row stored with a 1 in its last value (红塔山) is listed, with 上架 to put it
  // back.
  QTest::mouseClick(w.CheckBox1, Qt::LeftButton);
  // Rows are compared as a set, so the boxes are checked against whatever goods row 3 holds.
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::gcBarcode, 3));
  Save(QStringLiteral("goods_editor"),
       {"商品定义", "全部商品", "饮料类", "副食类", "香烟类", "快餐类", "点卡类", "其它类", "显示下架商品", "条码", "品名", "单位",
        "价格", "类别", "促销信息", "下架", "商品信息：", "条码：", "品名：", "单位：", "价格：", "类别：", "促销：", "新增", "修改",
        "删除", "重要提示：", "商品图片文件格式支持jpg格式，推荐尺寸110*110。",
        "客户端需要展现商品图片，请直接将图片以商品名称命名，并保存到客户端的安装目录下的文件夹“Pic”。"});

  EXPECT_EQ(w.windowTitle(), "商品定义");
  EXPECT_EQ(Tabs(*w.XWSkinTab1), (std::vector<std::string>{"全部商品", "饮料类", "副食类", "香烟类", "快餐类", "点卡类", "其它类"}));
  // The first tab, 全部商品, stays selected, so the grid holds every category.
  EXPECT_EQ(w.XWSkinTab1->Index(), 0);
  EXPECT_TRUE(w.CheckBox1->isChecked());
  EXPECT_EQ(cvtest::ShownHeader(*w.GrdGood),
            (std::vector<std::string>{"条码", "品名", "单位", "价格", "类别", "促销信息", "下架"}));
  // Every goods item, the one off the shelf among them with the word that puts it back.
  EXPECT_EQ(Sorted(cvtest::GridRows(*w.GrdGood)),
            Sorted({{"6901939621257", "可口可乐", "瓶", "3", "饮料类", "", "下架"},
                    {"6921168509256", "农夫山泉矿泉水", "瓶", "2", "饮料类", "购买有送", "下架"},
                    {"6902083881405", "红牛维生素功能饮料（250ml）", "罐", "6.5", "饮料类", "热销商品", "下架"},
                    {"", "康师傅红烧牛肉面", "桶", "5", "快餐类", "", "下架"},
                    {"6901028075862", "中华（软）", "包", "45", "香烟类", "", "下架"},
                    {"6901028001915", "红塔山（经典1956）", "包", "10", "香烟类", "新到商品", "上架"},
                    {"", "魔兽世界点卡（30元）", "张", "30", "点卡类", "充值有送", "下架"},
                    {"6911988006783", "奥利奥夹心饼干", "盒", "6.5", "副食类", "正在打折", "下架"},
                    {"", "上好佳鲜虾片", "袋", "3", "副食类", "", "下架"}}));
  // The picked row fills the boxes.
  ExpectPicked(w.GrdGood, 3);
  EXPECT_EQ(w.Edit1->text(), w.GrdGood->Cells(cv::gcBarcode, 3));
  EXPECT_EQ(w.Edit2->text(), w.GrdGood->Cells(cv::gcName, 3));
  EXPECT_EQ(w.ComboBox2->currentText(), w.GrdGood->Cells(cv::gcUnit, 3));
  EXPECT_EQ(w.ComboBox3->currentText(), w.GrdGood->Cells(cv::gcPrice, 3));
  EXPECT_EQ(w.ComboBox1->currentText(), w.GrdGood->Cells(cv::gcCategory, 3));
  EXPECT_EQ(w.Label1->text(), "商品信息：");
}

TEST_F(TEditorScreens, NoticeEditor) {
  Exec(
      "INSERT INTO T6(F1) VALUES ('欢迎光临本网吧，祝您上网愉快！'), ('本店新到红牛、东鹏特饮，欢迎选购'),"
      " ('今晚22:00至次日8:00通宵包机只要15元，请到前台办理'), ('请爱护网吧设备，禁止在网吧内吸烟'),"
      " ('会员充值100送20，充值200送50，多充多送，活动截止到月底，详情请咨询前台收银员')");
  TfrmNoticeSet& w = Open<TfrmNoticeSet>();
  SetText(w.Edit1, QStringLiteral("周末英雄联盟比赛报名中"));
  // Picks row 2 without a click, so the typed notice stays in the box.
  w.GrdNotice->SetRow(2);
  // The title pads its two parts with 21 spaces.
  Save(QStringLiteral("notice_editor"), {QStringLiteral("公告设置") + QString(21, QLatin1Char(' ')) +
                                             QStringLiteral("最多可以录入10条"),
                                         "序号", "公告", "删除", "请输入：", "增加"});

  EXPECT_EQ(w.windowTitle(), QStringLiteral("公告设置") + QString(21, QLatin1Char(' ')) + QStringLiteral("最多可以录入10条"));
  EXPECT_EQ(cvtest::ShownHeader(*w.GrdNotice), (std::vector<std::string>{"序号", "公告", "删除"}));
  // Newest first, numbered.
  EXPECT_EQ(cvtest::GridRows(*w.GrdNotice),
            (TRows{{"1", "会员充值100送20，充值200送50，多充多送，活动截止到月底，详情请咨询前台收银员", "删除"},
                   {"2", "请爱护网吧设备，禁止在网吧内吸烟", "删除"},
                   {"3", "今晚22:00至次日8:00通宵包机只要15元，请到前台办理", "删除"},
                   {"4", "本店新到红牛、东鹏特饮，欢迎选购", "删除"},
                   {"5", "欢迎光临本网吧，祝您上网愉快！", "删除"}}));
  ExpectPicked(w.GrdNotice, 2);
  EXPECT_EQ(w.Edit1->text(), "周末英雄联盟比赛报名中");
  EXPECT_EQ(w.Label2->text(), "请输入：");
}

TEST_F(TEditorScreens, CallProblemEditor) {
  Exec(
      "INSERT INTO T7(F1, F2) VALUES (0, '电脑死机，无法开机'), (0, '上不了网，游戏一直掉线'), (1, '加开水'),"
      " (1, '结账下机'), (2, '耳机没有声音，麦克风也不能用'), (2, '键盘鼠标失灵')");
  TfrmServiceSet& w = Open<TfrmServiceSet>();
  // The third type is chosen while a new problem is being typed.
  w.RadioButton3->setChecked(true);
  SetText(w.Edit1, QStringLiteral("显示器花屏"));
  w.GrdNotice->SetRow(3);
  Save(QStringLiteral("call_problem_editor"), {QStringLiteral("呼叫问题设置") + QString(21, QLatin1Char(' ')) +
                                                   QStringLiteral("最多可以录入10条"),
                                               "序号", "类型", "呼叫问题", "删除", "呼叫网管", "呼叫服务员", "呼叫技术员",
                                               "请输入：", "增加"});

  EXPECT_EQ(w.windowTitle(),
            QStringLiteral("呼叫问题设置") + QString(21, QLatin1Char(' ')) + QStringLiteral("最多可以录入10条"));
  EXPECT_EQ(cvtest::ShownHeader(*w.GrdNotice), (std::vector<std::string>{"序号", "类型", "呼叫问题", "删除"}));
  // Oldest first, each with its call type's name.
  EXPECT_EQ(cvtest::GridRows(*w.GrdNotice), (TRows{{"1", "呼叫网管", "电脑死机，无法开机", "删除"},
                                                   {"2", "呼叫网管", "上不了网，游戏一直掉线", "删除"},
                                                   {"3", "呼叫服务员", "加开水", "删除"},
                                                   {"4", "呼叫服务员", "结账下机", "删除"},
                                                   {"5", "呼叫技术员", "耳机没有声音，麦克风也不能用", "删除"},
                                                   {"6", "呼叫技术员", "键盘鼠标失灵", "删除"}}));
  ExpectPicked(w.GrdNotice, 3);
  EXPECT_EQ(w.RadioButton1->text(), "呼叫网管");
  EXPECT_EQ(w.RadioButton2->text(), "呼叫服务员");
  EXPECT_EQ(w.RadioButton3->text(), "呼叫技术员");
  EXPECT_TRUE(w.RadioButton3->isChecked());
  EXPECT_EQ(w.Edit1->text(), "显示器花屏");
}

TEST_F(TEditorScreens, ConsumablesEditor) {
  Exec(
      "INSERT INTO T10(F1, F2, F3, F4, F5) VALUES ('6920174701208', '心相印抽纸', '包', 20, 1),"
      " ('', '洗洁精', '瓶', 2, 30), ('6934567800121', '加厚垃圾袋（大号）', '卷', 3, 7), ('', '拖把', '把', 1, 90),"
      " ('', '灭火器', '个', 1, 360), ('', '一次性纸杯', '条', 5, 7), ('', '84消毒液', '桶', 1, 30)");
  TfrmCollarSet& w = Open<TfrmCollarSet>();
  // Clicking a cell chooses the row and fills the boxes from it.
  Click(w.GrdGood, CellCentre(w.GrdGood, cv::ccBarcode, 2));
  Save(QStringLiteral("consumables_editor"),
       {"易耗品定义", "条码", "品名", "单位", "时间间隔", "领用数", "易耗品信息：", "条码：", "品名：", "单位：",
        "规定领用时间：", "规定领用数量：", "新增", "修改", "删除", "重要提示：",
        "规定领用时间、规定领用数量均是计划数字，不是实际领用数值。"});

  EXPECT_EQ(w.windowTitle(), "易耗品定义");
  EXPECT_EQ(cvtest::ShownHeader(*w.GrdGood), (std::vector<std::string>{"条码", "品名", "单位", "时间间隔", "领用数"}));
  // Each interval by its name, the quarter and the year included.
  EXPECT_EQ(Sorted(cvtest::GridRows(*w.GrdGood)), Sorted({{"6920174701208", "心相印抽纸", "包", "每天", "20"},
                                                          {"", "洗洁精", "瓶", "每月", "2"},
                                                          {"6934567800121", "加厚垃圾袋（大号）", "卷", "每周", "3"},
                                                          {"", "拖把", "把", "每季", "1"},
                                                          {"", "灭火器", "个", "每年", "1"},
                                                          {"", "一次性纸杯", "条", "每周", "5"},
                                                          {"", "84消毒液", "桶", "每月", "1"}}));
  ExpectPicked(w.GrdGood, 2);
  // The boxes are compared with the picked row's barcode, name, unit and quantity columns.
  EXPECT_EQ(w.Edit1->text(), w.GrdGood->Cells(0, 2));
  EXPECT_EQ(w.Edit2->text(), w.GrdGood->Cells(1, 2));
  EXPECT_EQ(w.ComboBox1->currentText(), w.GrdGood->Cells(2, 2));
  EXPECT_EQ(w.ComboBox3->currentText(), w.GrdGood->Cells(4, 2));
  EXPECT_EQ(w.Label1->text(), "易耗品信息：");
}

TEST_F(TEditorScreens, ConsumablesTaking) {
  Exec(
      "INSERT INTO T10(F1, F2, F3, F4, F5) VALUES ('6920174701208', '心相印抽纸', '包', 20, 1),"
      " ('', '洗洁精', '瓶', 2, 30), ('6934567800121', '加厚垃圾袋（大号）', '卷', 3, 7)");
  // UTF-8 with CRLF line ends, three names.
  std::ofstream(ProgramDir() / cv::kEmployeeFile, std::ios::binary) << "张晓梅\r\n李建国\r\n王磊\r\n";
  TfrmTakeCollar& w = Open<TfrmTakeCollar>(ProgramDir().string());
  // "垃圾袋" matches inside the longer name 加厚垃圾袋（大号）.
  SetText(w.Edit1, QStringLiteral("垃圾袋"));
  QTest::keyClick(w.Edit1, Qt::Key_Return);
  SetText(w.ComboBox2, QStringLiteral("2"));
  // Item 1 in file order is 李建国.
  w.ComboBox3->setCurrentIndex(1);
  Save(QStringLiteral("consumables_taking"), {"领用易耗品", "搜索：", "（条码和品名搜索，回车即可）", "品名：", "单位：", "数量：",
                                              "时间：", "员工：", "保存继续", "保存关闭", "取消"});

  EXPECT_EQ(w.windowTitle(), "领用易耗品");
  QStringList names;
  for (int i = 0; i < w.ComboBox1->count(); ++i) names << w.ComboBox1->itemText(i);
  names.sort();
  EXPECT_EQ(names, QStringList({"加厚垃圾袋（大号）", "心相印抽纸", "洗洁精"}));
  // The search found the bags.
  EXPECT_EQ(w.ComboBox1->currentText(), "加厚垃圾袋（大号）");
  EXPECT_EQ(w.Label5->text(), "卷");
  EXPECT_EQ(w.ComboBox2->currentText(), "2");
  EXPECT_EQ(w.DateTimePicker1->text(), "2026-12-14");
  EXPECT_EQ(w.ComboBox3->currentText(), "李建国");
  EXPECT_EQ(w.ComboBox3->count(), 3);
  EXPECT_EQ(w.Label8->text(), "（条码和品名搜索，回车即可）");
}

TEST_F(TEditorScreens, MeterReadings) {
  Exec(
      "INSERT INTO T13(F1, F2, F3, F5) VALUES ('2026-12-09', '001480', '2026-12-09 21:00:00:000', 1),"
      " ('2026-12-11', '001515', '2026-12-11 21:00:00:000', 1), ('2026-12-12', '88190', '2026-12-12 21:00:00:000', 0)");
  TfrmRecWater& w = Open<TfrmRecWater>();
  // Row 5 is 2026-12-12, the first water day after the last recorded one (12-11), so clicking its
  // reading opens the in-place editor there.
  QTest::mouseClick(w.GrdWater->viewport(), Qt::LeftButton, {}, CellCentre(w.GrdWater, cv::mcReading, 5));
  QTest::keyClicks(w.Edit1, QStringLiteral("001522"));
  // Return stores the reading in the grid and moves the editor to row 6.
  QTest::keyClick(w.Edit1, Qt::Key_Return);
  // Typed without Return, so the text stays in the editor for the picture.
  QTest::keyClicks(w.Edit1, QStringLiteral("00153"));
  // "日期" over both grids.
  Save(QStringLiteral("meter_readings"), {"水电度数记录", "日期", "水表度数", "日期", "电表度数",
                                          "温馨提示：输入回车后，会自动移到下一行。", "保存", "取消"});

  EXPECT_EQ(w.windowTitle(), "水电度数记录");
  EXPECT_EQ(cvtest::ShownHeader(*w.GrdWater), (std::vector<std::string>{"日期", "水表度数"}));
  EXPECT_EQ(cvtest::ShownHeader(*w.GrdAmmeter), (std::vector<std::string>{"日期", "电表度数"}));
  // The last seven days: recorded readings and "-" up to the last recorded day, then the open
  // days, two of them typed in just now.
  EXPECT_EQ(cvtest::GridRows(*w.GrdWater), (TRows{{"2026-12-08", "-"},
                                                  {"2026-12-09", "001480"},
                                                  {"2026-12-10", "-"},
                                                  {"2026-12-11", "001515"},
                                                  {"2026-12-12", "001522"},
                                                  {"2026-12-13", "00153"},
                                                  {"2026-12-14", ""}}));
  EXPECT_EQ(cvtest::GridRows(*w.GrdAmmeter), (TRows{{"2026-12-08", "-"},
                                                    {"2026-12-09", "-"},
                                                    {"2026-12-10", "-"},
                                                    {"2026-12-11", "-"},
                                                    {"2026-12-12", "88190"},
                                                    {"2026-12-13", ""},
                                                    {"2026-12-14", ""}}));
  // The in-place editor stands on the reading being typed.
  EXPECT_TRUE(w.Edit1->isVisible());
  EXPECT_EQ(w.Edit1->text(), "00153");
  const QRect cell = w.GrdWater->CellRect(cv::mcReading, 6);
  // The editor and row 6's reading cell are both mapped into window coordinates before their
  // rectangles are compared.
  EXPECT_TRUE(QRect(w.Edit1->mapTo(&w, QPoint()), w.Edit1->size())
                  .intersects(QRect(w.GrdWater->viewport()->mapTo(&w, cell.topLeft()), cell.size())));
  EXPECT_EQ(w.Label1->text(), "温馨提示：输入回车后，会自动移到下一行。");
}

}  // namespace
}  // namespace edtest
