#include "station/windows/settings/preview_player.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

#include "desktop/error_boundary.h"

namespace cv {

TPreviewPlayer::TPreviewPlayer(TGraphFactory MakeGraph, int Volume)
    : MakeGraph_(std::move(MakeGraph)), Volume_(std::clamp(Volume, 0, 100)) {}

TPreviewPlayer::~TPreviewPlayer() {
  if (Graph_ && Graph_->Active()) Graph_->ClearGraph();
}

void TPreviewPlayer::Play(const std::string& FileName) {
  // Opening a named pipe waits for a writer and a device may never answer: only a regular file
  // (or a link to one) is played, so the window never hangs on a preview.
  std::error_code ec;
  if (FileName.empty() || !std::filesystem::is_regular_file(std::filesystem::path(FileName), ec)) return;
  if (!Graph_) {
    if (!MakeGraph_) return;
    try {
      Graph_ = MakeGraph_();
    } catch (const std::exception&) {
      return;  // no sound output on this station: nothing to hear
    }
    if (!Graph_) return;
    Graph_->SetVolume(Volume_ * 100);
    Graph_->OnDSEvent = [this](int Code, intptr_t, intptr_t) {
      Guarded([&] {
        if (Code == EC_ERRORABORT || Code == EC_DEVICE_LOST) Drop();
        else if (Code == EC_COMPLETE) Graph_->Stop();
      });
    };
  }
  try {
    if (!Graph_->Active()) Graph_->SetActive(true);
    Graph_->ClearGraph();
    Graph_->RenderFile(FileName);
    Graph_->Play();
  } catch (const std::exception&) {
    Drop();
  }
}

void TPreviewPlayer::Drop() {
  try {
    Graph_->SetActive(false);
    Graph_->ClearGraph();
  } catch (const std::exception&) {
    // An inactive graph has nothing left to clear.
  }
}

}  // namespace cv
