#include "base/thread.h"

#include <stdexcept>
#include <system_error>

namespace cv {

TThread::~TThread() {
  // Last resort: the owner should have ended the thread while the derived
  // object still existed.
  Terminate();
  std::lock_guard<std::mutex> guard(JoinMutex_);
  if (!Thread_.joinable()) return;
  if (OwnId_.load() == std::this_thread::get_id()) {
    Thread_.detach();  // destroyed from its own Execute or DoTerminate
  } else {
    Thread_.join();
  }
}

void TThread::Start() {
  std::lock_guard<std::mutex> guard(JoinMutex_);
  if (Started_.load()) return;
  Thread_ = std::thread(&TThread::Run, this);
  Started_.store(true);
}

void TThread::Run() {
  OwnId_.store(std::this_thread::get_id());
  Execute();
  DoTerminate();
  Finished_.store(true);
}

int TThread::WaitFor() {
  if (OwnId_.load() == std::this_thread::get_id()) {
    throw std::logic_error("TThread::WaitFor called from the thread itself");
  }
  std::lock_guard<std::mutex> guard(JoinMutex_);
  if (Thread_.joinable()) Thread_.join();
  return ReturnValue_.load();
}

}  // namespace cv
