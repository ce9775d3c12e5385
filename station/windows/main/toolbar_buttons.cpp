/*
 * Lists every toolbar button with its caption and opener, groups the buttons into four pages, and
 * decides which slots of a page appear. ToolbarButtonDefs and ToolbarPageDefs build function-local
 * statics on first call and return them thereafter. FindToolbarButton searches the button list by
 * name, and ShownSlots uses it to drop unbuilt buttons along with the separators they would
 * strand. The web-site buttons go through OpenWebSitePage, which joins the configured site with a
 * page path and hands the result to the context's browser callback.
 */
#include "station/windows/main/toolbar_buttons.h"

#include <cstring>

#include "base/message_box.h"
#include "station/windows/common/modal_window.h"
#include "station/windows/main/main_station_window.h"

// The windows the buttons open. Each group of windows adds its includes under its own line.
// Daily work and the lock screen:
#include "station/windows/draw/lucky_draw_window.h"
#include "station/windows/editors/consumables_taking.h"
#include "station/windows/editors/meter_readings.h"
#include "station/windows/main/lock_screen.h"
// Reports:
#include "base/clock.h"
#include "station/windows/reports/consumables_report.h"
#include "station/windows/reports/lucky_draw_detail_report.h"
#include "station/windows/reports/lucky_draw_report.h"
#include "station/windows/reports/meter_report.h"
#include "station/windows/reports/sales_detail_report.h"
#include "station/windows/reports/sales_distribution_report.h"
#include "station/windows/reports/sales_ranking_report.h"
#include "station/windows/reports/service_call_report.h"
// Settings and catalogues:
#include "station/windows/editors/call_problem_editor.h"
#include "station/windows/editors/consumables_editor.h"
#include "station/windows/editors/goods_editor.h"
#include "station/windows/editors/notice_editor.h"
#include "station/windows/settings/song_library_editor.h"
#include "station/windows/settings/station_settings_window.h"
#include "station/windows/settings/timed_announcement_editor.h"

namespace cv {

namespace {

// Pages of the product's web site.
void OpenHome(TfrmMainStation& W) { OpenWebSitePage(W, "/"); }
void OpenConsult(TfrmMainStation& W) { OpenWebSitePage(W, "/usercenter/login.aspx"); }
void OpenBbs(TfrmMainStation& W) { OpenWebSitePage(W, "/bbs/"); }
void OpenFeedBack(TfrmMainStation& W) { OpenWebSitePage(W, "/BBS/forums/3.aspx"); }

}  // namespace

// The vector is const and built once, so the pointers FindToolbarButton returns into it stay valid
// for the rest of the run.
const std::vector<TToolbarButtonDef>& ToolbarButtonDefs() {
  // One entry per button; a window's issue replaces its nullptr by the function that opens it,
  // e.g. [](TfrmMainStation& W) { ShowModal<TfrmGoodSet>(&W, W.Context()...); }.
  static const std::vector<TToolbarButtonDef> defs = {
      {"PNGLuckDraw", "网吧抽奖",
       [](TfrmMainStation& W) {
         // Unlike the editors below, this window is opened even without a data module; the pointer
         // goes into the context as it is.
         ShowModal<TfrmLuckDraw>(&W, TLuckDrawContext::FromStation(&W, W.Context().DataModule, W.Context().ProgramDir));
       }},
      {"PNGRecWater", "水电记录",
       [](TfrmMainStation& W) { if (auto* m = W.Context().DataModule) ShowModal<TfrmRecWater>(&W, *m); }},
      {"PNGCollar", "易耗领用",
       [](TfrmMainStation& W) {
         // With no data module the click does nothing: the window is not created and no message is
         // shown.
         if (auto* m = W.Context().DataModule) ShowModal<TfrmTakeCollar>(&W, *m, W.Context().ProgramDir);
       }},
      {"PNGLock", "锁定软件",
       [](TfrmMainStation& W) { ShowModal<TfrmLock>(&W); }},
      {"PNGStatLuckDraw", "抽奖统计",
       [](TfrmMainStation& W) { ShowModal<TfrmStatLuckDraw>(&W, *W.Context().DataModule, Clock()); }},
      {"PNGDetailLuckDraw", "抽奖明细",
       [](TfrmMainStation& W) { ShowModal<TfrmDetailLuckDraw>(&W, *W.Context().DataModule, Clock()); }},
      {"PNGStatSale", "销售明细",
       [](TfrmMainStation& W) { ShowModal<TfrmStatSale>(&W, *W.Context().DataModule, Clock()); }},
      {"PNGSaleOrder", "销售排行",
       [](TfrmMainStation& W) { ShowModal<TfrmSaleOrder>(&W, *W.Context().DataModule, Clock()); }},
      {"PNGSaleDistribute", "销售分布",
       [](TfrmMainStation& W) { ShowModal<TfrmuSaleDistribute>(&W, *W.Context().DataModule, Clock()); }},
      {"PNGStatWater", "水电统计",
       [](TfrmMainStation& W) { ShowModal<TfrmStatWater>(&W, *W.Context().DataModule, Clock()); }},
      {"PNGStatCollar", "易耗统计",
       [](TfrmMainStation& W) { ShowModal<TfrmStatCollar>(&W, *W.Context().DataModule, Clock()); }},
      {"PNGStatService", "呼叫统计",
       [](TfrmMainStation& W) { ShowModal<TfrmStatService>(&W, *W.Context().DataModule, Clock()); }},
      {"PNGSetGood", "商品定义",
       [](TfrmMainStation& W) { if (auto* m = W.Context().DataModule) ShowModal<TfrmGoodSet>(&W, *m); }},
      {"PNGSetCollar", "易耗定义",
       [](TfrmMainStation& W) { if (auto* m = W.Context().DataModule) ShowModal<TfrmCollarSet>(&W, *m); }},
      {"PNGSetSong", "歌曲管理",
       [](TfrmMainStation& W) {
         // The song library, timed broadcasts and station settings all take a
         // TSettingsWindowContext built from the same three values.
         ShowModal<TfrmSongMgr>(&W, TSettingsWindowContext::FromStation(&W, W.Context().DataModule, W.Context().ProgramDir));
       }},
      {"PNGBCTimer", "定时广播",
       [](TfrmMainStation& W) {
         ShowModal<TfrmBCTimer>(&W, TSettingsWindowContext::FromStation(&W, W.Context().DataModule, W.Context().ProgramDir));
       }},
      {"PNGSetNotice", "公告设置",
       [](TfrmMainStation& W) { if (auto* m = W.Context().DataModule) ShowModal<TfrmNoticeSet>(&W, *m); }},
      {"PNGServiceSet", "呼叫问题",
       [](TfrmMainStation& W) { if (auto* m = W.Context().DataModule) ShowModal<TfrmServiceSet>(&W, *m); }},
      {"PNGSetStation", "系统设置",
       [](TfrmMainStation& W) {
         ShowModal<TfrmStationSet>(&W, TSettingsWindowContext::FromStation(&W, W.Context().DataModule, W.Context().ProgramDir));
       }},
      {"PNGHome", "Vessamo主页",
       OpenHome},
      {"PNGConsult", "在线咨询",
       OpenConsult},
      {"PNGBbs", "Vessamo论坛",
       OpenBbs},
      {"PNGFeedBack", "意见反馈",
       OpenFeedBack},
  };
  return defs;
}

// Each page's slots name entries of ToolbarButtonDefs, and nullptr marks a separator. Every page
// but the last ends with a separator and then the lock button.
const std::vector<TToolbarPageDef>& ToolbarPageDefs() {
  static const std::vector<TToolbarPageDef> pages = {
      {"营业事项", {"PNGLuckDraw", "PNGRecWater", "PNGCollar", nullptr, "PNGLock"}},
      {"报表统计",
       {"PNGStatLuckDraw", "PNGDetailLuckDraw", "PNGStatSale", "PNGSaleOrder", "PNGSaleDistribute", "PNGStatWater",
        "PNGStatCollar", "PNGStatService", nullptr, "PNGLock"}},
      {"系统设置",
       {"PNGSetGood", "PNGSetCollar", "PNGSetSong", "PNGBCTimer", "PNGSetNotice", "PNGServiceSet", "PNGSetStation",
        nullptr, "PNGLock"}},
      {"关于Vessamo", {"PNGHome", "PNGConsult", "PNGBbs", "PNGFeedBack"}},
  };
  return pages;
}

// The search is linear and compares names exactly, case included; the first entry with a matching
// name wins.
const TToolbarButtonDef* FindToolbarButton(const std::string& Name) {
  for (const TToolbarButtonDef& d : ToolbarButtonDefs())
    if (Name == d.Name) return &d;
  return nullptr;
}

std::vector<const char*> ShownSlots(const TToolbarPageDef& Page) {
  std::vector<const char*> shown;
  // A separator is only remembered here. It is emitted when another shown button follows, so
  // leading, trailing and doubled separators all vanish: {A, nullptr, nullptr, B} gives {A,
  // nullptr, B}.
  bool pendingSeparator = false;
  for (const char* slot : Page.Slots) {
    if (slot == nullptr) {
      // This is assigned, not or-ed, so a separator before any shown button is dropped.
      pendingSeparator = !shown.empty();
      continue;
    }
    const TToolbarButtonDef* def = FindToolbarButton(slot);
    // Skipped slots leave pendingSeparator as it was. So {A, nullptr, X, B} with X unbuilt gives
    // {A, nullptr, B}, and {A, nullptr, X} gives {A}.
    if (def == nullptr || def->Open == nullptr) continue;
    if (pendingSeparator) shown.push_back(nullptr);
    pendingSeparator = false;
    shown.push_back(slot);
  }
  return shown;
}

void OpenWebSitePage(const TfrmMainStation& Window, const std::string& Path) {
  // WebPageAddress returns an empty string only when no site is configured; an empty Path gives
  // the site root.
  const std::string address = WebPageAddress(Window.Config().WebSite, Path);
  if (address.empty()) {
    // The message tells the operator to put the site address on the second line of StnCfg.txt and
    // then restart the station.
    ShowMessageBox("尚未设置Vessamo网站的地址：请在安装目录下StnCfg.txt的第二行填写网站地址"
                   "（例如 https://www.example.com），然后重新启动工作站。",
                   MB_ICONINFORMATION);
    return;
  }
  // Without an OpenWebPage callback in the context, the click does nothing and no message appears.
  if (Window.Context().OpenWebPage) Window.Context().OpenWebPage(address);
}

}  // namespace cv
