// The main window's toolbar pages and its status bar.
#include <QLabel>
#include <QPixmap>

#include <map>
#include <string>

#include "base/program_version.h"
#include "controls/page_strips.h"
#include "controls/status_bar.h"
#include "controls/toolbar_pages.h"
#include "desktop/error_boundary.h"
#include "station/windows/common/picture_button.h"
#include "station/windows/common/station_pictures.h"
#include "station/windows/main/main_station_window.h"
#include "station/windows/main/toolbar_buttons.h"

void TfrmMainStation::BuildToolbar() {
  Image5 = new QLabel(XWSkinPage1);
  Image5->setObjectName(QStringLiteral("Image5"));
  Image5->setPixmap(QPixmap::fromImage(cv::LoadStationPicture(QStringLiteral("toolbarseparator"))));
  Image5->adjustSize();
  // The hover frame is told about each button through Watch, and it is hidden whenever the page
  // changes.
  pngMove = new THoverFrame(cv::LoadStationPicture(QStringLiteral("hoverframe")), XWSkinPage1);
  pngMove->setObjectName(QStringLiteral("pngMove"));

  const auto& pages = cv::ToolbarPageDefs();
  // The manager gets the page count and the separator label before any page is added.
  BtnPages = std::make_unique<TXWBtnPageMgr>(int(pages.size()), Image5);
  std::map<std::string, TPNGButton*> made;  // a button on several pages is one button
  for (size_t p = 0; p < pages.size(); ++p) {
    std::vector<QWidget*> controls;
    for (const char* slot : cv::ShownSlots(pages[p])) {
      // A null slot is passed on as a null entry of the page's control list.
      if (slot == nullptr) {
        controls.push_back(nullptr);
        continue;
      }
      // operator[] inserts a null pointer on first sight of a slot, so the button is built once
      // and the reference stores it in the map.
      TPNGButton*& button = made[slot];
      if (button == nullptr) {
        const cv::TToolbarButtonDef* def = cv::FindToolbarButton(slot);
        button = new TPNGButton(XWSkinPage1);
        button->setObjectName(QString::fromUtf8(def->Name));
        button->SetPicture(cv::LoadStationPicture(QString::fromUtf8(def->Name)));
        button->SetCaption(QString::fromUtf8(def->Caption));
        pngMove->Watch(button);
        // Only the function pointer is captured, not def, so the click handler does not depend on
        // the definition record afterwards.
        void (*open)(TfrmMainStation&) = def->Open;
        cv::GuardedConnect(button, &TPNGButton::clicked, this, [this, open] { open(*this); });
        ToolbarButtons.push_back(button);
      }
      controls.push_back(button);
    }
    // Page p is added to both controls in the same order, so one index selects the same page in
    // each.
    BtnPages->AddPage(int(p), controls);
    XWSkinPage1->AddPage(QString::fromUtf8(pages[p].Caption));
  }
  XWSkinPage1->SetPageChangeEvent(
      [this](QObject* Sender, int Index) { cv::Guarded([&] { XWSkinPage1PageChangeEvent(Sender, Index); }); });
  // Called directly once, so page 0's buttons show from the start.
  XWSkinPage1PageChangeEvent(XWSkinPage1, 0);
}

void TfrmMainStation::XWSkinPage1PageChangeEvent(QObject*, int Index) {
  // The null checks make the handler harmless if it runs before the toolbar is built.
  if (pngMove) pngMove->hide();
  if (BtnPages) BtnPages->ShowPage(Index);
}

void TfrmMainStation::BuildStatusBar() {
  XWStatusBar1->setFont(font());
  XWStatusBar1->SetFontColor(0xE2E2E2);
  XWStatusBar1->SetLeftPixel(10);
  XWStatusBar1->SetSpacePixel(10);
  // Two panels, version and start time. TSongPlayback adds its output status as the next panel.
  XWStatusBar1->SetCount(2);
  XWStatusBar1->SetPanelText(0, QStringLiteral("版本号：V") + QString::fromStdString(cv::FormatVersionText(cv::ProgramVersion(), true)) +
                                    QStringLiteral("    "));
  XWStatusBar1->SetPanelText(1, QStringLiteral("启动时间：") + QString::fromStdString(FStartTime) + QStringLiteral("    "));
}
