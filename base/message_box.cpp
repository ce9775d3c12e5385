/*
 * Keeps the back end and the default caption under one mutex; ShowMessageBox copies both out under
 * the lock, then calls the back end unlocked, or answers with the default button when none is
 * installed.
 */
#include "base/message_box.h"

#include <mutex>

namespace cv {
namespace {

std::mutex gMutex;
TMessageBoxBackEnd gBackEnd;
std::string gTitle;

}  // namespace

void SetMessageBoxBackEnd(TMessageBoxBackEnd BackEnd) {
  std::lock_guard<std::mutex> guard(gMutex);
  gBackEnd = std::move(BackEnd);
}

void SetApplicationTitle(const std::string& Title) {
  std::lock_guard<std::mutex> guard(gMutex);
  gTitle = Title;
}

std::string ApplicationTitle() {
  std::lock_guard<std::mutex> guard(gMutex);
  return gTitle;
}

int DefaultButtonOf(std::uint32_t Flags) {
  static const std::initializer_list<int> kButtons[] = {
      {IDOK}, {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
      {IDYES, IDNO}, {IDRETRY, IDCANCEL},
  };
  // The low four bits pick the button group and bits 8..11 the default's index. For 292 (0x124),
  // group 4 is {IDYES, IDNO} and index 1 gives IDNO. An unknown group answers IDOK, and an index
  // past the group's buttons gives its first button.
  const std::uint32_t group = Flags & 0xF;
  if (group >= std::size(kButtons)) return IDOK;
  const auto& buttons = kButtons[group];
  const std::size_t def = (Flags & 0xF00) >> 8;
  return def < buttons.size() ? buttons.begin()[def] : *buttons.begin();
}

}  // namespace cv

int ShowMessageBox(const std::string& Text, std::uint32_t Flags, const std::string& Caption) {
  cv::TMessageBoxBackEnd backEnd;
  std::string caption = Caption;
  {
    std::lock_guard<std::mutex> guard(cv::gMutex);
    backEnd = cv::gBackEnd;
    if (caption.empty()) caption = cv::gTitle;
  }
  Flags |= cv::MB_TOPMOST;
  // The box blocks; no lock may be held while it is up.
  if (backEnd) return backEnd(Text, caption, Flags);
  return cv::DefaultButtonOf(Flags);
}
