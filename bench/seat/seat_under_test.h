#pragma once
// The seat as seat_load drives it: its runtime and main window connected to a
// station on 127.0.0.1, with a tray that is never there and message boxes
// that only say OK.
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <string>

#include "base/message_box.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_runtime.h"
#include "seat/windows/main_window.h"
#include "seat/windows/popup_notice.h"
#include "seat/windows/service_menu.h"
#include "seat/windows/string_grid.h"
#include "tests/seat/windows/fake_tray.h"

namespace seatbench {

// The application title, no real boxes, the answer pop-ups.
class TSeatEnvironment {
 public:
  TSeatEnvironment() {
    cv::SetApplicationTitle(CltAppTitle);
    cv::SetMessageBoxBackEnd([](const std::string&, const std::string&, std::uint32_t) { return cv::IDOK; });
    Popups_.Install();
    Current() = this;
  }
  ~TSeatEnvironment() {
    Current() = nullptr;
    cv::SetMessageBoxBackEnd(nullptr);
  }
  static cv::TPopupNotices& Popups() { return Current()->Popups_; }

 private:
  static TSeatEnvironment*& Current() {
    static TSeatEnvironment* current = nullptr;
    return current;
  }
  cv::TPopupNotices Popups_;
};

// As the seat program makes it: the runtime, then the window on its objects.
class TSeatUnderTest {
 public:
  explicit TSeatUnderTest(int Port) {
    Runtime_.Create("A018", "127.0.0.1", static_cast<uint16_t>(Port));
    TSeatWindowContext c = TSeatWindowContext::FromRuntime(Runtime_, CV_PROGRAM_DIR);
    auto tray = std::make_unique<seatwin::TFakeTray>();
    tray->Available = false;
    c.Tray = std::move(tray);
    Window_ = std::make_unique<TfrmMainClient>(std::move(c));
  }
  ~TSeatUnderTest() {
    Runtime_.Shutdown();
    Window_.reset();
  }
  TfrmMainClient& Window() { return *Window_; }

 private:
  TSeatRuntime Runtime_;
  std::unique_ptr<TfrmMainClient> Window_;
};

inline QMenu* ServiceMenu(TfrmMainClient& W) { return W.pmService; }

// Songs the library grid shows (rows below its header that hold a name).
inline int LibraryRows(TfrmMainClient& W) {
  const int n = W.GrdSongList->RowCount() - 1;
  return n == 1 && W.GrdSongList->Cells(0, 1).isEmpty() ? 0 : n;
}
// The most songs the seat keeps.
inline constexpr int MaxMusics = CltMaxMusics;

inline size_t PopupsShown() { return static_cast<size_t>(TSeatEnvironment::Popups().Shown()); }
inline int PopupsOpen() { return static_cast<int>(TSeatEnvironment::Popups().Open().size()); }

// The pointer across the rows of the song library, as a customer looks for a song.
inline void MovePointerOverSongs(TfrmMainClient& W) {
  QWidget* vp = W.GrdSongList->viewport();
  for (int y = 30; y < vp->height(); y += 7) {
    const QPointF at(100, y);
    QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &move);
  }
}

}  // namespace seatbench
