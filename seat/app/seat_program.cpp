/*
 * Carries the seat program from its command line up to its event loop. RunStationOption handles
 * --station by itself, writing CltCfg.dat before any display is needed. TSeatProgram::Start works
 * in order: it claims the single instance, installs title, translation, message box and
 * session-end handling, opens the log, installs the address dialog, loads the address, and then
 * builds pop-ups, runtime and main window. The destructor stops the connection first and frees the
 * log last.
 */
#include "seat/app/seat_program.h"

#include <QGuiApplication>
#include <QObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "base/file_log.h"
#include "base/log.h"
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

namespace {

std::string StationOptionText(const std::string& Folder) {
  return "CVClient --home " + Folder + " --station IP[:PORT]";
}

// No station address in the program folder: on the terminal and in the log, why, and how to
// give it; Asking: the address dialog asks now.
void ReportNoAddress(const std::string& Folder, bool Asking) {
  const std::string file = Folder + "/CltCfg.dat";
  std::error_code ec;
  // Whether the file exists only chooses the wording: missing versus present without a usable
  // address.
  const bool exists = std::filesystem::exists(file, ec);
  const std::string where =
      Asking ? "asking for it in a window. Without a desktop, give it with"
             : "the platform \"" + QGuiApplication::platformName().toStdString() +
                   "\" shows no window to ask for it in. Give it with";
  std::fprintf(stderr, "CVClient: no station address: %s %s; %s %s\n", file.c_str(),
               exists ? "holds no address the seat can use" : "is missing", where.c_str(),
               StationOptionText(Folder).c_str());
  WriteLog("没有工作站地址：" + EscapeForLog(file) + (exists ? "中没有可用的地址" : "不存在") +
               (Asking ? "，在窗口中询问；没有桌面时请用 " : "，此处无法显示询问窗口，程序结束；请用 ") +
               EscapeForLog(StationOptionText(Folder)) + " 写入地址",
           logEngine);
}

// Whether a window shown here is seen by anyone.
bool WindowsAreSeen() {
  const QString platform = QGuiApplication::platformName();
  // Qt's offscreen and minimal platforms draw nothing anyone can see.
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

std::optional<int> RunStationOption(int argc, char** argv) {
  std::optional<std::string> address;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // When the option is given more than once the last one wins; a "--station" with nothing after
    // it is passed on as an empty address.
    if (a == "--station") address = i + 1 < argc ? argv[i + 1] : "";
    if (a.substr(0, 10) == "--station=") address = std::string(a.substr(10));
  }
  if (!address) return std::nullopt;
  // The folder is resolved only once the option is known to be present, and address errors are
  // reported before a missing folder.
  const std::string folder = ResolveProgramFolder(argc, argv);
  std::string ip, why;
  uint16_t port = 0;
  if (!ParseStationAddress(*address, ip, port, why)) {
    std::fprintf(stderr, "CVClient: --station %s: %s\n", address->c_str(), why.c_str());
    return 1;
  }
  if (folder.empty()) {
    std::fprintf(stderr, "CVClient: no program folder to write CltCfg.dat in: give it with --home DIR\n");
    return 1;
  }
  const std::string file = folder + "/CltCfg.dat";
  // WriteClientConfig appends the file name directly, hence the trailing '/'.
  if (!WriteClientConfig(folder + "/", ip, port)) {
    std::fprintf(stderr, "CVClient: cannot write %s: %s\n", file.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("CVClient: %s now names the station %s:%u\n", file.c_str(), ip.c_str(), unsigned{port});
  return 0;
}

TSeatProgram::TSeatProgram() = default;

TSeatProgram::~TSeatProgram() {
  // The connection thread posts to the window and calls the pop-ups: it goes first.
  if (Runtime_) Runtime_->Shutdown();
  // The window is built on the runtime's objects, so it is freed before the runtime.
  Window_.reset();
  Runtime_.reset();
  Popups_.reset();
  // Clears the dialog callback, which captures this, so no later LoadClientConfig reaches a freed
  // program.
  SetAddressDialog(nullptr);
  Log_.reset();
}

bool TSeatProgram::Start(int argc, char** argv) {
  Instance_ = std::make_unique<TSingleInstance>(QString::fromLatin1(SeatProgramGuid));
  if (!Instance_->Claim()) {
    // Another copy holds the instance: this one ends with status 0.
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
  // Where no one sees a window, the question would wait for good.
  const bool asks = WindowsAreSeen();
  if (asks)
    SetAddressDialog([this](std::string& IP, std::string& Port) {
      // The dialog callback first notes the missing address on the terminal and in the log, so a
      // cancelled dialog still leaves a trace.
      ReportNoAddress(Folder_, true);
      return AskStationAddress(IP, Port);
    });
  else
    SetAddressDialog(nullptr);
  if (!LoadClientConfig(Folder_ + "/")) {
    if (!asks) ReportNoAddress(Folder_, false);
    // A false result here means either a cancelled dialog (status 0) or no address and no window
    // that could ask for it (status 1).
    ExitCode_ = asks ? 0 : 1;
    return false;
  }
  Popups_ = std::make_unique<TPopupNotices>();
  Popups_->Install();
  Runtime_ = std::make_unique<TSeatRuntime>();
  // Uses the address that LoadClientConfig just placed in CltStationIP and CltStationPort.
  Runtime_->Create(LocalComputerName(), CltStationIP, CltStationPort);
  Window_ = std::make_unique<TfrmMainClient>(TSeatWindowContext::FromRuntime(*Runtime_, Folder_));
  // A second launch's activation request is routed to the main window.
  GuardedConnect(Instance_.get(), &TSingleInstance::ActivateRequested, Window_.get(),
                 &TfrmMainClient::ActivateRequested);
  return true;
}

}  // namespace cv
