/*
 * Builds the station service's objects in a fixed order and tears them down in the reverse one.
 * Each object is published in its global name as soon as it exists. Start makes the shared lists,
 * the optional sound output, the song queue and the settings, reads the five list texts from the
 * open data module, and hands all of them to the seat server. Shutdown frees the server first, so
 * its data thread has stopped before anything it uses goes. TStnAudioAnnouncer is the default
 * voice-prompt sink; it forwards to StnAudio when that exists.
 */
#include "station/service/station_runtime.h"

#include <stdexcept>
#include <utility>

#include "station/db/station_settings.h"
#include "station/service/station_globals.h"

#ifdef CV_HAVE_STNAUDIO
#include "station/audio/audio_output.h"
#include "station/audio/filter_graph.h"
#endif

namespace {

// Hands the voice prompts of the requests to the sound output, or drops them
// when the station runs without one.
class TStnAudioAnnouncer final : public cv::IAnnouncementSink {
 public:
  // Without StnAudio, because it is not built or not created, the chain is dropped when this
  // returns.
  void AddAnnouncement([[maybe_unused]] TAudioChain Chain) override {
#ifdef CV_HAVE_STNAUDIO
    if (StnAudio != nullptr) StnAudio->AddAnnouncement(std::move(Chain));
#endif
  }
  bool AddPrompt([[maybe_unused]] const std::string& Seat, [[maybe_unused]] const std::string& Kind,
                 [[maybe_unused]] std::vector<TAudioChain> Copies) override {
#ifdef CV_HAVE_STNAUDIO
    if (StnAudio != nullptr) return StnAudio->AddPrompt(Seat, Kind, std::move(Copies));
#endif
    // Reports the prompt as taken even with no sound output, so the caller's copies are simply
    // dropped.
    return true;
  }
};

}  // namespace

TStationRuntime::~TStationRuntime() { Shutdown(); }

void TStationRuntime::CreateDataModule() {
  // The global is cleared before the old module is replaced, so it never names a module that is
  // being destroyed.
  StnDataModule = nullptr;
  DataModule_ = std::make_unique<TBaseDataModule>();
  StnDataModule = DataModule_.get();
}

void TStationRuntime::Start(const TStationStartOptions& Options) {
  if (!DataModule_) throw std::logic_error("StartStationServer: no data module");
  // Each object is published as soon as it exists, so that a failure further
  // on leaves the names pointing at what Shutdown will free.
  ComputersById_ = std::make_unique<TIntHashList>();
  ComputersById = ComputersById_.get();
  ComputersByName_ = std::make_unique<TStrHashList>();
  ComputersByName = ComputersByName_.get();
  RequestTexts_ = std::make_unique<TSyncStringList>();
  RequestTexts = RequestTexts_.get();
#ifdef CV_HAVE_STNAUDIO
  if (Options.CreateAudio) {
    TAudioPlayAuto::TGraphFactory graphs;
    // An empty AudioSink leaves the factory empty, and the sound output then uses its configured
    // sink.
    if (!Options.AudioSink.empty()) {
      graphs = [sink = Options.AudioSink]() -> std::unique_ptr<cv::IFilterGraph> {
        return std::make_unique<cv::TFilterGraph>(sink);
      };
    }
    Audio_ = std::make_unique<TAudioPlayAuto>(Options.ProgramDir, graphs);
    StnAudio = Audio_.get();
    StnAudio->LoadSchedule();
  }
#endif
  SongQueue_ = std::make_unique<TSongQueue>();
  SongQueue = SongQueue_.get();
  // Fills StationSettings, which is copied into the server's options below.
  LoadStationSettings(Options.ProgramDir);

  TNBStnCommSvrOptions server;
  DataModule_->GetNoticesText(server.NoticesText);
  DataModule_->GetMusicsText(server.MusicsText);
  DataModule_->GetGoodsText(server.GoodsText);
  DataModule_->GetServicesText(server.ServicesText);
  DataModule_->GetCltOptsText(server.CltOptsText);
  server.ComputersById = ComputersById;
  server.ComputersByName = ComputersByName;
  server.DataModule = DataModule_.get();
  server.RequestTexts = RequestTexts;
  server.SongQueue = SongQueue;
  server.Settings = StationSettings;
  server.AdUrl = StnAdUrl;
  server.ProgramDir = Options.ProgramDir;
  server.WorkerCount = Options.WorkerCount;
  server.Announcer = Options.Announcer;
  // Tests pass their own sink; otherwise the runtime owns a forwarder to StnAudio, kept in
  // Announcer_.
  if (server.Announcer == nullptr) {
    Announcer_ = std::make_unique<TStnAudioAnnouncer>();
    server.Announcer = Announcer_.get();
  }
  Server_ = std::make_unique<TNBStnCommSvrNetServer>(std::move(server));
  StnServer = Server_.get();
}

void TStationRuntime::Shutdown() {
  // The server's data thread hands voice prompts to StnAudio and reads the
  // lists and the data module: the server (and that thread) goes first.
  StnServer = nullptr;
  Server_.reset();
  // Freed only after the server, whose data thread calls the sink until the server's destructor
  // has stopped it.
  Announcer_.reset();
  StnAudio = nullptr;
#ifdef CV_HAVE_STNAUDIO
  Audio_.reset();
#endif
  ComputersById = nullptr;
  ComputersById_.reset();
  ComputersByName = nullptr;
  ComputersByName_.reset();
  RequestTexts = nullptr;
  RequestTexts_.reset();
  if (SongQueue_) {
    // The songs are freed under the queue's lock before the queue itself goes, and only when a
    // queue was made.
    ClearSongQueue();
    SongQueue = nullptr;
    SongQueue_.reset();
  }
  StnDataModule = nullptr;
  DataModule_.reset();
}

TStationRuntime& StationRuntime() {
  // A function-local static, made on the first call; its destructor runs Shutdown at process exit,
  // which does nothing if Shutdown already ran.
  static TStationRuntime runtime;
  return runtime;
}
