#include "station/service/station_service.h"

#include "base/log.h"
#include "station/db/station_settings.h"
#include "station/service/station_runtime.h"

TNBStnCommSvrNetServer* StnServer = nullptr;

void CreateDataModule() { StationRuntime().CreateDataModule(); }

bool OpenStationDatabase(const std::string& Path, std::string& Cause) {
  if (StnDataModule->Open(Path, &Cause)) return true;
  WriteLog(std::string(kDatabaseBrokenText) + "数据库" + cv::EscapeForLog(Path) + "打不开：" + cv::EscapeForLog(Cause),
           cv::logRequests);
  return false;
}

void StartStationServer(const TStationStartOptions& Options) { StationRuntime().Start(Options); }

void StopStationServer() { StationRuntime().Shutdown(); }
