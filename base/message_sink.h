#pragma once
// Stand-in for posting a message to a window: common code posts (msg, wParam,
// lParam) through a sink; the Qt side turns each post into a custom event
// posted to its window, tests record the posts.
//
// Thread contract: Post may be called from any thread; an implementation must
// not block and must not call back into the poster.

#include <cstdint>

namespace cv {

class IMessageSink {
 public:
  virtual ~IMessageSink() = default;
  // Returns false when the message could not be queued (no window any more).
  virtual bool Post(uint32_t msg, intptr_t wParam, intptr_t lParam) = 0;
};

}  // namespace cv
