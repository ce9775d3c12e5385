#pragma once
// What the song library, timed-announcement and station settings windows work with: the
// station's objects in the program (FromStation), a test's own in tests.
//
// Main (GUI) thread only. The objects pointed at must outlive the window.

#include <functional>
#include <memory>
#include <string>

#include "station/audio/filter_graph.h"
#include "station/audio/sound_chain.h"
#include "station/windows/common/file_dialogs.h"
#include "station/windows/common/restart_note.h"

class QWidget;
class TBaseDataModule;

namespace cv {

struct TSettingsWindowContext {
  TBaseDataModule* DataModule = nullptr;  // open
  std::string ProgramDir;                 // without a trailing separator
  std::shared_ptr<IFileDialogs> Dialogs;
  // Makes the graph of a window's preview player; empty: previews play nothing.
  std::function<std::unique_ptr<IFilterGraph>()> MakeGraph;
  // The main window's volumes (0..100) of songs and of announcements.
  int SongVolume = 50;
  int AnnouncementVolume = 100;
  // Plays a sound chain on the station's announcement player; takes the chain. Empty: the chain
  // goes unplayed.
  std::function<void(TAudioChain Chain)> Announce;

  // The station's: Qt's dialogs and the desktop's file manager, GStreamer graphs on the
  // configured sink (where the sound output is built), the volumes of MainWindow's track bars
  // "EdClockVol" and "TrackBar1" (else those saved in vs.dat, else 50 and 100), and StnAudio.
  static TSettingsWindowContext FromStation(QWidget* MainWindow, TBaseDataModule* DataModule,
                                            const std::string& ProgramDir);
};

// Hands Chain to Context.Announce; without one it goes unplayed.
void Announce(const TSettingsWindowContext& Context, TAudioChain Chain);

}  // namespace cv
