#pragma once
// The preview player of the song library and timed-announcement windows: plays one file for the
// operator to hear, straight on its own filter graph, past the station's players, so it neither
// waits for nor pauses the song queue. A file that cannot be played leaves the graph inactive and
// empty without a word; what is no regular file (a named pipe, a device) is not even tried.
//
// Used by TfrmSongMgr and TfrmBCTimer. Thread contract: the thread of the graph (the
// user-interface thread) only. The graph is made at the first preview.

#include <functional>
#include <memory>
#include <string>

#include "station/audio/filter_graph.h"

namespace cv {

class TPreviewPlayer {
 public:
  using TGraphFactory = std::function<std::unique_ptr<IFilterGraph>()>;

  // Volume 0..100 (the main window's volume for this kind of sound); MakeGraph empty: no sound.
  TPreviewPlayer(TGraphFactory MakeGraph, int Volume);
  // Clears the graph.
  ~TPreviewPlayer();
  TPreviewPlayer(const TPreviewPlayer&) = delete;
  TPreviewPlayer& operator=(const TPreviewPlayer&) = delete;

  // Activates the graph when it is not, clears it, renders FileName and plays it.
  void Play(const std::string& FileName);

  // The graph once made (tests look at it), else nullptr.
  IFilterGraph* Graph() const { return Graph_.get(); }

 private:
  void Drop();

  TGraphFactory MakeGraph_;
  int Volume_;
  std::unique_ptr<IFilterGraph> Graph_;
};

}  // namespace cv
