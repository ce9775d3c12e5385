#include "seat/app/seat_program.h"

#include <QObject>

#include "base/file_log.h"
#include "base/message_box.h"
#include "desktop/error_boundary.h"
#include "desktop/program_folder.h"
#include "desktop/qt_message_box.h"
#include "desktop/session_end.h"
#include "desktop/single_instance.h"
#include "desktop/translation.h"
#include "seat/core/seat_config.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_runtime.h"
#include "seat/core/seat_state.h"
#include "seat/windows/address_dialog.h"
#include "seat/windows/main_window.h"
#include "seat/windows/popup_notice.h"

namespace cv {

TSeatProgram::TSeatProgram() = default;

TSeatProgram::~TSeatProgram() {
  // The connection thread posts to the window and calls the pop-ups: it goes first.
  if (Runtime_) Runtime_->Shutdown();
  Window_.reset();
  Runtime_.reset();
  Popups_.reset();
  SetAddressDialog(nullptr);
  Log_.reset();
}

bool TSeatProgram::Start(int argc, char** argv) {
  Instance_ = std::make_unique<TSingleInstance>(QString::fromLatin1(SeatProgramGuid));
  if (!Instance_->Claim()) {
    ExitCode_ = 0;
    return false;
  }
  SetApplicationTitle(CltAppTitle);
  InstallChineseTranslation();
  InstallQtMessageBoxBackEnd();
  InstallSessionEndHandler();

  Folder_ = ResolveProgramFolder(argc, argv);
  // Before the connection exists, so that what it drops or refuses from a station is kept.
  Log_ = InstallProgramLog(Folder_);
  SetAddressDialog(AskStationAddress);
  if (!LoadClientConfig(Folder_ + "/")) {
    ExitCode_ = 0;
    return false;
  }
  Popups_ = std::make_unique<TPopupNotices>();
  Popups_->Install();
  Runtime_ = std::make_unique<TSeatRuntime>();
  Runtime_->Create(LocalComputerName(), CltStationIP, CltStationPort);
  Window_ = std::make_unique<TfrmMainClient>(TSeatWindowContext::FromRuntime(*Runtime_, Folder_));
  GuardedConnect(Instance_.get(), &TSingleInstance::ActivateRequested, Window_.get(),
                 &TfrmMainClient::ActivateRequested);
  return true;
}

}  // namespace cv
