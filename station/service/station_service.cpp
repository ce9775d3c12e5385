#include "station/service/station_service.h"

#include "station/service/station_runtime.h"

TNBStnCommSvrNetServer* StnServer = nullptr;

bool StationAudioBuilt() {
#ifdef CV_HAVE_STNAUDIO
  return true;
#else
  return false;
#endif
}

void CreateDataModule() { StationRuntime().CreateDataModule(); }

void StartStationServer(const TStationStartOptions& Options) { StationRuntime().Start(Options); }

void StopStationServer() { StationRuntime().Shutdown(); }
