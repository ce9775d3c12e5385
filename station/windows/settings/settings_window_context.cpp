/*
 * Builds the settings windows' context from the running station. It holds the data module and
 * program folder passed in, the desktop dialogs, and the song and announcement volumes. Each
 * volume comes from a main window track bar, else from vs.dat, else from a default. When the
 * program is built with station audio, it also holds a filter graph factory and an announcer that
 * hands chains to StnAudio.
 */
#include "station/windows/settings/settings_window_context.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "desktop/text_file.h"
#include "protocol/text_numbers.h"
#include "station/audio/sound_chain.h"
#ifdef CV_HAVE_STNAUDIO
#include "station/audio/audio_output.h"
#include "station/service/station_globals.h"
#endif

namespace cv {

namespace {

// The position (0..100) of the main window's track bar Name; when the window has none, line
// Line of vs.dat, where the main window keeps its volumes; else Default.
int VolumeOf(QWidget* MainWindow, const char* Name, const std::vector<std::string>& VsDat, size_t Line, int Default) {
  if (MainWindow != nullptr)
    if (const QObject* bar = MainWindow->findChild<QObject*>(QString::fromLatin1(Name))) {
      bool ok = false;
      const int v = bar->property("value").toInt(&ok);
      if (ok) return std::clamp(v, 0, 100);
    }
  int v = 0;
  // A line counts only when TextToInt reads an integer in 0..100 from the line after TrimText.
  // Otherwise, for example with "150" or a missing line, Default is used.
  if (Line < VsDat.size() && TextToInt(TrimText(VsDat[Line]), v) && v >= 0 && v <= 100) return v;
  return Default;
}

}  // namespace

TSettingsWindowContext TSettingsWindowContext::FromStation(QWidget* MainWindow, TBaseDataModule* DataModule,
                                                           const std::string& ProgramDir) {
  TSettingsWindowContext c;
  c.DataModule = DataModule;
  c.ProgramDir = ProgramDir;
  c.Dialogs = DesktopFileDialogs();
  const std::vector<std::string> vs = ReadTextFileLines(ProgramDir + "/vs.dat");
  c.SongVolume = VolumeOf(MainWindow, "EdClockVol", vs, 0, 50);
  c.AnnouncementVolume = VolumeOf(MainWindow, "TrackBar1", vs, 1, 100);
#ifdef CV_HAVE_STNAUDIO
  c.MakeGraph = []() -> std::unique_ptr<IFilterGraph> { return std::make_unique<TFilterGraph>(); };
  c.Announce = [](TAudioChain Chain) {
    if (StnAudio != nullptr) StnAudio->AddAnnouncement(std::move(Chain));
  };
#endif
  return c;
}

void Announce(const TSettingsWindowContext& Context, TAudioChain Chain) {
  if (Context.Announce) Context.Announce(std::move(Chain));
}

}  // namespace cv
