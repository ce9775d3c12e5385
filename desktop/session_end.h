#pragma once
// The end of the user's session or a stop request: SIGTERM, SIGINT and SIGHUP
// and the desktop's log-out (QGuiApplication::commitDataRequest) reach the
// user-interface thread, which marks the session as ending (windows then ask
// no closing question) and ends the event loop with QCoreApplication::exit(0),
// which no modal window (a lock screen, a running draw) can refuse. The
// program stops its service after the loop in every case.
//
// Thread contract: install once on the user-interface thread after the
// QApplication exists; SessionEnding may be read from any thread.

#include <functional>

namespace cv {

// OnEnding runs on the user-interface thread before the loop is told to end.
void InstallSessionEndHandler(std::function<void()> OnEnding = {});
// True once a stop signal or log-out has arrived.
bool SessionEnding();

}  // namespace cv
