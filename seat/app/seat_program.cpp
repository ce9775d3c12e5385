#include "seat/app/seat_program.h"

#include <QObject>

#include "base/message_box.h"
#include "desktop/program_folder.h"
#include "desktop/qt_message_box.h"
#include "desktop/session_end.h"
#include "desktop/single_instance.h"
#include "desktop/translation.h"
#include "seat/core/seat_config.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_state.h"
#include "seat/windows/address_dialog.h"
#include "seat/windows/main_window.h"
#include "seat/windows/popup_notice.h"

namespace cv {

TSeatProgram::TSeatProgram() = default;

TSeatProgram::~TSeatProgram() {
  Window_.reset();
  SetPopupForm(nullptr);
  ClosePopupNotices();
  SetAddressDialog(nullptr);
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
  SetAddressDialog(AskStationAddress);
  if (!LoadClientConfig(Folder_ + "/")) {
    ExitCode_ = 0;
    return false;
  }
  InstallPopupNotice();
  TSeatWindowEnv env;
  env.ProgramDir = Folder_;
  Window_ = std::make_unique<TfrmMainClient>(std::move(env));
  TfrmMainClient* w = Window_.get();
  QObject::connect(Instance_.get(), &TSingleInstance::ActivateRequested, w, [w] { w->ShowOrRestore(); });
  return true;
}

}  // namespace cv
