#pragma once
// TStationRuntime, the one owner of the station service's process-wide
// objects: the data module, the shared lists, the sound output, the voice
// prompt hand-over and the seat server. It makes and frees them in the order
// the service needs and points the global names (StnDataModule,
// ComputersById, ComputersByName, RequestTexts, SongQueue, StnAudio,
// StnServer) at them; the rest of the station reads only those names. The
// program uses it through CreateDataModule, StartStationServer and
// StopStationServer (station_service.h).
//
// Thread contract: one runtime per process (StationRuntime()); every member
// runs on the user-interface thread while the server's threads are not
// running (the server starts after Start and stops inside Shutdown).

#include <memory>

#include "base/locked_lists.h"
#include "base/locked_maps.h"
#include "station/db/data_module.h"
#include "station/service/seat_server.h"
#include "station/service/station_service.h"

class TAudioPlayAuto;

class TStationRuntime {
 public:
  TStationRuntime() = default;
  // Shutdown.
  ~TStationRuntime();
  TStationRuntime(const TStationRuntime&) = delete;
  TStationRuntime& operator=(const TStationRuntime&) = delete;

  // A new data module, not yet opened, in place of any earlier one.
  void CreateDataModule();
  // What StartStationServer describes. Throws std::logic_error without a data
  // module; any other error passes on from the step where it happened, and
  // what was made before stays until Shutdown.
  void Start(const TStationStartOptions& Options);
  // Frees everything, each only when it exists and each before what it uses:
  // the server (its engine and data thread stop first), the voice prompt
  // hand-over, the sound output, the seat maps, the request texts, the songs
  // and the song queue, the data module. The global names are cleared with
  // their objects. Safe to repeat.
  void Shutdown();

 private:
  // Declared in the reverse order of Shutdown, so that plain destruction
  // would free them in the same order.
  std::unique_ptr<TBaseDataModule> DataModule_;
  std::unique_ptr<TSongQueue> SongQueue_;
  std::unique_ptr<TSyncStringList> RequestTexts_;
  std::unique_ptr<TStrHashList> ComputersByName_;
  std::unique_ptr<TIntHashList> ComputersById_;
#ifdef CV_HAVE_STNAUDIO
  std::unique_ptr<TAudioPlayAuto> Audio_;  // only where the sound output is built
#endif
  std::unique_ptr<cv::IAnnouncementSink> Announcer_;
  std::unique_ptr<TNBStnCommSvrNetServer> Server_;
};

// The runtime of this process.
TStationRuntime& StationRuntime();
