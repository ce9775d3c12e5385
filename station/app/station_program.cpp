#include "station/app/station_program.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <string>

#include <QApplication>
#include <QLocale>

#include "base/file_log.h"
#include "base/message_box.h"
#include "desktop/error_boundary.h"
#include "desktop/program_folder.h"
#include "desktop/session_end.h"
#include "desktop/single_instance.h"
#include "desktop/translation.h"
#include "station/db/station_settings.h"
#include "station/service/station_service.h"
#include "station/windows/main/main_station_window.h"

namespace cv {

namespace {

// Chinese texts, '.' in numbers whatever the desktop's locale (the C library's too, which the
// toolkit set from the environment).
void SetNumberAndDateForms() {
  QLocale chinese(QLocale::Chinese, QLocale::China);
  chinese.setNumberOptions(QLocale::OmitGroupSeparator);
  QLocale::setDefault(chinese);
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

int RunStationProgram(int argc, char** argv) {
  TSingleInstance instance(QString::fromLatin1(kStationGuid));
  if (!instance.Claim()) return 0;

  SetNumberAndDateForms();
  InstallChineseTranslation();
  SetApplicationTitle(kStationTitle);
  QApplication::setApplicationDisplayName(QString::fromUtf8(kStationTitle));
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  const std::string home = ResolveProgramFolder(argc, argv);
  // Outlives the service and the window, so their last lines reach the files.
  const std::unique_ptr<TProgramLog> log = InstallProgramLog(home);

  CreateDataModule();
  // The service stops before the window goes: its data thread posts to the window's sink.
  std::unique_ptr<TfrmMainStation> window;
  auto shutdown = [&] {
    StopStationServer();
    window.reset();
  };
  try {
    std::string cause;
    if (!OpenStationDatabase(home + "/cvDB.db", cause)) {
      shutdown();
      ShowMessageBox(kDatabaseBrokenText, MB_ICONINFORMATION);
      return 1;
    }
    if (const std::string problem = CheckProgramFolder(home); !problem.empty())
      std::fprintf(stderr, "CVStation: %s\n", problem.c_str());
    TStationStartOptions options;
    options.ProgramDir = home;
    StartStationServer(options);
    window = std::make_unique<TfrmMainStation>(TMainStationContext::FromStation(home));
    GuardedConnect(&instance, &TSingleInstance::ActivateRequested, window.get(), &TfrmMainStation::BringToFront);
    InstallSessionEndHandler();
    window->show();
    const int rc = QApplication::exec();
    shutdown();
    return rc;
  } catch (const std::exception& e) {
    shutdown();
    ShowErrorText(e.what());
  } catch (...) {
    shutdown();
    ShowErrorText(UnknownErrorText);
  }
  return 1;
}

}  // namespace cv
