#include "station/service/station_service.h"

#include <stdexcept>

#include "station/service/station_globals.h"

#ifdef CV_HAVE_STNAUDIO
#include "station/audio/filter_graph.h"
#include "station/audio/audio_output.h"
#endif

TNBStnCommSvrNetServer* StnServer = nullptr;

namespace {

// Hands the voice prompts of the requests to the sound output, or drops them
// when the station runs without one.
class TStnAudioAnnouncer final : public cv::IAnnouncementSink {
 public:
  void AddAnnouncement(TBasePlayAudio* Chain) override {
#ifdef CV_HAVE_STNAUDIO
    if (StnAudio != nullptr) {
      StnAudio->AddAnnouncement(Chain);
      return;
    }
#endif
    FreeAudioChain(Chain);
  }
};

TStnAudioAnnouncer* Announcer = nullptr;

}  // namespace

bool StationAudioBuilt() {
#ifdef CV_HAVE_STNAUDIO
  return true;
#else
  return false;
#endif
}

void StartStationServer(const TStationStartOptions& Options) {
  if (StnDataModule == nullptr) throw std::logic_error("StartStationServer: no data module");
  ComputersById = new TIntHashList();
  ComputersByName = new TStrHashList();
  RequestTexts = new TSyncStringList();
#ifdef CV_HAVE_STNAUDIO
  if (Options.CreateAudio) {
    TAudioPlayAuto::TGraphFactory graphs;
    if (!Options.AudioSink.empty()) {
      graphs = [sink = Options.AudioSink]() -> std::unique_ptr<cv::IFilterGraph> {
        return std::make_unique<cv::TFilterGraph>(sink);
      };
    }
    StnAudio = new TAudioPlayAuto(Options.ProgramDir, graphs);
    StnAudio->LoadSchedule();
  }
#endif
  SongQueue = new TSyncList();
  LoadStationSettings(Options.ProgramDir);

  std::string notices, musics, goods, services, cltOpts;
  StnDataModule->GetNoticesText(notices);
  StnDataModule->GetMusicsText(musics);
  StnDataModule->GetGoodsText(goods);
  StnDataModule->GetServicesText(services);
  StnDataModule->GetCltOptsText(cltOpts);

  cv::IAnnouncementSink* sink = Options.Announcer;
  if (sink == nullptr) sink = Announcer = new TStnAudioAnnouncer();
  StnServer = new TNBStnCommSvrNetServer(ComputersById, ComputersByName, StnDataModule, RequestTexts, notices, musics,
                                         goods, services, cltOpts, SongHours, StnAdUrl, SongQueue, WavFiles,
                                         VoiceEnabled, VoiceRepeat, SpeakFullSeatName, Options.ProgramDir, sink,
                                         Options.WorkerCount);
}

void StopStationServer() {
  // The server's data thread hands voice prompts to StnAudio: the server (and
  // that thread) must be gone before the sound output is freed.
  delete StnServer;
  StnServer = nullptr;
  delete Announcer;
  Announcer = nullptr;
#ifdef CV_HAVE_STNAUDIO
  delete StnAudio;
#endif
  StnAudio = nullptr;
  delete ComputersById;
  ComputersById = nullptr;
  delete ComputersByName;
  ComputersByName = nullptr;
  delete RequestTexts;
  RequestTexts = nullptr;
  if (SongQueue != nullptr) {
    ClearSongQueue();
    delete SongQueue;
    SongQueue = nullptr;
  }
  delete StnDataModule;
  StnDataModule = nullptr;
}
